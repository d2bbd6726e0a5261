/*
 * Opens a key read-only by its ANSI path and queries one value through RegQueryValueExW. DWORD
 * values of exactly four bytes become `number`; everything else is read as wide text, up to its
 * first NUL.
 */
#include "support/regread.h"

#include <vector>

namespace testenv {

RegValue readValue(HKEY root, const std::string& key, const char* name) {
    RegValue value;
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return value;
    // The name is widened byte by byte, so only ASCII names arrive unchanged.
    std::wstring wideName(name, name + std::char_traits<char>::length(name));
    // A value larger than 4096 bytes makes the query fail, leaving present false.
    std::vector<BYTE> data(4096);
    DWORD size = static_cast<DWORD>(data.size());
    value.present = RegQueryValueExW(handle, wideName.c_str(), nullptr, &value.type, data.data(),
                                     &size) == ERROR_SUCCESS;
    RegCloseKey(handle);
    if (!value.present) return value;
    if (value.type == REG_DWORD && size == 4) {
        value.number = *reinterpret_cast<const DWORD*>(data.data());
        value.stored = 4;
    } else {
        const wchar_t* wide = reinterpret_cast<const wchar_t*>(data.data());
        // For "abc" stored with its NUL, size is 8 bytes, stored is 4 and text is "abc"; each wide
        // character is narrowed by truncation.
        value.stored = size / sizeof(wchar_t);
        for (size_t i = 0; i < value.stored && wide[i]; ++i)
            value.text.push_back(static_cast<char>(wide[i]));
    }
    return value;
}

bool keyExists(HKEY root, const std::string& key) {
    HKEY handle = nullptr;
    // Success only shows the key can be opened for reading.
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

}  // namespace testenv
