// Reading shortcut files back in tests through the shell's own link object (IShellLinkA::Load),
// independently of the installer's code that writes them and of its own reader.
#pragma once

#include <string>

namespace testenv {

struct ShellLinkFields {
    bool loaded = false;  // the shell could load the file as a shortcut
    std::string target;
    std::string workingFolder;
    std::string iconPath;
    int iconIndex = -1;
};

ShellLinkFields loadShellLink(const std::string& linkPath);

}  // namespace testenv
