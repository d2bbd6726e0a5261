// A seeded mutation loop for the index of the installations register as the installer reads
// it: a 32-bit program under Wine (built and run by scripts/fuzz-register.sh).
//   register_mutate <scratch folder> <iterations> <seed>
// Writes registers of random lines (index and other sections, keys with blanks, tabs, leading
// zeros and letters, values quoted, empty, with comments or near the 260-character limit,
// doubled keys and sections, LF, CR LF and lone CR line ends) and checks that the register
// finds every entry as the Windows profile functions give the index: findInstallation must
// name the lowest number whose value is that folder, so that blanking or an uninstall entry
// never reaches another installation's number.
#include "target/register.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kNumbers = 12;

std::mt19937 rng;

int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

template <size_t N>
const char* oneOf(const char* const (&items)[N]) {
    return items[pick(static_cast<int>(N))];
}

std::string number(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%04d", n);
    return text;
}

std::string key() {
    std::string k = number(1 + pick(kNumbers));
    switch (pick(8)) {
        case 0: return " " + k;
        case 1: return k + " ";
        case 2: return k + "\t";
        case 3: return "0" + k;
        case 4: return k.substr(1);
        case 5: return std::string(1, 'a' + pick(3)) + k.substr(1);
        default: return k;
    }
}

std::string value() {
    static const char* const kFolders[] = {"C:\\A\\", "C:\\A", "c:\\a\\", "C:\\B\\", "D:\\A\\",
                                           "C:\\A\\B\\", "\\\\srv\\s\\Q\\", "C:\\", ""};
    std::string v = oneOf(kFolders);
    switch (pick(12)) {
        case 0: return "\"" + v + "\"";
        case 1: return "'" + v + "'";
        case 2: return " " + v + " ";
        case 3: return v + "\t";
        case 4: return v + " ;note";
        case 5: return v + "=x";
        case 6: return "\"" + v;
        case 7: return "C:\\" + std::string(static_cast<size_t>(255 + pick(8)), 'p') + "\\";
        default: return v;
    }
}

std::string line() {
    static const char* const kSections[] = {"[INSTALLATIONS]", "[installations]",
                                            " [INSTALLATIONS] ", "[INSTALLATIONS",
                                            "[0001]", "[OTHER]", "[INSTALLATIONS]x"};
    static const char* const kOther[] = {"", " ", ";0001=C:\\X\\", "#0002=C:\\Y\\", "0003",
                                         "=C:\\Z\\", "NAMSYS=C:\\A\\"};
    switch (pick(10)) {
        case 0: return oneOf(kSections);
        case 1: return oneOf(kOther);
        default: return key() + (pick(6) == 0 ? " = " : "=") + value();
    }
}

std::string lineEnd() {
    switch (pick(8)) {
        case 0: return "\n";
        case 1: return "\r";
        default: return "\r\n";
    }
}

std::string registerText() {
    std::string text = pick(4) == 0 ? std::string() : "[INSTALLATIONS]" + lineEnd();
    int lines = 1 + pick(20);
    for (int i = 0; i < lines; ++i) text += line() + lineEnd();
    return text;
}

bool sameFolder(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.c_str(),
                          static_cast<int>(a.size()), b.c_str(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

std::string withoutBackslash(std::string folder) {
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

void show(const std::string& text) {
    for (char c : text) {
        if (c == '\r') std::fputs("\\r", stderr);
        else if (c == '\n') std::fputs("\\n\n", stderr);
        else if (c == '\t') std::fputs("\\t", stderr);
        else std::fputc(c, stderr);
    }
    std::fputc('\n', stderr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: register_mutate <scratch folder> <iterations> <seed>\n");
        return 2;
    }
    const std::string scratch = argv[1];
    const long iterations = std::atol(argv[2]);
    rng.seed(static_cast<unsigned>(std::atol(argv[3])));
    CreateDirectoryA(scratch.c_str(), nullptr);
    SetEnvironmentVariableA("ProgramData", (scratch + "\\nodata").c_str());

    for (long i = 0; i < iterations; ++i) {
        // A folder of its own for every register: no profile cache can answer for another.
        const std::string folder = scratch + "\\p" + std::to_string(i);
        CreateDirectoryA(folder.c_str(), nullptr);
        SetEnvironmentVariableA("PUBLIC", folder.c_str());
        const std::string file = folder + "\\quilnoinstall.ini";
        const std::string text = registerText();
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(h);

        // The index as the profile functions give it, number by number.
        std::vector<std::string> index(kNumbers + 1);
        for (int n = 1; n <= kNumbers; ++n) {
            char buffer[261] = {};
            DWORD got = GetPrivateProfileStringA("INSTALLATIONS", number(n).c_str(), "", buffer,
                                                 sizeof buffer, file.c_str());
            index[static_cast<size_t>(n)] = std::string(buffer, got);
        }
        for (int n = 1; n <= kNumbers; ++n) {
            std::string wanted = withoutBackslash(index[static_cast<size_t>(n)]);
            if (wanted.empty()) continue;
            int expected = -1;
            for (int k = 1; k <= kNumbers && expected < 0; ++k)
                if (sameFolder(withoutBackslash(index[static_cast<size_t>(k)]), wanted))
                    expected = k;
            int found = findInstallation(wanted + "\\", static_cast<int>(wanted.size()));
            if (found != expected) {
                std::fprintf(stderr,
                             "register_mutate: iteration %ld: folder \"%s\" found as %d, the "
                             "profile functions give %d; the register:\n",
                             i, wanted.c_str(), found, expected);
                show(text);
                return 1;
            }
        }
        DeleteFileA(file.c_str());
        RemoveDirectoryA(folder.c_str());
    }
    std::printf("register_mutate: %ld registers checked\n", iterations);
    return 0;
}
