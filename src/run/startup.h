// Start-up: the command line, the package folder and its marker folders, TMP and the first
// window title.
#pragma once

#include <string>

// The text after the program name, as Windows hands it to WinMain.
std::string argumentsPart(const std::string& commandLine);

// Runs the start-up checks on the full command line (program path first). False when the
// run must end (a message has been shown).
bool startUp(const std::string& commandLine);
