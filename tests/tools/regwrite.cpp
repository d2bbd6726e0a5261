// Writes or removes one registry value through the installer's registry layer, so that a
// test can look at the result from outside the program (with Wine's reg.exe).
//   regwrite text  <key path> <value name> <text>
//   regwrite dword <key path> <value name> <number>
//   regwrite remove <key path>
// Exit code: the layer's result code.
#include "integration/registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: regwrite text|dword|remove <key> [name value]\n");
        return 100;
    }
    std::string mode = argv[1];
    std::string key = argv[2];
    int length = static_cast<int>(key.size());
    LONG result = 100;
    if (mode == "text" && argc == 5) {
        result = SetRegKeyValue(key, argv[3], argv[4], static_cast<DWORD>(std::strlen(argv[4])),
                                REG_SZ, length);
    } else if (mode == "dword" && argc == 5) {
        DWORD value = static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10));
        result = SetRegKeyValue(key, argv[3], value, sizeof value, REG_DWORD, length);
    } else if (mode == "remove") {
        result = RemoveRegKey(key, length);
    }
    std::printf("%s: %ld\n", mode.c_str(), static_cast<long>(result));
    return static_cast<int>(result);
}
