// libFuzzer target for the shortcut-file parser (built and run by scripts/fuzz-lnk.sh).
#include "linkparse_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkLinkParse(data, size);
    return 0;
}
