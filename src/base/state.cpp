/*
 * Holds the one run-wide record; resetting assigns a default-constructed copy.
 */
#include "base/state.h"

InstallState installState;

void resetInstallState() { installState = InstallState(); }
