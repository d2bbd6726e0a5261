#include "core/state.h"

InstallState installState;

void resetInstallState() { installState = InstallState(); }
