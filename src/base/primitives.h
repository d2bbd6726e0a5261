// Text helpers and single-file / single-folder operations used by every part of the
// installer. They never show a message and never write the install log: each hands back a
// status and the caller decides what to report.
//
// Positions are 1-based and 0 means "not found", as the callers count them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ---- Text operations -------------------------------------------------------------------

// First / last occurrence of pattern in text (exact comparison); 0 when absent or when
// either text is empty.
int nsuche(std::string_view text, std::string_view pattern);
int nsuche_H(std::string_view text, std::string_view pattern);

// Position of the n-th backslash from the left (n > 0) or the -n-th from the right (n < 0);
// 0 when there are fewer backslashes or n is 0.
int pro_DIA_GetSPo(std::string_view path, int n);

// Length without trailing blanks and NULs.
int trimmedLength(std::string_view text);
// Characters before the first NUL (the whole length when there is none).
int lengthBeforeNul(std::string_view text);

// The text without its trailing blanks and NULs, as it is written to a file or the registry.
std::string trimmedText(std::string_view text);
// The text up to its first NUL, as a text read back from Windows ends.
std::string_view beforeNul(std::string_view text);
// A folder text with its trailing backslash (one is added when missing).
std::string withBackslash(std::string_view folder);

// True when the text begins with a drive letter and a colon ("D:", "d:\\Quilno").
bool isDriveText(std::string_view text);
// True for "X:" alone or followed by a backslash, and for a network name
// "\\server\share...".
bool isAbsoluteFolder(std::string_view folder);

// Case conversion in place with the ANSI code page's mapping (umlauts included), on the
// first `length` characters (all of them by default).
void KleGro(std::string& text, size_t length = std::string::npos);
void GroKle(std::string& text, size_t length = std::string::npos);
void GroKleGro(std::string& text, bool toLower, size_t length = std::string::npos);

// True when the first n characters agree, letter case ignored. n <= 0 gives true.
bool sameTextIgnoringCase(std::string_view a, std::string_view b, int n);

// "00".."99", "<0" for negative numbers, ">X" above 99.
std::string twoDigits(int16_t number);
// Last four decimal digits of |number|, zero-padded ("0042" for 42 and -42).
std::string fourDigits(int16_t number);
std::string threeDigits(int16_t number);

void copyBytes(size_t count, const void* source, void* destination);

// ---- File and directory operations -------------------------------------------------------

constexpr int kMaxPath = 260;

enum DirectoryMode { kCreateDirectory = 1, kRemoveDirectory = 2, kChangeDirectory = 3 };

// Status: 0 done (creating an existing folder counts as done), 1 path longer than 260
// characters (nothing done), 2 Windows refused.
int directoryOperation(int mode, std::string_view path);

// Creates every missing folder of the path from the top down; failures are ignored.
void createPath(std::string_view path);
// As createPath, taking the first `skip` folder levels as existing.
void createPathBelow(std::string_view path, int skip);

// Copy replacing the target / delete / rename (never replacing): 0 done, 3 failed
// (GetLastError tells why); ftnfre gives 1 for an empty or overlong name.
int ftnfco(std::string_view source, std::string_view target);
int FTNFDE(std::string_view path);
int ftnfre(std::string_view oldName, std::string_view newName);

// Sets or clears the read-only attribute of an existing file.
void setReadOnly(std::string_view path, bool readOnly);

// True when the path names an existing file or folder.
bool pathExists(std::string_view path);
// True when the path names an existing folder.
bool folderExists(std::string_view path);
