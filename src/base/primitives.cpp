/*
 * Small text helpers and thin wrappers over the Windows file calls. Searches and backslash
 * positions are 1-based, with 0 meaning not found, so callers subtract one before indexing. File
 * operations return 0 on success, 1 for a refused argument, and 2 or 3 when the Windows call
 * failed. Folder creation walks a path backslash by backslash and ignores each failure.
 */
#include "base/primitives.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- Text operations -------------------------------------------------------------------

int nsuche(std::string_view text, std::string_view pattern) {
    // An empty pattern gives 0 rather than the 1 that std::string_view::find would suggest.
    if (text.empty() || pattern.empty()) return 0;
    size_t at = text.find(pattern);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

int nsuche_H(std::string_view text, std::string_view pattern) {
    if (text.empty() || pattern.empty()) return 0;
    size_t at = text.rfind(pattern);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// Position of the n-th backslash counted from the front (n > 0) or from the back (n < 0). In
// "C:\a\b", n = 2 gives 5, n = -1 gives 5 and n = -2 gives 3.
int pro_DIA_GetSPo(std::string_view path, int n) {
    if (n == 0) return 0;
    int seen = 0;
    if (n > 0) {
        for (size_t i = 0; i < path.size(); ++i)
            if (path[i] == '\\' && ++seen == n) return static_cast<int>(i) + 1;
    } else {
        // The form i-- > 0 stops at index 0 without wrapping the unsigned counter.
        for (size_t i = path.size(); i-- > 0;)
            if (path[i] == '\\' && ++seen == -n) return static_cast<int>(i) + 1;
    }
    return 0;
}

// Trailing blanks and NULs are both cut, so padded fixed-width fields compare by their content.
int trimmedLength(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    return static_cast<int>(n);
}

int lengthBeforeNul(std::string_view text) {
    size_t at = text.find('\0');
    return static_cast<int>(at == std::string_view::npos ? text.size() : at);
}

std::string trimmedText(std::string_view text) {
    return std::string(text.substr(0, static_cast<size_t>(trimmedLength(text))));
}

std::string_view beforeNul(std::string_view text) {
    return text.substr(0, static_cast<size_t>(lengthBeforeNul(text)));
}

std::string withBackslash(std::string_view folder) {
    std::string out(folder);
    if (out.empty() || out.back() != '\\') out.push_back('\\');
    return out;
}

// Converts at most `length` characters, clamped to the text's size, in place with the ANSI code
// page.
void GroKleGro(std::string& text, bool toLower, size_t length) {
    size_t n = length < text.size() ? length : text.size();
    if (n == 0) return;
    if (toLower)
        plat::CharLowerBuffA(text.data(), static_cast<DWORD>(n));
    else
        plat::CharUpperBuffA(text.data(), static_cast<DWORD>(n));
}

bool isDriveText(std::string_view drive) {
    return drive.size() >= 2 && ((drive[0] >= 'A' && drive[0] <= 'Z') ||
                                 (drive[0] >= 'a' && drive[0] <= 'z')) &&
           drive[1] == ':';
}

// A drive text must be "X:" alone or be followed by a backslash. A network name needs a server of
// at least one character and a share right after it: "\\s\x" passes, while "\\\x" and "\\srv\" do
// not.
bool isAbsoluteFolder(std::string_view folder) {
    if (isDriveText(folder)) return folder.size() == 2 || folder[2] == '\\';
    if (folder.size() >= 5 && folder[0] == '\\' && folder[1] == '\\') {
        size_t shareStart = folder.find('\\', 2);
        return shareStart != std::string_view::npos && shareStart > 2 &&
               shareStart + 1 < folder.size() && folder[shareStart + 1] != '\\';
    }
    return false;
}

void KleGro(std::string& text, size_t length) { GroKleGro(text, false, length); }
void GroKle(std::string& text, size_t length) { GroKleGro(text, true, length); }

// Compares the first n characters, with missing characters taken as NUL. So "ab" and "AB" match
// for n = 2, but "ab" and "abc" do not for n = 3.
bool sameTextIgnoringCase(std::string_view a, std::string_view b, int n) {
    for (int i = 0; i < n; ++i) {
        char ca = static_cast<size_t>(i) < a.size() ? a[i] : '\0';
        char cb = static_cast<size_t>(i) < b.size() ? b[i] : '\0';
        if (ca == cb) continue;
        std::string pair{ca, cb};
        GroKle(pair);
        if (pair[0] != pair[1]) return false;
    }
    return true;
}

std::string twoDigits(int16_t number) {
    if (number < 0) return "<0";
    if (number > 99) return ">X";
    char out[3];
    std::snprintf(out, sizeof out, "%02d", number);
    return out;
}

// Adds 10000 to the magnitude and keeps the last four of six columns: 42 becomes " 10042" and then
// "0042". The sign is dropped.
std::string fourDigits(int16_t number) {
    char out[16];
    std::snprintf(out, sizeof out, "%6d", std::abs(static_cast<int>(number)) + 10000);
    return std::string(out + 2, 4);
}

// 42 gives "042".
std::string threeDigits(int16_t number) { return fourDigits(number).substr(1); }

void copyBytes(size_t count, const void* source, void* destination) {
    // memmove lets the two ranges overlap. Note the order of the arguments: count, source,
    // destination.
    if (count > 0) std::memmove(destination, source, count);
}

// ---- File and directory operations -------------------------------------------------------

int directoryOperation(int mode, std::string_view path) {
    int length = trimmedLength(path);
    // The length is checked after trailing blanks and NULs are cut, and too long a path returns 1
    // without calling Windows.
    if (length > kMaxPath) return 1;
    std::string name(path.substr(0, static_cast<size_t>(length)));
    switch (mode) {
        case kCreateDirectory:
            if (plat::CreateDirectoryA(name.c_str(), nullptr)) return 0;
            // A folder that already exists counts as created.
            return plat::GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 2;
        case kRemoveDirectory:
            return plat::RemoveDirectoryA(name.c_str()) ? 0 : 2;
        case kChangeDirectory:
            return plat::SetCurrentDirectoryA(name.c_str()) ? 0 : 2;
        default:
            return 2;
    }
}

// Creates each folder along the path after the first `skip` folders. "C:\a\b\c" skips the root at
// k = 3, creates "C:\a" at k = 5 and "C:\a\b" at k = 7, then creates the whole path. Any failure
// is ignored.
void createPathBelow(std::string_view path, int skip) {
    int qualifying = 0;
    for (int i = 1;; ++i) {
        int k = pro_DIA_GetSPo(path, i);
        if (k == 0) break;
        // Drive roots ("C:\") and the leading backslashes of a network name are not folders.
        if (k == 1) continue;
        char before = path[static_cast<size_t>(k) - 2];
        if (before == ':' || before == '\\') continue;
        ++qualifying;
        if (qualifying <= skip || k - 1 > kMaxPath) continue;
        std::string prefix(path.substr(0, static_cast<size_t>(k) - 1));
        plat::CreateDirectoryA(prefix.c_str(), nullptr);
    }
    // A path ending in a backslash has already had its last folder made in the loop.
    if (!path.empty() && path.back() != '\\' && path.size() <= static_cast<size_t>(kMaxPath)) {
        std::string whole(path);
        plat::CreateDirectoryA(whole.c_str(), nullptr);
    }
}

void createPath(std::string_view path) { createPathBelow(path, 0); }

int ftnfco(std::string_view source, std::string_view target) {
    std::string from(source), to(target);
    // FALSE lets the copy overwrite an existing target.
    return plat::CopyFileA(from.c_str(), to.c_str(), FALSE) ? 0 : 3;
}

int FTNFDE(std::string_view path) {
    std::string name(path);
    return plat::DeleteFileA(name.c_str()) ? 0 : 3;
}

int ftnfre(std::string_view oldName, std::string_view newName) {
    // Empty or overlong names are refused with 1 before any move is tried.
    if (oldName.empty() || newName.empty()) return 1;
    if (oldName.size() > static_cast<size_t>(kMaxPath) ||
        newName.size() > static_cast<size_t>(kMaxPath))
        return 1;
    std::string from(oldName), to(newName);
    return plat::MoveFileA(from.c_str(), to.c_str()) ? 0 : 3;
}

void setReadOnly(std::string_view path, bool readOnly) {
    std::string name(path);
    // Only the read-only bit changes; the other attributes are written back as they were, and a
    // missing path is left alone.
    DWORD attributes = plat::GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (readOnly)
        attributes |= FILE_ATTRIBUTE_READONLY;
    else
        attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    plat::SetFileAttributesA(name.c_str(), attributes);
}

bool pathExists(std::string_view path) {
    std::string name(path);
    return plat::GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool folderExists(std::string_view path) {
    std::string name(path);
    DWORD attributes = plat::GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
