#include "core/entry.h"

#include "core/copyphase.h"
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
    // The copy phase ends the run with the finishing actions, unless the user cancels at its
    // first confirmation: nothing is copied then, and the destination page comes again.
    while (runWizard(start) == WizardEnd::destination) {
        if (runCopyPhase() == CopyPhaseEnd::finished) break;
        start = WizardStart::destination;
    }
    deleteWelcomeFont();
    return endRun();
}
