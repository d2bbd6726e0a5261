#include "target/register.h"

#include "base/primitives.h"
#include "base/state.h"
#include "platform/platform.h"
#include "target/layout.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int kMaxEntries = 9999;
constexpr DWORD kValueSize = 261;     // 260 characters and the NUL
constexpr DWORD kModeSize = 18;       // 17 characters and the NUL
constexpr size_t kMaxRegisterPath = 260;
constexpr const char* kIndex = "INSTALLATIONS";
constexpr const char* kFileName = "\\quilnoinstall.ini";

// An environment variable in full (no cut), empty when it is not set.
std::string environmentValue(const char* name) {
    std::string value(kValueSize, '\0');
    DWORD n = plat::GetEnvironmentVariableA(name, value.data(), kValueSize);
    if (n >= kValueSize) {
        value.assign(n, '\0');
        n = plat::GetEnvironmentVariableA(name, value.data(), n);
        if (n >= value.size()) n = 0;  // changed in between: treat as unset
    }
    value.resize(n);
    return value;
}

std::string readValue(const std::string& file, const std::string& section, const char* key,
                      DWORD size = kValueSize) {
    std::string value(size, '\0');
    DWORD n = plat::GetPrivateProfileStringA(section.c_str(), key, "", value.data(), size,
                                             file.c_str());
    value.resize(n < size ? n : 0);
    return value;
}

void writeValue(const std::string& file, const std::string& section, const char* key,
                const std::string& value) {
    plat::WritePrivateProfileStringA(section.c_str(), key, value.c_str(), file.c_str());
}

std::string numberText(int number) { return fourDigits(static_cast<int16_t>(number)); }

bool isDigits4(std::string_view key) {
    if (key.size() != 4) return false;
    for (char c : key)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The index values of one operation. Asking the profile functions for each of the 9999
// numbers costs a file open and close per number (and, under Wine, a parse of the whole
// file while its last write is less than two seconds old), so the index section is read
// once. A plain value is taken from that reading as the profile functions would give it
// (blanks around it dropped, at most 260 characters); a value in quotes or one that long is
// asked for on its own through GetPrivateProfileStringA, so it is treated exactly as the
// profile functions treat it. Nothing outlives the operation: every operation sees the
// file as it is at that moment.
class IndexReader {
public:
    explicit IndexReader(const std::string& file)
        : file_(file), kind_(kMaxEntries + 1, kFree), values_(kMaxEntries + 1) {
        for (DWORD size = 64 * 1024; size <= 16u * 1024 * 1024; size *= 4) {
            std::vector<char> buffer(size, '\0');
            DWORD n = plat::GetPrivateProfileSectionA(kIndex, buffer.data(), size, file.c_str());
            if (n + 2 >= size) continue;  // cut short: try a larger buffer
            take(buffer.data(), n);
            return;
        }
        // A section too large to read whole: ask for every number.
        kind_.assign(kMaxEntries + 1, kAsk);
    }

    // The index value of the number ("" for a free number).
    std::string value(int number) const {
        size_t n = static_cast<size_t>(number);
        if (kind_[n] == kKnown) return values_[n];
        if (kind_[n] == kFree) return std::string();
        return readValue(file_, kIndex, numberText(number).c_str());
    }

private:
    enum Kind : char { kFree, kKnown, kAsk };

    void take(const char* text, DWORD length) {
        std::vector<bool> seen(kMaxEntries + 1, false);
        for (DWORD at = 0; at < length;) {
            std::string_view entry(text + at);
            at += static_cast<DWORD>(entry.size()) + 1;
            // A line without an equals sign is a key without a value: as the first of its
            // key it makes the number free, whatever a later line of that key says.
            size_t equals = entry.find('=');
            std::string_view key = trimBlanks(entry.substr(0, equals));
            if (!isDigits4(key)) continue;
            size_t number = static_cast<size_t>((key[0] - '0') * 1000 + (key[1] - '0') * 100 +
                                                (key[2] - '0') * 10 + (key[3] - '0'));
            // Of a key written twice, the profile functions give the first.
            if (number == 0 || seen[number]) continue;
            seen[number] = true;
            if (equals == std::string_view::npos) continue;
            std::string_view value = trimBlanks(entry.substr(equals + 1));
            if (value.empty()) continue;
            if (value.front() == '"' || value.front() == '\'' || value.size() >= kValueSize - 1) {
                kind_[number] = kAsk;
            } else {
                kind_[number] = kKnown;
                values_[number] = std::string(value);
            }
        }
    }

    std::string file_;
    std::vector<Kind> kind_;
    std::vector<std::string> values_;
};

void blankEntry(const std::string& file, int number) {
    static const char* const kKeys[] = {"NAMSYS",   "NAMCOM",   "NAMMCH", "NAMLOC", "NAMHOM",
                                        "NAMEXEGR", "NAMEXESB", "TIME",   "FIRST",  "PATHMODE"};
    std::string section = numberText(number);
    for (const char* key : kKeys) writeValue(file, section, key, "");
    writeValue(file, kIndex, section.c_str(), "");
}

bool fileInFolder(const std::string& folder, const std::string& name) {
    return !name.empty() && pathExists(folder + name);
}

// An entry is valid while its folder still holds an installation, or at least the program
// file the entry names.
bool validEntry(const std::string& file, int number, std::string folder) {
    if (folder.back() != '\\') folder += '\\';
    if (isInstallationFolder(folder, static_cast<int>(folder.size()))) return true;
    std::string section = numberText(number);
    return fileInFolder(folder, readValue(file, section, "NAMEXEGR")) ||
           fileInFolder(folder, readValue(file, section, "NAMEXESB"));
}

bool beginsWith(const std::string& text, const std::string& start) {
    return sameTextIgnoringCase(text, start, static_cast<int>(start.size()));
}

std::string timeText() {
    SYSTEMTIME t{};
    plat::GetLocalTime(&t);
    char text[32];
    std::snprintf(text, sizeof text, "%02u-%02u-%04u %02u:%02u", t.wDay, t.wMonth, t.wYear,
                  t.wHour, t.wMinute);
    return text;
}

// A register path from a folder variable; the fallback when the variable is unset, names
// no absolute folder (a relative one would follow the current folder, and the register with
// it), or is so long that the path would not fit the 260 characters Windows accepts.
std::string pathUnder(const char* variable, const char* fallback, const char* rest) {
    std::string folder = environmentValue(variable);
    if (folder.empty() || !isAbsoluteFolder(folder) ||
        folder.size() + std::string_view(rest).size() > kMaxRegisterPath)
        folder = fallback;
    return folder + rest;
}

}  // namespace

std::string registerFilePath() {
    std::string current = pathUnder("PUBLIC", "C:\\Users\\Public", kFileName);
    std::string old = pathUnder("ProgramData", "C:\\ProgramData", "\\Quilno\\quilnoinstall.ini");
    if (plat::CopyFileA(old.c_str(), current.c_str(), TRUE)) plat::DeleteFileA(old.c_str());
    return current;
}

bool isInstallationFolder(std::string_view folder, int length) {
    static const char* const kLibraries[] = {"QlnoICO64.dll",  "QlnoICO.dll",  "quilnoGW64.dll",
                                             "quilnoGW.dll",   "quilnoEC64.dll", "quilnoEC.dll",
                                             "quilib_64.dll",  "quilib.dll"};
    size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    std::string base(folder.substr(0, n < folder.size() ? n : folder.size()));
    if (base.empty()) return false;
    if (pathExists(base + "Quilno.exe")) return true;
    if (pathExists(base + "QuilnoSB.exe")) return true;
    int found = 0;
    for (const char* library : kLibraries)
        if (pathExists(base + library) && ++found >= 2) return true;
    return false;
}

bool listInstallation(int position, std::string& homeName, bool& modern, bool& x64) {
    homeName.clear();
    modern = false;
    x64 = false;
    if (position < 1 || position > kMaxEntries) return false;

    std::string programFiles32 = environmentValue("ProgramFiles(x86)");
    std::string programFiles64 = environmentValue("ProgramW6432");
    std::string file = registerFilePath();
    IndexReader index(file);

    int countdown = position;
    for (int number = 1; number <= kMaxEntries; ++number) {
        std::string folder = index.value(number);
        if (folder.empty()) continue;
        if (!validEntry(file, number, folder)) {
            blankEntry(file, number);
            continue;
        }
        // A modern installation moved out of the program-files folders is not offered, and
        // it takes no position either: every entry is judged before it is counted, so that
        // each position names a different entry. Inside those folders any entry counts, so
        // the mode is read only where it decides.
        std::string section = numberText(number);
        bool inProgramFiles =
            beginsWith(folder, programFiles32) || beginsWith(folder, programFiles64);
        bool isModern = false;
        if (!inProgramFiles) {
            isModern = readValue(file, section, "PATHMODE", kModeSize) == "MODERN";
            if (isModern) continue;
        }
        if (--countdown > 0) continue;

        homeName = readValue(file, section, "NAMHOM");
        if (inProgramFiles) isModern = readValue(file, section, "PATHMODE", kModeSize) == "MODERN";
        modern = isModern;
        if (modern) {
            // The 32-bit program folder is the one with "(x86)" in its name; only the part of
            // the folder above the home name is looked at.
            long above = static_cast<long>(folder.size()) - static_cast<long>(homeName.size());
            x64 = above <= 0 || folder.substr(0, static_cast<size_t>(above)).find("86") ==
                                    std::string::npos;
        }
        return !homeName.empty();
    }
    return false;
}

int findInstallation(std::string_view folder, int length) {
    if (length <= 0) return -1;
    std::string file = registerFilePath();
    IndexReader index(file);
    for (int number = 1; number <= kMaxEntries; ++number) {
        std::string value = index.value(number);
        if (!value.empty() && value.back() == '\\') value.pop_back();
        if (value.size() == static_cast<size_t>(length) &&
            sameTextIgnoringCase(value, folder, length))
            return number;
    }
    return -1;
}

void blankInstallation(int number) {
    if (number < 1 || number > kMaxEntries) return;
    blankEntry(registerFilePath(), number);
}

void moveInstallation(int number, std::string_view systemFolder) {
    if (number < 1 || number > kMaxEntries || systemFolder.empty()) return;
    std::string file = registerFilePath();
    std::string section = numberText(number);
    if (readValue(file, kIndex, section.c_str()).empty()) return;
    std::string folder(systemFolder);
    if (folder.back() != '\\') folder += '\\';
    writeValue(file, kIndex, section.c_str(), folder);
    writeValue(file, section, "NAMSYS", folder);
}

void recordInstallation(bool modernPaths, bool x64Variant, bool educationVersion) {
    const InstallState& s = installState;
    std::string file = registerFilePath();
    std::string systemFolder = trimmedText(s.systemFolder);
    // Without a folder the entry would be free again at once and its keys orphaned.
    if (systemFolder.empty()) return;

    int firstFree = 0;
    int reused = 0;
    {
        IndexReader index(file);
        for (int number = 1; number <= kMaxEntries; ++number) {
            std::string value = index.value(number);
            if (value.empty()) {
                if (firstFree == 0) firstFree = number;
                continue;
            }
            if (value.size() == systemFolder.size() &&
                sameTextIgnoringCase(value, systemFolder, static_cast<int>(value.size()))) {
                reused = number;
                break;
            }
        }
    }
    int number = reused ? reused : firstFree;
    if (number == 0) return;  // all 9999 numbers are in use

    std::string section = numberText(number);
    if (!reused) writeValue(file, kIndex, section.c_str(), systemFolder);
    std::string now = timeText();
    writeValue(file, section, "NAMSYS", systemFolder);
    writeValue(file, section, "NAMCOM", trimmedText(s.commonFolder));
    writeValue(file, section, "NAMMCH", trimmedText(s.machineFolder));
    writeValue(file, section, "NAMLOC", trimmedText(s.localFolder));
    writeValue(file, section, "NAMHOM", trimmedText(s.homeName));
    writeValue(file, section, "NAMEXEGR", trimmedText(s.mainProgramName));
    writeValue(file, section, "PATHMODE", modernPaths ? "MODERN" : "CLASSIC");
    writeValue(file, section, "TIME", now);
    if (!reused) {
        writeValue(file, section, "FIRST", now);
        writeValue(file, kIndex, section.c_str(), systemFolder);
    }
    writeValue(file, section, "X64", x64Variant ? "1" : "0");
    writeValue(file, section, "EDU", educationVersion ? "1" : "0");
}
