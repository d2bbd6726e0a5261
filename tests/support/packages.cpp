/*
 * Builds package folders on disk and runs the installer in-process through runInstaller. The
 * platform layer reports the given program path as the module file name, and a fault can be
 * injected so that the welcome page fails to open and the run stops after start-up.
 */
#include "support/packages.h"

#include "platform/platform.h"
#include "resources/resource.h"
#include "run/entry.h"
#include "support/testenv.h"

#include <windows.h>

namespace testenv {

void makePackage(const std::string& folder, const char* disks,
                 const std::vector<std::string>& markers) {
    makeFolder(folder + "\\Quilno");
    if (disks) writeFile(folder + "\\disks.txt", disks);
    for (const std::string& marker : markers) makeFolder(folder + "\\" + marker);
}

int runInstallerWith(const std::string& arguments, const std::string& program) {
    // The installer takes its own name from its program file, not from the command line.
    plat::setModuleFileName(program);
    // The program path is quoted like argv[0], so spaces in it survive; arguments follow after a
    // single space.
    std::string line = "\"" + program + "\"";
    if (!arguments.empty()) line += " " + arguments;
    return runInstaller(GetModuleHandleA(nullptr), line);
}

void keepWelcomePageClosed() {
    // Makes the platform's DialogBoxParamA for the IDD_WELCOME template fail with ERROR_CANCELLED.
    plat::injectFault("DialogBoxParamA", ERROR_CANCELLED, std::to_string(IDD_WELCOME), 1);
}

int runStartUpWith(const std::string& arguments, const std::string& program) {
    keepWelcomePageClosed();
    return runInstallerWith(arguments, program);
}

}  // namespace testenv
