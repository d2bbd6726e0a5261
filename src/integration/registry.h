// Every registry access of the installer, with keys given as one full text path, root name
// included ("HKEY_CURRENT_USER\Software\..."). The root names are the five Windows names,
// written exactly so; a path without a backslash or with any other root is refused with
// result 1 (false for reads) and nothing is logged.
//
// Result codes: 0 success, 1 unusable key path, otherwise the Windows error of the step that
// failed. Predefined root handles are never closed; every other handle is closed on every
// way out. Nothing is kept between calls.
//
// A key path is used up to the caller's stated length or its first NUL, whichever comes
// first. Empty components (a doubled or trailing backslash) name no key and are passed over.
#pragma once

#include <windows.h>

#include <string_view>

// The root handle named before the first backslash (trailing blanks of the name ignored);
// nullptr when that text is empty, missing or not one of the five names.
HKEY ParseRootKey(std::string_view keyPath, int length);

// Creates every missing key on the path, from the root down, and sets one value of the last
// key. valueName is NUL-terminated; the empty text (or nullptr) names the default value. A
// key that can be neither created nor opened is logged and its Windows error returned; keys
// created before it stay.
LONG SetRegKeyValue(std::string_view keyPath, const char* valueName, const void* data,
                    DWORD byteCount, DWORD type, int keyPathLength);
// The same for a value held in a variable (a REG_DWORD), passed by reference.
LONG SetRegKeyValue(std::string_view keyPath, const char* valueName, const DWORD& value,
                    DWORD byteCount, DWORD type, int keyPathLength);

// Deletes the last key of the path. A key that is already absent counts as removed (0); a
// missing key above it gives the error of opening that key; a key that still has sub-keys
// is not removed and the error is returned.
LONG RemoveRegKey(std::string_view keyPath, int keyPathLength);

// Reads one value into the buffer (bufferSize bytes). On success byteCount is the number of
// bytes read, for text values without the terminating NUL (a text stored without one is
// counted whole). When the key cannot be opened the result is false and byteCount is left
// as it was.
bool GetRegKeyValue(std::string_view keyPath, std::string_view valueName, void* buffer,
                    DWORD& byteCount, int keyPathLength, int valueNameLength, DWORD bufferSize);

// The start-menu programs folder and the desktop folder of all users or of the current user,
// from the shell-folder key. When the registry does not answer, the buffer receives a fixed
// fallback folder (NUL-terminated), byteCount is left as it was and the result is false, so
// the caller can still go on with that folder. So it does for a folder that leaves no room
// for its NUL in the buffer.
bool GetProgramsFolder(char* buffer, DWORD& byteCount, bool allUsers, DWORD bufferSize);
bool GetDesktopFolder(char* buffer, DWORD& byteCount, bool allUsers, DWORD bufferSize);
