#include "core/state.h"

#include "transfer/drivemap.h"
#include "transfer/failures.h"

InstallState installState;

// The failure list and the drive-mapping table live for a whole run, beside the state record;
// a new run (or a test run in the same process) starts them afresh with it.
void resetInstallState() {
    installState = InstallState();
    resetFailureState();
    resetDriveMapping();
}
