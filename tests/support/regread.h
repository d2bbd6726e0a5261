// Reading Wine's registry back in tests, past the installer's own functions.
#pragma once

#include <windows.h>

#include <string>

namespace testenv {

// A value as stored, read through the wide function, which hands the stored characters over
// unchanged. Texts are handed to Windows with a byte count that leaves out the terminating
// NUL; Windows stores the NUL that follows the text all the same, so a whole text is stored
// as its characters and one NUL.
struct RegValue {
    DWORD type = REG_NONE;
    bool present = false;
    std::string text;
    size_t stored = 0;  // characters stored for text, bytes otherwise
    DWORD number = 0;
};

RegValue readValue(HKEY root, const std::string& key, const char* name);
bool keyExists(HKEY root, const std::string& key);

}  // namespace testenv
