#include "core/entry.h"
#include "platform/platform.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    return runInstaller(instance, plat::GetCommandLineA());
}
