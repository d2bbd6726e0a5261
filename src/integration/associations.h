// File associations: documents of a data-file extension open with an installed program.
#pragma once

#include <string_view>

// Registers the three-letter extension (used as given; callers pass lower case) for the
// program: a program identifier ("mdl_auto_file"), its open command, an entry under
// Applications, and the current user's Explorer entries (Progid, OpenWithProgids,
// OpenWithList and its MRUList). The program path is used up to its first NUL within
// pathFieldSize characters.
//
// Result: 0 when the machine-wide classes were written, 1 when only the current user's could
// be (no administrative rights), -1 when nothing could be registered or the path names no
// program file. Failed writes are logged; no message is shown.
int associate_extension(std::string_view extension, std::string_view programPath,
                        int pathFieldSize);
