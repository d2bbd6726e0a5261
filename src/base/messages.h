// Message boxes of the installer.
#pragma once

#include <windows.h>

#include <string>

// Caption of the start-up messages, which are shown before the window title exists.
inline constexpr const char* kStartCaption = "QUILNO - Install";

// A text with the caption "Infobox" and the given style, no owner.
int infoBox(const std::string& text, UINT style);
// The first `length` characters of a text with the caption "Infobox" and an OK button.
int infoBoxLength(const std::string& text, size_t length);
// A text with the given owner, caption and style.
int messageBoxOwned(HWND owner, const std::string& text, const std::string& caption, UINT style);
