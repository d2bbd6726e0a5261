/*
 * Classifies the running Windows from GetVersionExA, corrected by three registry facts that
 * readVersionFacts reads once and keeps in installState, so every later classification in the run
 * uses the same facts. The two wizard checks turn the classification into a go-on or end step.
 * Their messages use a text from the installation state, or a built-in text when that is empty.
 * installRuntimeLibrary probes the Windows folder for vcomp140.dll and runs the matching
 * redistributable from the installed hilfen folder, waiting for it to end.
 */
#include "run/wincheck.h"

#include "base/installlog.h"
#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "integration/launcher.h"
#include "integration/registry.h"
#include "platform/platform.h"
#include "run/pages.h"

#include <cctype>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kVersionKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr DWORD kFactSize = 256;  // characters of a registry fact

// Built-in texts for a template whose hidden text is empty.
constexpr const char* kTooOldText =
    "Your windows version is not compatible with QUILNO. You need at least MS Windows 10.";
constexpr const char* kLimitedText = "QUILNO may have limited functionality on your Windows.";
constexpr const char* kUndetectedText =
    "The version of your operating system could not be detected correctly.";

constexpr const char* kRuntimeArguments = "/install /passive /norestart";

// A text value of the version key; false when it cannot be read.
bool readFact(std::string_view name, std::string& value) {
    // One byte more than kFactSize and zeroed, so a value filling all 256 characters still ends in
    // a NUL; the clamp below keeps the view inside the buffer even when a larger size is reported.
    char buffer[kFactSize + 1] = {};
    DWORD bytes = 0;
    if (!GetRegKeyValue(kVersionKey, name, buffer, bytes, static_cast<int>(kVersionKey.size()),
                        static_cast<int>(name.size()), kFactSize))
        return false;
    if (bytes > kFactSize) bytes = kFactSize;
    // Cuts the text at its first NUL, so a terminator counted among the bytes is not kept in the
    // value.
    value = std::string(beforeNul(std::string_view(buffer, bytes)));
    return true;
}

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A decimal number such as "6.3" times 10, rounded to the nearest integer (63); false when
// the text does not begin with a number.
bool tenfoldVersion(const std::string& text, int& result) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    long long whole = 0;
    int digits = 0;
    // digits counts the whole-number digits and the first fraction digit only. A leading "."
    // followed by a digit is still a number (".5" gives 5), while a lone "." gives false.
    for (; i < text.size() && isDigit(text[i]); ++i, ++digits) {
        if (whole > 100000000) return false;  // no version
        whole = whole * 10 + (text[i] - '0');
    }
    int tenths = 0, hundredths = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (i < text.size() && isDigit(text[i])) {
            tenths = text[i++] - '0';
            ++digits;
            if (i < text.size() && isDigit(text[i])) hundredths = text[i] - '0';
        }
    }
    if (digits == 0) return false;
    // The second fraction digit only rounds and any later digits are ignored: "6.25" gives 62 + 1
    // = 63, and "10.05" gives 100 + 0 + 1 = 101.
    result = static_cast<int>(whole * 10 + tenths + (hundredths >= 5 ? 1 : 0));
    return true;
}

// The leading whole number of a text ("22631" -> 22631); 0 when there is none.
int leadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    long long number = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        number = number * 10 + (text[i] - '0');
        // A number beyond the int range gives 0, which the build tests in classifyWindows treat
        // like a missing build.
        if (number > 2147483647LL) return 0;
    }
    return static_cast<int>(number);
}

// The product name as ten times its version: 81, 100 or 110, and 0 for any other name. "Windows
// 8.1" is tested first, then "Windows 10", then "Windows 11".
int productClass(const std::string& name) {
    if (name.find("Windows 8.1") != std::string::npos) return 81;
    if (name.find("Windows 10") != std::string::npos) return 100;
    if (name.find("Windows 11") != std::string::npos) return 110;
    return 0;
}

void readVersionFacts() {
    InstallState& s = installState;
    // A fact that cannot be read or parsed leaves its field as it was. Facts are never read again
    // in the run, even when every read failed.
    if (s.osFactsRead) return;
    std::string text;
    if (readFact("CurrentVersion", text)) tenfoldVersion(text, s.osCurrentVersion);
    if (readFact("ProductName", text) && !text.empty()) s.osProductClass = productClass(text);
    if (readFact("CurrentBuildNumber", text)) s.osBuild = leadingNumber(text);
    s.osFactsRead = true;
}

const char* textOr(const std::string& text, const char* builtIn) {
    return text.empty() ? builtIn : text.c_str();
}

void showVersionMessage(const char* text, UINT icon) {
    messageBox(nullptr, text, installState.windowTitle, icon);
}

bool fileExists(const std::string& path) {
    DWORD attributes = plat::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void runRedistributable(const char* fileName) {
    // The system folder is joined without a separator, so it must already end in a backslash.
    std::string program = installState.systemFolder + "hilfen\\" + fileName;
    runProgramAndWait(programCommand(program, kRuntimeArguments));
}

}  // namespace

WindowsVersion classifyWindows() {
    WindowsVersion v;
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;  // 148
    v.detected = plat::GetVersionExA(&info) != FALSE;
    if (v.detected) {
        v.major = static_cast<int>(info.dwMajorVersion);
        v.minor = static_cast<int>(info.dwMinorVersion);
        v.platformNt = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }

    readVersionFacts();
    const InstallState& s = installState;
    if (v.major == 6 && v.minor <= 2 && (s.osCurrentVersion == 63 || s.osProductClass == 81))
        v.minor = 3;
    // The build test comes before the Windows 10 test. Build 22631 with a "Windows 10" product
    // name therefore gives 11.0.
    if (s.osProductClass >= 110 || s.osBuild >= 22000) {
        v.major = 11;
        v.minor = 0;
    } else if (s.osProductClass >= 100 || (s.osBuild >= 10000 && s.osBuild < 22000)) {
        v.major = 10;
        v.minor = 0;
    }
    return v;
}

WizardStep checkWindowsAfterWelcome() {
    const InstallState& s = installState;
    WindowsVersion v = classifyWindows();
    // An undetected version only warns here. The second check after the licence page ends the run
    // instead.
    if (!v.detected) {
        showVersionMessage(textOr(s.msgVersionUndetected, kUndetectedText), MB_ICONEXCLAMATION);
        return WizardStep::goOn;
    }
    if (v.major < 6 || (v.major == 6 && v.minor <= 1)) {
        showVersionMessage(textOr(s.msgWindowsTooOld, kTooOldText), MB_ICONERROR);
        return WizardStep::end;
    }
    // After the corrections, only 6.2 and 6.3 reach this warning. The built-in text joins the
    // too-old sentence with the limited-functionality sentence.
    if (v.major == 6 && v.minor <= 3) {
        std::string limited = s.msgWindowsLimited.empty()
                                  ? std::string(kTooOldText) + " " + kLimitedText
                                  : s.msgWindowsLimited;
        showVersionMessage(limited.c_str(), MB_ICONEXCLAMATION);
    }
    return WizardStep::goOn;
}

WizardStep checkWindowsAfterLicence() {
    WindowsVersion v = classifyWindows();
    // Stored even when detection failed; the corrections may still have set a version from 0.0.
    installState.osMajor = v.major;
    installState.osMinor = v.minor;
    if (v.detected) return WizardStep::goOn;
    showVersionMessage(textOr(installState.msgVersionUndetected, kUndetectedText), MB_ICONERROR);
    return WizardStep::end;
}

void installRuntimeLibrary() {
    const InstallState& s = installState;
    char buffer[limits::workBuffer + 1] = {};
    // GetWindowsDirectoryA returns 0 on failure and the required size when the buffer is too
    // small, so both cases give an empty folder below.
    UINT n = plat::GetWindowsDirectoryA(buffer, static_cast<UINT>(limits::workBuffer));
    // Without the Windows folder the probes find nothing and the redistributables run: they
    // check for themselves whether the runtime is there.
    std::string windows = n < limits::workBuffer ? std::string(buffer, n) : std::string();

    bool x86Present = false;
    if (s.x64Variant) {
        // Sysnative is the WOW64 alias through which a 32-bit process reaches the 64-bit System32.
        if (!fileExists(windows + "\\Sysnative\\vcomp140.dll"))
            runRedistributable("vc_redist(14ff).x64.exe");
    } else {
        // Kept so that the photo-tool test below skips a 32-bit package whose x86 runtime was
        // already found.
        x86Present = fileExists(windows + "\\System32\\vcomp140.dll");
        if (!x86Present) runRedistributable("vc_redist(14ff).x86.exe");
    }
    // The photo tool is a 32-bit program: it needs the x86 runtime on every Windows.
    if (s.photoUpdatePackage && (s.x64Variant || !x86Present) &&
        !fileExists(windows + "\\System32\\vcomp140.dll"))
        runRedistributable("vc_redist(14ff).x86.exe");
}
