#include "integration/uninstall.h"

#include "base/primitives.h"
#include "base/state.h"
#include "integration/registry.h"
#include "target/register.h"

#include <cstring>

namespace {

constexpr const char* kMachineRoot =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quilno";
constexpr const char* kUserRoot =
    "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quilno";
// Between the version and the location in DisplayVersion.
constexpr const char* kVersionSeparator = "  |  ";

// A text value is stored without its terminating NUL in the byte count.
LONG setText(const std::string& key, const char* name, const std::string& text) {
    return SetRegKeyValue(key, name, text.c_str(), static_cast<DWORD>(text.size()), REG_SZ,
                          static_cast<int>(key.size()));
}

LONG setNumber(const std::string& key, const char* name, DWORD value) {
    return SetRegKeyValue(key, name, value, sizeof value, REG_DWORD,
                          static_cast<int>(key.size()));
}

// The bytes of a text value of an entry as stored (empty for a value of no bytes); false when
// the entry or the value is not there.
bool readText(const std::string& key, const char* name, std::string& text) {
    char buffer[512] = {};
    DWORD count = 0;
    if (!GetRegKeyValue(key, name, buffer, count, static_cast<int>(key.size()),
                        static_cast<int>(std::strlen(name)), sizeof buffer - 1))
        return false;
    text.assign(buffer, count < sizeof buffer ? count : sizeof buffer - 1);
    return true;
}

// The location values of an entry, for the system folder (with its trailing backslash).
void setLocation(const std::string& key, const std::string& version, const std::string& folder) {
    std::string location = folder.substr(0, folder.size() - 1);
    setText(key, "DisplayVersion", version + kVersionSeparator + location);
    setText(key, "DisplayIcon", folder + "Quilno.exe");
    setText(key, "InstallLocation", location);
    setText(key, "UninstallString", folder + "Hilfen\\Uninstall.exe /fix");
}

}  // namespace

std::string uninstallVersionText(int versionNumber) {
    std::string digits = fourDigits(static_cast<int16_t>(versionNumber));
    if (versionNumber > 20) return digits.substr(0, 2) + "." + digits.substr(2, 1);
    return digits.substr(0, 2) + "." + digits.substr(2, 2);
}

LONG WriteUninstallEntry(std::string_view systemFolder, int length, int versionNumber) {
    size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    std::string folder(systemFolder.substr(0, n < systemFolder.size() ? n : systemFolder.size()));
    // The folder ends in a backslash; without one it is taken as it is.
    std::string location = folder;
    if (!location.empty() && location.back() == '\\') location.pop_back();
    else folder += '\\';

    int number = findInstallation(location, static_cast<int>(location.size()));
    if (number < 1) return -1;
    std::string digits = fourDigits(static_cast<int16_t>(number));

    std::string version = uninstallVersionText(versionNumber);
    std::string displayName = "Quilno " + version;
    if (installState.educationVersion) displayName += " Training";

    InstallState& s = installState;
    // A standard user may not write the per-machine entry; the per-user entry then takes its
    // place and the installation is complete. What the refused attempt logged counts as an
    // error only when the per-user entry cannot be written either: otherwise every standard
    // user's installation would end with the error question and keep its log.
    bool refusedAttemptLogged = false;
    for (;;) {
        bool perUser = s.perUserInstall;
        std::string key = std::string(perUser ? kUserRoot : kMachineRoot) + digits;
        const bool loggedBefore = s.errorsLogged;
        s.errorsLogged = false;
        LONG result = setText(key, "DisplayName", displayName);
        const bool loggedNow = s.errorsLogged;
        s.errorsLogged = loggedBefore;
        if (result == ERROR_ACCESS_DENIED && !perUser) {
            refusedAttemptLogged = loggedNow;
            s.perUserInstall = true;
            continue;
        }
        if (loggedNow || (refusedAttemptLogged && result != ERROR_SUCCESS)) s.errorsLogged = true;
        setLocation(key, version, folder);
        setNumber(key, "NoModify", 1);
        setNumber(key, "NoRepair", 1);
        result = setText(key, "Publisher", "Quilno Software");
        if (perUser) return result;
        std::string stale = std::string(kUserRoot) + digits;
        return RemoveRegKey(stale, static_cast<int>(stale.size()));
    }
}

bool uninstallEntryComplete(std::string_view systemFolder) {
    std::string location(systemFolder);
    if (!location.empty() && location.back() == '\\') location.pop_back();
    int number = findInstallation(location, static_cast<int>(location.size()));
    if (number < 1) return false;
    std::string key = std::string(installState.perUserInstall ? kUserRoot : kMachineRoot) +
                      fourDigits(static_cast<int16_t>(number));
    for (const char* name : {"DisplayName", "InstallLocation", "UninstallString"}) {
        std::string value;
        if (!readText(key, name, value) || value.empty()) return false;
    }
    return true;
}

void RemoveUninstallEntry(int number) {
    if (number < 1 || number > 9999) return;
    std::string digits = fourDigits(static_cast<int16_t>(number));
    for (const char* root : {kMachineRoot, kUserRoot}) {
        std::string key = std::string(root) + digits;
        RemoveRegKey(key, static_cast<int>(key.size()));
    }
}

void MoveUninstallEntry(int number, std::string_view systemFolder) {
    if (number < 1 || number > 9999 || systemFolder.empty()) return;
    std::string folder(systemFolder);
    if (folder.back() != '\\') folder += '\\';
    std::string digits = fourDigits(static_cast<int16_t>(number));
    for (const char* root : {kMachineRoot, kUserRoot}) {
        std::string key = std::string(root) + digits;
        std::string shown;
        if (!readText(key, "DisplayVersion", shown)) continue;  // no entry under this root
        shown = std::string(beforeNul(shown));
        std::string version = shown.substr(0, shown.find(kVersionSeparator));
        setLocation(key, version, folder);
    }
}
