#include "core/entry.h"

#include "core/installlog.h"
#include "core/package.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/state.h"
#include "core/wizard.h"

int runInstaller(HINSTANCE instance, const std::string& commandLine) {
    resetInstallState();
    installState.instance = instance;
    if (!startUp(commandLine)) return endRun();
    if (!readPackageDescription()) return endRun();
    WizardStart start = WizardStart::welcome;
    while (runWizard(start) == WizardEnd::destination) {
        // The copy phase goes here: it copies into the folders the wizard has settled and ends
        // with the finishing actions. When the user cancels at its first confirmation, before
        // any file is copied, it hands back to the destination page:
        //     start = WizardStart::destination;
        //     continue;
        break;
    }
    deleteWelcomeFont();
    return endRun();
}
