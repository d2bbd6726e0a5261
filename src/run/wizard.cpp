#include "run/wizard.h"

#include "base/exitcodes.h"
#include "base/installlog.h"
#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "platform/platform.h"
#include "run/destpage.h"
#include "run/finish.h"
#include "run/pages.h"
#include "run/sourcepage.h"
#include "run/wincheck.h"
#include "target/layout.h"

#include <string>

namespace {

enum class Step {
    welcome,           // the welcome page (again): Back/Cancel ends the run
    versionCheck,      // 1: first Windows check
    licence,           // 2: licence terms
    secondCheck,       // 3: Windows again, kept in osMajor/osMinor
    type,              // 4: installation type
    source,            // 5: update source
    mode,              // 6: installation mode
    destination,       // 7: destination
    afterDestination,  // 8: log and final folders
    settled,
    runOver,
};

constexpr const char* kNoInstallationText =
    "This version is prepared to be installed as update but there was no existing QUILNO "
    "version on your PC. Please install your complete QUILNO version first and try again.";
constexpr const char* kRefusedTargetText =
    "The destination folder cannot be used for the installation:\n%s\nPlease choose another "
    "destination.";

InstallState& state() { return installState; }

bool installationExists() {
    return state().classicInstallationFound || state().registeredInstallationFound;
}
bool bothKindsFound() {
    return state().classicInstallationFound && state().registeredInstallationFound;
}
bool oneKindFound() { return installationExists() && !bothKindsFound(); }
bool quietTypeDecision() {
    return state().switchUpdate || state().switchComplete || state().silent;
}
// The type page could have been shown: Back from the later pages leads there.
bool typePageApplies() {
    return !state().updatePackage && installationExists() && !quietTypeDecision();
}

Step runOver(int exitCode) {
    // Nobody cancelled when the run ends because a page could not be shown: a deployment tool
    // must see a failure, and the log names the page.
    if (exitCode == kExitCancelled && state().pageNotShown) exitCode = kExitFailed;
    state().exitCode = exitCode;
    return Step::runOver;
}

// Back to the welcome page: a silent run has nobody to choose again, so it ends.
Step backToWelcome() { return state().silent ? runOver(kExitCancelled) : Step::welcome; }

constexpr const char kRenamedText[] = "Finnish measurement systems renamed.";

void showMessage(const std::string& text, UINT style) {
    messageBox(nullptr, text, state().windowTitle, style);
}

Step welcomeStep() {
    return showWelcomePage() == 1 ? Step::versionCheck : runOver(kExitCancelled);
}

Step versionCheckStep() {
    return checkWindowsAfterWelcome() == WizardStep::goOn ? Step::licence
                                                            : runOver(kExitWindowsRefused);
}

void loadRichEditLibrary() {
    // Loaded once for the run: the licence page's text control lives in it.
    static HMODULE library = nullptr;
    if (library) return;
    library = plat::LoadLibraryA("RICHED20.DLL");
    if (!library) showMessage("RICHED20.DLL not loaded!!!", MB_ICONEXCLAMATION);
}

Step licenceStep() {
    if (state().silent) return Step::secondCheck;
    loadRichEditLibrary();
    return showLicencePage() == 1 ? Step::secondCheck : backToWelcome();
}

Step secondCheckStep() {
    return checkWindowsAfterLicence() == WizardStep::goOn ? Step::type
                                                            : runOver(kExitWindowsRefused);
}

Step typeStep() {
    InstallState& s = state();
    if (s.updatePackage) {
        if (!installationExists()) {
            const std::string& text = s.msgUpdateWithoutInstallation.empty()
                                          ? std::string(kNoInstallationText)
                                          : s.msgUpdateWithoutInstallation;
            showMessage(text, MB_ICONERROR);
            return runOver(kExitNoInstallation);
        }
        s.updateType = true;
        if (oneKindFound()) s.modernPaths = s.registeredInstallationFound;
    } else if (installationExists()) {
        if (s.switchUpdate || s.switchComplete)
            s.updateType = s.switchUpdate;
        else if (s.silent)
            s.updateType = true;
        else if (showTypePage() != 1)
            return backToWelcome();
    } else {
        s.updateType = false;
    }
    return Step::source;
}

Step sourceStep() {
    if (!state().collectFromExisting) return Step::mode;
    if (showUpdateSourcePage() == 1) return Step::mode;
    return typePageApplies() ? Step::type : backToWelcome();
}

// The mode page is shown (and not decided without it).
bool modePageApplies() {
    const InstallState& s = state();
    if (s.educationVersion) return false;
    if (s.updateType && !bothKindsFound()) return false;
    return !s.switchModern && !s.switchClassic && !s.silent;
}

// The page seen before the mode step: the update-source page of a data transfer, else the
// type page where it could have been shown, else the welcome page.
Step beforeModeStep() {
    if (state().collectFromExisting && !state().educationVersion) return Step::source;
    return typePageApplies() ? Step::type : backToWelcome();
}

Step modeStep() {
    InstallState& s = state();
    if (s.educationVersion) {
        s.modernPaths = false;
        s.homeName = "QuilnoE";
        s.targetFolder = "\\QuilnoE";
        return Step::destination;
    }
    if (s.updateType && !bothKindsFound()) {
        // The installation being updated decides the mode.
        if (oneKindFound()) s.modernPaths = s.registeredInstallationFound;
        return Step::destination;
    }
    if (s.switchModern || s.switchClassic) {
        s.modernPaths = s.switchModern;
    } else if (s.silent) {
        s.modernPaths = true;
    } else if (showModePage() != 1) {
        return typePageApplies() ? Step::type : backToWelcome();
    }
    if (!s.modernPaths) {
        s.homeName = "QUILNO";
        s.targetFolder = "\\QUILNO";
    }
    return Step::destination;
}

Step destinationStep() {
    const InstallState& s = state();
    INT_PTR result = showDestinationPage();
    if (result == 1) return Step::afterDestination;
    if (result == kDestinationRefused) return runOver(kExitFailed);
    // Back leads to a page the user saw: a step decided without its page (the mode given by
    // a switch or a /t: target, the education version) would only lead here again.
    Step back = Step::welcome;
    if (s.educationVersion && !s.switchUpdate && !s.switchComplete)
        back = Step::type;
    else if (!s.updateType)
        back = Step::mode;
    else if (bothKindsFound() && !s.switchClassic && !s.silent && !s.switchModern)
        back = Step::mode;
    else if (typePageApplies())
        back = Step::type;
    if (back == Step::mode && !modePageApplies()) return beforeModeStep();
    if (back == Step::type && !typePageApplies()) return backToWelcome();
    return back == Step::welcome ? backToWelcome() : back;
}

// The destination could not be used after all: back to its page, where the user can pick
// another one. A silent run whose destination page confirms itself would come straight back
// here, so it ends instead.
Step destinationRefused() {
    return state().silent ? runOver(kExitFailed) : Step::destination;
}

Step afterDestinationStep() {
    InstallState& s = state();
    s.severalMeasurementSystems = false;
    if (!s.modernPaths && s.updateType) renameMeasurementSystems();

    if (!openInstallLog()) return destinationRefused();
    if (s.measurementSystemsRenamedNote) {
        writeLogLine(kRenamedText);
        s.measurementSystemsRenamedNote = false;
    }

    std::string target = s.targetFolder;
    if (!finishLayout()) {
        // Nothing was written to the log yet; a new one is made with the next destination.
        // A silent run ends here instead, and its log keeps the reason.
        if (!s.silent) closeInstallLog(false);
        std::string text = kRefusedTargetText;
        text.replace(text.find("%s"), 2, trimmedText(target));
        showMessage(text, MB_ICONERROR);
        return destinationRefused();
    }
    return Step::settled;
}

Step runStep(Step step) {
    switch (step) {
        case Step::welcome: return welcomeStep();
        case Step::versionCheck: return versionCheckStep();
        case Step::licence: return licenceStep();
        case Step::secondCheck: return secondCheckStep();
        case Step::type: return typeStep();
        case Step::source: return sourceStep();
        case Step::mode: return modeStep();
        case Step::destination: return destinationStep();
        case Step::afterDestination: return afterDestinationStep();
        case Step::settled:
        case Step::runOver: break;
    }
    return step;
}

bool fileExists(const std::string& path) {
    DWORD attributes = plat::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void renameMeasurementSystems() {
    InstallState& s = state();
    std::string target = trimmedText(s.targetFolder);
    while (!target.empty() && target.back() == '\\') target.pop_back();
    if (target.empty()) return;

    // Coming back to the same target later in this run (the copy phase returned to the
    // destination page), the renamed folders are no longer where they are probed: the
    // systems are still several.
    if (!s.measurementSystemsRenamedIn.empty() &&
        s.measurementSystemsRenamedIn.size() == target.size() &&
        sameTextIgnoringCase(s.measurementSystemsRenamedIn, target,
                             static_cast<int>(target.size()))) {
        s.severalMeasurementSystems = true;
        return;
    }

    int present = 0;
    for (const char* system : {"\\kt&pa_m", "\\kt&pa_n", "\\Finla_1", "\\Lapst_1"})
        if (fileExists(target + system + "\\quilno_s.kon")) ++present;
    if (present < 2) return;

    s.severalMeasurementSystems = true;
    bool renamedM = ftnfre(target + "\\KT&PA_M", target + "\\KT&PA_H") == 0;
    bool renamedN = ftnfre(target + "\\KT&PA_N", target + "\\KT&PA_D") == 0;
    if (renamedM || renamedN) {
        s.measurementSystemsRenamedIn = target;
        // An unattended run must not wait on a notice; it goes to the install log instead.
        if (s.silent)
            s.measurementSystemsRenamedNote = true;
        else
            showMessage(kRenamedText, MB_ICONINFORMATION);
    }
}

WizardEnd runWizard(WizardStart start) {
    Step step = Step::destination;
    if (start == WizardStart::welcome) {
        // The destination page puts the drive in front.
        state().targetFolder = "\\" + state().homeName;
        step = Step::welcome;
    }
    while (step != Step::settled && step != Step::runOver) step = runStep(step);
    if (step == Step::settled) return WizardEnd::destination;

    // Back from the copy phase, the user may still leave the run from an earlier page: the
    // log of the first attempt is closed (kept only when it holds errors).
    if (installLogOpen()) finishInstallLog();
    return WizardEnd::runOver;
}
