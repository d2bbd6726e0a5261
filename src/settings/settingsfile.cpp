/*
 * Builds the paths of the three settings files inside a folder, reads and writes single keys
 * through the profile functions, and derives the values written for language, mapped folders,
 * drives and storage. readSetting is the one read path here: readSettingNumber, readStorageFolder
 * and readLastVersion all go through it and keep its rule that a cut value reads as empty. The
 * value rules open no file; they only build strings for callers to hand to writeSetting.
 */
#include "settings/settingsfile.h"

#include "base/primitives.h"
#include "platform/platform.h"

#include <cctype>
#include <vector>

namespace settings {

namespace {

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Folder texts end in a backslash; one that does not still names the file inside it.
std::string fileIn(std::string_view folder, const char* name) {
    std::string path(folder);
    // An empty folder gets no backslash, so the result is the bare file name.
    if (!path.empty() && path.back() != '\\') path.push_back('\\');
    return path + name;
}

}  // namespace

std::string applicationFileIn(std::string_view folder) { return fileIn(folder, kApplicationFile); }
std::string languageFileIn(std::string_view folder) { return fileIn(folder, kLanguageFile); }
std::string userFileIn(std::string_view folder) { return fileIn(folder, kUserFile); }

bool writeSetting(const std::string& file, const char* section, const char* key,
                  std::string_view value) {
    std::string text = trimmedText(value);
    // Only the low bit of the profile function's status decides the result.
    return (plat::WritePrivateProfileStringA(section, key, text.c_str(), file.c_str()) & 1) != 0;
}

int readSetting(const std::string& file, const char* section, const char* key,
                const char* defaultText, size_t bufferSize, std::string& value) {
    value.clear();
    // A buffer of one character holds only the terminating NUL, so no value can fit.
    if (bufferSize < 2) return 0;
    // One character more than the caller's buffer tells a value that fills it exactly from
    // one that was cut.
    std::vector<char> buffer(bufferSize + 1, '\0');
    DWORD n = plat::GetPrivateProfileStringA(section, key, defaultText, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), file.c_str());
    // n counts the characters copied without the NUL; with bufferSize 32, a 31-character value
    // gives n = 31 and is kept, while a 32-character or longer one fills the enlarged buffer,
    // gives n = 32 and reads as not set.
    if (n >= bufferSize) return 0;
    value.assign(buffer.data(), n);
    value.resize(static_cast<size_t>(lengthBeforeNul(value)));
    return static_cast<int>(value.size());
}

int readSettingNumber(const std::string& file, const char* section, const char* key,
                      int defaultValue) {
    std::string text;
    // The empty default makes a missing key read 0 characters, so it gives defaultValue.
    if (readSetting(file, section, key, "", kNumberReadSize, text) == 0) return defaultValue;
    // The leading whole number, as the profile functions read it: "2310abc" and "2310 ;x" are
    // 2310. A decimal point after the digits makes it a version such as "12.30", which is
    // not read as 12.
    size_t i = 0;
    bool negative = false;
    // text is not empty here, because readSetting returned a length above 0; a lone "-" then
    // reaches no digit and gives the default.
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    long long number = 0;
    size_t firstDigit = i;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        number = number * 10 + (text[i] - '0');
        // The digits accumulate in 64 bits and stop once they pass 2147483647, so a value of
        // either sign is read only within plus or minus 2147483647.
        if (number > 2147483647LL) return defaultValue;
    }
    if (i == firstDigit) return defaultValue;
    if (i < text.size() && text[i] == '.') return defaultValue;
    return static_cast<int>(negative ? -number : number);
}

std::string languageValue(int languageCode) {
    switch (languageCode) {
        case 410:
        case 430:
        case 490:
            return "0";
        case 330:
        case 440:
            return fourDigits(static_cast<int16_t>(languageCode));
        default:
            return "0440";
    }
}

const char* mappedFolderKey(MappedFolder folder) {
    switch (folder) {
        case MappedFolder::texts: return kPathText;
        case MappedFolder::programs: return kPathProg;
        case MappedFolder::forms: return kPathForm;
    }
    return kPathText;
}

std::string mappedFolderValue(MappedFolder folder, std::string_view drive,
                              std::string_view homeName) {
    // Only the first two characters of drive are used, so "F:" and "F:\X" give the same value; for
    // programs, "F:" with homeName "QUILNO" gives "F:\QUILNO\PROG\".
    if (drive.size() < 2 || !isDriveLetter(drive[0]) || drive[1] != ':') return std::string();
    const char* tail = folder == MappedFolder::texts      ? "\\TEXTE\\"
                       : folder == MappedFolder::programs ? "\\PROG\\"
                                                          : "\\FORMS\\";
    std::string value = std::string(drive.substr(0, 2)) + "\\" + std::string(homeName) + tail;
    // The length is checked on the finished value, so the separators and the tail count against
    // kMaxPath.
    if (homeName.empty() || value.size() > static_cast<size_t>(kMaxPath)) return std::string();
    return value;
}

std::string drivesValue(std::string_view machineFolder) {
    if (machineFolder.size() < 2 || !isDriveLetter(machineFolder[0]) || machineFolder[1] != ':')
        return std::string();
    // "D:\Data" gives "D".
    return std::string(1, machineFolder[0]);
}

std::string storageValue(std::string_view commonFolder) { return withBackslash(commonFolder); }

bool readStorageFolder(std::string_view machineFolder, std::string& folder) {
    std::string value;
    if (readSetting(applicationFileIn(machineFolder), kPathSection, kStorage00, "",
                    kStorageReadSize, value) == 0)
        return false;
    // The application accepts forward slashes ("D:/Data/Quilno"); read as backslashes they
    // name the same folder.
    for (char& c : value)
        if (c == '/') c = '\\';
    // The slashes are already turned into backslashes, so "D:/Data" passes as an absolute folder.
    if (!isAbsoluteFolder(value)) return false;
    std::string candidate = withBackslash(value);
    // The appended backslash counts toward the limit.
    if (candidate.size() > static_cast<size_t>(kMaxPath)) return false;
    folder = candidate;
    return true;
}

int readLastVersion(std::string_view localFolder) {
    return readSettingNumber(userFileIn(localFolder), kShellSection, kLastVersion, 0);
}

}  // namespace settings
