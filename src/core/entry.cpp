#include "core/entry.h"

#include "core/installlog.h"
#include "core/package.h"
#include "core/startup.h"
#include "core/state.h"

int runInstaller(HINSTANCE instance, const std::string& commandLine) {
    resetInstallState();
    installState.instance = instance;
    if (!startUp(commandLine)) return endRun();
    if (!readPackageDescription()) return endRun();
    return endRun();
}
