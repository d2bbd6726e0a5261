// The copy phase: what happens between the destination page and the end of the run. It opens
// the progress page, installs the data collected from an earlier installation (a new
// installation with data transfer), asks before the first file is written, copies the package
// medium by medium with the copy engine, reports a cancelled copy, a full destination drive
// and copy errors, and hands over to the finishing actions, however the copying ended.
//
// Cancel at the first confirmation (of the collected data or of the first medium) writes
// nothing: the progress page is closed and the user goes back to the destination page. Every
// other way out of the phase ends the run with the finishing actions.
#pragma once

#include <string>

enum class CopyPhaseEnd {
    finished,           // the finishing actions have run; exitCode is set
    backToDestination,  // cancelled before the first copy: the destination page again
};

CopyPhaseEnd runCopyPhase();

// Tests of the pages before the copy phase put a stand-in in its place, so that a run ends
// once the wizard has settled the destination (nullptr: the copy phase itself).
using CopyPhaseStandIn = CopyPhaseEnd (*)();
void setCopyPhaseStandIn(CopyPhaseStandIn standIn);

// The fixed log lines of the phase.
inline constexpr const char kLogCancelledByUser[] = "Installation cancelled by user.";
inline constexpr const char kLogNotEnoughSpace[] = "Not enough disk space.";
