// Message boxes of the installer.
//
// Every box of the run goes through messageBox. A silent run has nobody to answer one: the box
// is not shown, its text becomes a line of the install log (kept in memory until the log
// exists) and the caller gets the box's default answer - the button Enter would press - or,
// where that default could harm the user's data, the safe answer the caller names.
#pragma once

#include <windows.h>

#include <string>

// Caption of the start-up messages, which are shown before the window title exists.
inline constexpr const char* kStartCaption = "QUILNO - Install";

// The answer of a box of this style to Enter: its default button (MB_DEFBUTTON1..3 of the
// button set; IDOK for a plain OK box).
int defaultAnswer(UINT style);

// Shows the box, or in a silent run logs its text and returns `silentAnswer` (0: the box's
// default answer).
int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT style,
               int silentAnswer = 0);

// A text with the caption "Infobox" and the given style, no owner.
int infoBox(const std::string& text, UINT style);
// The first `length` characters of a text with the caption "Infobox" and an OK button.
int infoBoxLength(const std::string& text, size_t length);
// A text with the given owner, caption and style.
int messageBoxOwned(HWND owner, const std::string& text, const std::string& caption, UINT style);
