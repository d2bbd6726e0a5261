#include "base/messages.h"

#include "platform/platform.h"

int infoBox(const std::string& text, UINT style) {
    return plat::MessageBoxA(nullptr, text.c_str(), "Infobox", style);
}

int infoBoxLength(const std::string& text, size_t length) {
    std::string shown = text.substr(0, length);
    return plat::MessageBoxA(nullptr, shown.c_str(), "Infobox", MB_OK);
}

int messageBoxOwned(HWND owner, const std::string& text, const std::string& caption, UINT style) {
    return plat::MessageBoxA(owner, text.c_str(), caption.c_str(), style);
}
