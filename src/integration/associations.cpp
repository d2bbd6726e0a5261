/*
 * Registers a file extension for a program in the registry, writing through SetRegKeyValue and
 * reading back through GetRegKeyValue. The class entries go to the first classes root that accepts
 * a write, machine root before user root, and that root's index is the result. The Explorer
 * entries always go to the current user. Every failed write is logged and sets errorsLogged; only
 * a failure at both roots ends the registration early.
 */
#include "integration/associations.h"

#include "base/installlog.h"
#include "base/primitives.h"
#include "base/state.h"
#include "integration/registry.h"

#include <cstring>
#include <string>

namespace {

// Order matters: index 0 is the machine root and index 1 the user root, and the returned result is
// this position.
const char* const kClassesRoots[] = {"HKEY_LOCAL_MACHINE\\Software\\Classes",
                                     "HKEY_CURRENT_USER\\Software\\Classes"};
// Ends in a dot, so appending "mdl" gives the key FileExts\.mdl.
constexpr const char kExplorerRoot[] =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.";

void logFailure(const std::string& text, const std::string& key, LONG code) {
    writeLogLine(text + key + "   res=" + rightAligned(code, 9));
    installState.errorsLogged = true;
}

// byteCount is passed on as given, so the caller decides whether the NUL is stored.
LONG writeText(const std::string& key, const char* valueName, const std::string& text,
               DWORD byteCount) {
    return SetRegKeyValue(key, valueName, text.c_str(), byteCount, REG_SZ,
                          static_cast<int>(key.size()));
}

// The OpenWithList letter for the program: the first letter not yet in use in an existing
// list. Where there is no list yet the search runs through to "z" - unless the Explorer
// entries could not be written at all, when it stops at "a".
char openWithLetter(const std::string& listKey, bool explorerWritten) {
    char value[1024];
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        // GetRegKeyValue sets count to the buffer size only once it has opened the key. A count
        // still at this mark shows that the OpenWithList key could not be opened.
        const DWORD untouched = 0xFFFFFFFF;
        DWORD count = untouched;
        std::string name(1, letter);
        bool found = GetRegKeyValue(listKey, name, value, count, static_cast<int>(listKey.size()),
                                    1, sizeof value);
        bool keyExists = count != untouched;
        if (!keyExists) return explorerWritten ? 'z' : 'a';
        // The key exists but has no value with this one-letter name, so the letter is free: with
        // "a" and "b" taken, "c" is returned.
        if (!found) return letter;
    }
    return 'z';
}

}  // namespace

int associate_extension(std::string_view extension, std::string_view programPath,
                        int pathFieldSize) {
    // The path is cut to pathFieldSize characters, then at its first NUL. A size of 0 or less
    // leaves it empty, which returns -1.
    std::string path(beforeNul(
        programPath.substr(0, pathFieldSize > 0 ? static_cast<size_t>(pathFieldSize) : 0)));
    size_t slash = path.rfind('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in a backslash gives an empty name and also returns -1.
    if (path.empty() || name.empty()) return -1;

    std::string ext(extension);
    std::string id = ext + "_auto_file";
    std::string command = "\"" + path + "\" \"%1\"";
    DWORD idBytes = static_cast<DWORD>(id.size() + 1);
    // The command is the path plus seven characters (quotes, blank and %1) plus its NUL: a
    // 10-character path gives 18 bytes.
    DWORD commandBytes = static_cast<DWORD>(path.size() + 8);

    // The machine-wide classes first; without administrative rights the user's own.
    int rootIndex = -1;
    // The loop stops at the first root that accepts the write. A failure at the machine root is
    // logged before the user root is tried.
    for (int i = 0; i < 2 && rootIndex < 0; ++i) {
        std::string key = std::string(kClassesRoots[i]) + "\\." + ext;
        LONG result = writeText(key, "", id, idBytes);
        if (result == ERROR_SUCCESS)
            rootIndex = i;
        else
            logFailure("associate_extension: write failed key=", key, result);
    }
    if (rootIndex < 0) {
        writeLogLine("associate_extension: reg write failed (gave up)");
        installState.errorsLogged = true;
        return -1;
    }
    std::string root = kClassesRoots[rootIndex];

    for (const std::string& key : {root + "\\" + id + "\\shell\\open\\command",
                                   root + "\\Applications\\" + name + "\\shell\\open\\command"}) {
        LONG result = writeText(key, "", command, commandBytes);
        if (result != ERROR_SUCCESS) logFailure("associate_extension: write failed key=", key, result);
    }

    std::string explorer = kExplorerRoot + ext;
    LONG result = writeText(explorer, "Progid", id, idBytes);
    if (result != ERROR_SUCCESS)
        logFailure("associate_extension: write \"Progid\" failed,", explorer, result);
    std::string progids = explorer + "\\OpenWithProgids";
    // A REG_NONE value named after the program identifier, with no data.
    LONG progidsResult = SetRegKeyValue(progids, id.c_str(), nullptr, 0, REG_NONE,
                                        static_cast<int>(progids.size()));
    if (progidsResult != ERROR_SUCCESS)
        logFailure("associate_extension: write \"Progid\" failed,", progids, progidsResult);

    std::string list = explorer + "\\OpenWithList";
    // The letter search is told whether OpenWithProgids could be written.
    std::string letter(1, openWithLetter(list, progidsResult == ERROR_SUCCESS));
    result = writeText(list, letter.c_str(), name, static_cast<DWORD>(name.size()));
    // On failure the MRUList is left untouched, and the root index is still returned because the
    // class entries were written.
    if (result != ERROR_SUCCESS) {
        logFailure("associate_extension: write \"OpenWithList\" failed,", list, result);
        return rootIndex;
    }

    char oldList[48] = {};
    DWORD count = 0;
    std::string mru = letter;
    // The new letter goes in front of the existing list, so "ba" becomes "cba". When the list
    // cannot be read, the letter stands alone.
    if (GetRegKeyValue(list, "MRUList", oldList, count, static_cast<int>(list.size()), 7,
                       sizeof oldList))
        mru += std::string(oldList, strnlen(oldList, sizeof oldList));
    // Unlike the letter's value, the MRUList is stored with its NUL.
    result = writeText(list, "MRUList", mru, static_cast<DWORD>(mru.size() + 1));
    if (result != ERROR_SUCCESS)
        logFailure("associate_extension: write \"OpenWithList\" failed,", list, result);
    return rootIndex;
}
