// The target stored inside a shortcut (.lnk) file, read from the file's bytes without the
// Windows shell: the local base path of the link information of the Shell Link binary
// format. Plain byte parsing without any Windows header, so that it can be built and fuzzed
// on its own.
#pragma once

#include <cstddef>
#include <string>

namespace linkfile {

// The longest local base path taken from a shortcut (characters, without the NUL).
inline constexpr size_t kMaxTargetLength = 256;

// Reads the local base path from the `size` bytes of a shortcut file. True, with the path in
// `target`, when one was found; false (and `target` empty) otherwise. Every field is checked
// against the end of the data, so a damaged or cut file never leads to a read past it: such
// a file simply has no target.
bool localBasePath(const unsigned char* data, size_t size, std::string& target);

}  // namespace linkfile
