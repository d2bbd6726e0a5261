// Texts that live in the dialog templates: the language code of the installed application,
// the window title, the messages of the welcome page and the catalogue of the progress page.
#pragma once

#include <windows.h>

#include <string>

// Text of a dialog control, read into a buffer of `capacity` characters (so at most
// capacity - 1 characters come back, as Windows returns them).
std::string dialogText(HWND dialog, int controlId, int capacity);

// ---- Welcome page (dialog 121) ----

// languageCode from the hidden control 1118; 440 when it is missing, empty or not a
// positive number.
void readLanguageCode(HWND welcome);

// educationLabel from control 1119, "Education Version" when it is empty.
void readEducationLabel(HWND welcome);

// The title rule: the caption without its trailing blanks and trailing capital "V"s, at most
// 80 characters; "Install QUILNO CAD" when nothing is left.
std::string windowTitleFromCaption(const std::string& caption);

// Appends " QUILNO CAD ", the version and, for an education package, the education label to
// the page's template caption, shows it and derives windowTitle from it.
void buildWelcomeTitle(HWND welcome);

// The messages used after the welcome page, read when it is left with Next.
void readWelcomeMessages(HWND welcome);

// ---- Progress page (dialog 123) ----

// The disk prompt with "##" replaced by the disk number in two digits.
std::string diskPrompt(std::string prompt, int disk);

// Keeps the hidden texts of the progress page when it is created, so that they can still be
// shown after the user closed the page with its Cancel button.
void keepProgressTexts(HWND progress);

// A hidden text of the progress page: from the page while it exists, else the kept copy;
// also placed in workText.
const std::string& progressText(int controlId);
