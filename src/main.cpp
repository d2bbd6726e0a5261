#include "core/entry.h"
#include "platform/platform.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    runInstaller(instance, plat::GetCommandLineA());
    return 0;
}
