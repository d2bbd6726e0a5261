// The package description disks.txt: version, 32/64-bit variant and package options.
#pragma once

#include <string_view>

// Reads packageFolder + "\disks.txt" into the installation state. False (after the message
// and the error page) when the file cannot be opened. A version text that could not stand in
// a file name (a control character, or one of \ / : * ? " < > |) counts as missing.
bool readPackageDescription();

// The version text read as a number in a field of width 5 (blanks ignored, a decimal point
// honoured); false when it is not a number, or one whose version code (times 100) would not
// fit an integer.
bool readVersionNumber(std::string_view text, float* number);
