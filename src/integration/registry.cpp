#include "integration/registry.h"

#include "base/installlog.h"
#include "base/primitives.h"
#include "base/state.h"
#include "platform/platform.h"

#include <cstring>
#include <string>

namespace {

constexpr REGSAM kWalkAccess = KEY_READ | KEY_WRITE;

constexpr const char* kShellFolders =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kProgramsFallback = "c:\\windows\\startmen\xFC\\programme";
constexpr const char* kDesktopFallback = "c:\\windows\\desktop";

// The part of a caller's text that counts: at most `length` characters, ending before the
// first NUL.
std::string usedText(std::string_view text, int length) {
    size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    if (n > text.size()) n = text.size();
    return std::string(beforeNul(text.substr(0, n)));
}

bool isPredefined(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
           key == HKEY_USERS || key == HKEY_CURRENT_CONFIG;
}

void closeUnlessPredefined(HKEY key) {
    if (key && !isPredefined(key)) plat::RegCloseKey(key);
}

HKEY rootOf(const std::string& path) {
    size_t slash = path.find('\\');
    if (slash == std::string::npos) return nullptr;
    size_t end = slash;
    while (end > 0 && path[end - 1] == ' ') --end;
    std::string_view name(path.data(), end);
    if (name == "HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
    if (name == "HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
    if (name == "HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
    if (name == "HKEY_USERS") return HKEY_USERS;
    if (name == "HKEY_CURRENT_CONFIG") return HKEY_CURRENT_CONFIG;
    return nullptr;
}

// One component of a key path: the text between the backslash at `from` and the next one.
struct Component {
    std::string name;
    size_t end;  // position just after the component (its backslash or the end of the path)
    bool last;
};

Component componentAfter(const std::string& path, size_t from) {
    size_t start = from + 1;
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    return {path.substr(start, end - start), end, end == path.size()};
}

// Index of the last non-empty component, or npos when there is none.
size_t lastNamedComponentEnd(const std::string& path) {
    size_t result = std::string::npos;
    for (size_t at = path.find('\\'); at != std::string::npos && at < path.size();) {
        Component c = componentAfter(path, at);
        if (!c.name.empty()) result = c.end;
        if (c.last) break;
        at = c.end;
    }
    return result;
}

bool readShellFolder(bool allUsers, const char* machineValue, const char* userValue,
                     const char* fallback, char* buffer, DWORD& byteCount, DWORD bufferSize) {
    std::string key = std::string(allUsers ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER") +
                      kShellFolders;
    std::string_view value = allUsers ? machineValue : userValue;
    DWORD before = byteCount;
    // A folder that leaves no room for its NUL (stored without one) does not fit: cut or
    // unterminated it would name another folder.
    if (GetRegKeyValue(key, value, buffer, byteCount, static_cast<int>(key.size()),
                       static_cast<int>(value.size()), bufferSize) &&
        buffer && byteCount < bufferSize) {
        buffer[byteCount] = '\0';
        return true;
    }
    byteCount = before;
    if (buffer && bufferSize > 0) {
        size_t n = std::strlen(fallback);
        if (n > bufferSize - 1) n = bufferSize - 1;
        std::memcpy(buffer, fallback, n);
        buffer[n] = '\0';
    }
    return false;
}

}  // namespace

HKEY ParseRootKey(std::string_view keyPath, int length) {
    return rootOf(usedText(keyPath, length));
}

LONG SetRegKeyValue(std::string_view keyPath, const char* valueName, const void* data,
                    DWORD byteCount, DWORD type, int keyPathLength) {
    std::string path = usedText(keyPath, keyPathLength);
    HKEY parent = rootOf(path);
    if (!parent) return 1;

    for (size_t at = path.find('\\');;) {
        Component c = componentAfter(path, at);
        if (!c.name.empty()) {
            HKEY child = nullptr;
            LONG status = plat::RegCreateKeyExA(parent, c.name.c_str(), 0, nullptr,
                                                REG_OPTION_NON_VOLATILE, kWalkAccess, nullptr,
                                                &child, nullptr);
            if (status != ERROR_SUCCESS) {
                status = plat::RegOpenKeyExA(parent, c.name.c_str(), 0, kWalkAccess, &child);
                if (status != ERROR_SUCCESS) {
                    writeLogLine("SetRegKeyValue: RegOpenKeyEx failed res=" +
                                 rightAligned(status, 9) + "; key=" + path.substr(0, c.end));
                    installState.errorsLogged = true;
                }
            }
            closeUnlessPredefined(parent);
            if (status != ERROR_SUCCESS) return status;
            parent = child;
        }
        if (c.last) break;
        at = c.end;
    }

    LONG status = plat::RegSetValueExA(parent, valueName ? valueName : "", 0, type,
                                       static_cast<const BYTE*>(data), byteCount);
    closeUnlessPredefined(parent);
    return status;
}

LONG SetRegKeyValue(std::string_view keyPath, const char* valueName, const DWORD& value,
                    DWORD byteCount, DWORD type, int keyPathLength) {
    return SetRegKeyValue(keyPath, valueName, static_cast<const void*>(&value), byteCount, type,
                          keyPathLength);
}

LONG RemoveRegKey(std::string_view keyPath, int keyPathLength) {
    std::string path = usedText(keyPath, keyPathLength);
    HKEY parent = rootOf(path);
    if (!parent) return 1;
    // A path that names no key below its root has nothing that could be removed.
    size_t lastEnd = lastNamedComponentEnd(path);
    if (lastEnd == std::string::npos) return 1;

    for (size_t at = path.find('\\');;) {
        Component c = componentAfter(path, at);
        if (!c.name.empty()) {
            bool last = c.end == lastEnd;
            HKEY child = nullptr;
            LONG status = plat::RegOpenKeyA(parent, c.name.c_str(), &child);
            if (status != ERROR_SUCCESS) {
                closeUnlessPredefined(parent);
                // Only a key that is not there counts as removed; a key that cannot be
                // opened for any other reason (access denied) is still there.
                if (last && status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
                return status;
            }
            if (last) {
                closeUnlessPredefined(child);
                status = plat::RegDeleteKeyA(parent, c.name.c_str());
                closeUnlessPredefined(parent);
                return status;
            }
            closeUnlessPredefined(parent);
            parent = child;
        }
        at = c.end;
    }
}

bool GetRegKeyValue(std::string_view keyPath, std::string_view valueName, void* buffer,
                    DWORD& byteCount, int keyPathLength, int valueNameLength, DWORD bufferSize) {
    std::string path = usedText(keyPath, keyPathLength);
    size_t slash = path.find('\\');
    if (slash == std::string::npos || slash == 0) return false;
    HKEY root = rootOf(path);
    if (!root) return false;

    // The root itself is used as it is: opening it again would hand back the same handle.
    HKEY key = root;
    if (slash + 1 < path.size() &&
        plat::RegOpenKeyA(root, path.c_str() + slash + 1, &key) != ERROR_SUCCESS)
        return false;

    std::string name = usedText(valueName, valueNameLength);
    DWORD type = REG_NONE;
    byteCount = bufferSize;
    LONG status = plat::RegQueryValueExA(key, name.c_str(), nullptr, &type,
                                         static_cast<LPBYTE>(buffer), &byteCount);
    bool found = status == ERROR_SUCCESS;
    // A text some program stored without its NUL is counted without one: only a NUL that is
    // there is left out, or the text would lose its last character.
    if (found && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) &&
        byteCount > 1 && buffer && static_cast<const char*>(buffer)[byteCount - 1] == '\0')
        --byteCount;
    closeUnlessPredefined(key);
    return found;
}

bool GetProgramsFolder(char* buffer, DWORD& byteCount, bool allUsers, DWORD bufferSize) {
    return readShellFolder(allUsers, "Common Programs", "Programs", kProgramsFallback, buffer,
                           byteCount, bufferSize);
}

bool GetDesktopFolder(char* buffer, DWORD& byteCount, bool allUsers, DWORD bufferSize) {
    return readShellFolder(allUsers, "Common Desktop", "Desktop", kDesktopFallback, buffer,
                           byteCount, bufferSize);
}
