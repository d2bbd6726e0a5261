// Sections and keys of the installed application's settings files.
#pragma once

#include <string_view>

// Looks up one option of the installed application's own settings. The installer has no
// access to them, so the option is never set: the value is left unchanged and false is
// returned, and callers fall back on their own defaults.
bool lookupOption(std::string_view section, std::string_view key, int* value);
