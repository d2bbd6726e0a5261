#include "run/entry.h"

#include "base/installlog.h"
#include "base/state.h"
#include "run/copyphase.h"
#include "run/package.h"
#include "run/pages.h"
#include "run/startup.h"
#include "run/wizard.h"
#include "transfer/drivemap.h"
#include "transfer/failures.h"

void resetRun() {
    resetInstallState();
    resetInstallLog();
    resetFailureState();
    resetDriveMapping();
}

int runInstaller(HINSTANCE instance, const std::string& commandLine) {
    resetRun();
    installState.instance = instance;
    if (!startUp(commandLine)) return endRun();
    if (!readPackageDescription()) return endRun();
    WizardStart start = WizardStart::welcome;
    // The copy phase ends the run with the finishing actions, unless the user cancels at its
    // first confirmation: nothing is copied then, and the destination page comes again.
    while (runWizard(start) == WizardEnd::destination) {
        if (runCopyPhase() == CopyPhaseEnd::finished) break;
        start = WizardStart::destination;
    }
    deleteWelcomeFont();
    return endRun();
}
