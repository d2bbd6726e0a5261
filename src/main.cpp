/*
 * Entry point: passes the instance and raw command line to runInstaller.
 */
#include "platform/platform.h"
#include "run/entry.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    return runInstaller(instance, plat::GetCommandLineA());
}
