// Expansion of the compressed (LZ, "SZDD") files of a package, used by the copy rules and by
// the retry of the failure review alike.
#pragma once

#include <cstdint>
#include <string>

// Expands a compressed package file into target. The source must be an LZ (SZDD) file and
// must expand to the length its header names: a missing, unreadable, foreign or truncated
// source is a failure, never an unchanged copy. The expansion is written beside the target
// and put in its place only when it is complete, so a failure leaves an installed file as
// it was; a missing target folder is created. Returns 0 or the failure status (101
// expansion, 102 source, 103 target); the Windows error of the failing step is left as the
// last error.
int expandPackageFile(const std::string& source, const std::string& target);

// The length a compressed package file expands to, as its LZ (SZDD) header names it; false
// when the file cannot be read or has no such header (`length` is then left as it was).
bool expandedLengthOf(const std::string& source, uint32_t& length);

// The failure status of a negative LZ result: 102 for a source or read error, 103 for a
// target error, 101 for anything else.
int expansionFailureStatus(long result);

// Creates the folder of a file whose folder is missing; true when it was missing and now
// exists. The Windows error of the attempt that failed for want of it is kept.
bool createMissingFolderOf(const std::string& path);
