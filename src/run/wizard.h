// The wizard: the pages from the welcome page to the destination page, in a fixed order with
// skip rules that follow the package (update or education package), what the welcome page
// found on the machine (a classic or a registered installation) and the command-line
// switches. Every Back leads to a fixed earlier page; a run without pages to ask (/silent)
// takes the defaults.
//
// The wizard ends in one of two ways: the run is over (the user cancelled, Windows or the
// package refused; installState.exitCode says why), or a destination is settled: the install
// log is open and the final folders exist, and the copy phase takes over. The copy phase may
// send the user back to the destination page; the wizard then resumes there, with every
// choice made so far kept.
#pragma once

enum class WizardStart {
    welcome,      // a new run: the welcome page first
    destination,  // back from the copy phase: the destination page again
};

enum class WizardEnd {
    destination,  // log open, folders finished: go on with the copy phase
    runOver,      // the run ends here; exitCode is set
};

WizardEnd runWizard(WizardStart start);

// After the destination page of a classic update: with at least two of the measurement
// systems kt&pa_m, kt&pa_n, Finla_1 and Lapst_1 in the target, sets severalMeasurementSystems
// and renames the folders KT&PA_M to KT&PA_H and KT&PA_N to KT&PA_D (telling the user when
// one was renamed).
void renameMeasurementSystems();
