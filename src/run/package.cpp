#include "run/package.h"

#include "base/exitcodes.h"
#include "base/installlog.h"
#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "base/textfile.h"
#include "platform/platform.h"
#include "run/errorpage.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t kLineLength = 1024;
constexpr const char* kDefaultVersion = "23.0 ";

void applyOption(std::string line) {
    int length = trimmedLength(line);
    if (length == 0) return;
    line.resize(static_cast<size_t>(length));
    KleGro(line);
    // Only the beginning counts: "QUILNOFA-xyz" is QUILNOFA and "X640" is X64.
    if (line.compare(0, 8, "QUILNOFA") == 0)
        installState.runFaProgram = true;
    else if (line.compare(0, 3, "X64") == 0)
        installState.x64Variant = true;
    else if (line.compare(0, 3, "X86") == 0)
        installState.x64Variant = false;
}

// The version text becomes part of the shortcuts' file names ("Quilno 24.1.lnk"): a NUL
// would cut such a name short (a file "Quilno " without ".lnk", written over whatever has
// that name), a colon would make it a stream of another file, a backslash a folder. A disks.txt
// saved as UTF-16 gives such a text.
bool fitsInFileNames(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 32 ||
            std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            return false;
    return true;
}

}  // namespace

bool readVersionNumber(std::string_view text, float* number) {
    // Blanks inside a numeric field do not count; what is left must be a plain decimal
    // number, optionally with sign and exponent.
    std::string digits;
    for (char c : text.substr(0, 5))
        if (c != ' ') digits.push_back(c);
    size_t i = 0;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) ++i;
    size_t mantissaDigits = 0;
    while (i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i]))) ++i, ++mantissaDigits;
    if (i < digits.size() && digits[i] == '.') {
        ++i;
        while (i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i]))) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return false;
    if (i < digits.size() && (digits[i] == 'E' || digits[i] == 'e' || digits[i] == 'D' || digits[i] == 'd')) {
        digits[i] = 'E';
        ++i;
        if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i]))) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (i != digits.size()) return false;
    // The version code is the version times 100 as an integer; an exponent can name a
    // version beyond it (or beyond a float), which no code stands for.
    float value = std::strtof(digits.c_str(), nullptr);
    if (!std::isfinite(value) || std::fabs(static_cast<double>(value)) * 100.0 > INT_MAX)
        return false;
    *number = value;
    return true;
}

bool readPackageDescription() {
    InstallState& s = installState;
    TextReader reader;
    if (!openTextReader(reader, s.packageFolder + "\\disks.txt")) {
        s.exitCode = kExitBadPackage;
        writeLogLine("DISKS.TXT not found: ", s.packageFolder + "\\disks.txt");
        messageBox(nullptr, "DISKS.TXT not found", "Error", MB_ICONERROR);
        showErrorPage(nullptr, kPackageError);
        return false;
    }

    std::string line;
    // Line 1 once held the number of package media; packages are single-medium now.
    readTextLine(reader, line, kLineLength);
    s.diskCount = 1;

    if (readTextLine(reader, line, kLineLength)) {
        line.resize(5, ' ');
        s.versionText = line.substr(0, 5);
        if (s.versionText[0] == ' ' || !fitsInFileNames(s.versionText))
            s.versionText = kDefaultVersion;
    } else {
        s.versionText = kDefaultVersion;
    }

    while (readTextLine(reader, line, kLineLength)) applyOption(line);
    closeTextReader(reader);

    float number = 0;
    s.versionNumber = readVersionNumber(s.versionText, &number) ? number : 23.0f;
    if (s.versionText[4] == '0') s.versionText[4] = ' ';

    std::string upper = s.packageFolder;
    KleGro(upper);
    s.sourcePattern = s.packageFolder + "\\Quilno\\*.*";
    s.sourcePatternUpper = upper + "\\QUILNO\\*.*";
    return true;
}
