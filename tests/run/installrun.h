// Whole installations in-process: the real entry function on the sample packages that
// tools/make-package.py writes into the test prefix before these tests run (C:\e2epkg, and
// C:\e2epkg-fa with the FA program), on a machine of the test's own (machine.h) whose shell
// folders (start menu and desktop, of all users and of the user) lie in the scratch folder
// too. What an installation left is read back past the installer: files, profile files, the
// registry (regread.h) and shortcuts through the shell's own link object (linkread.h).
#pragma once

#include "base/installlog.h"
#include "base/state.h"
#include "machine.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/entry.h"
#include "support/fixtures.h"
#include "support/linkread.h"
#include "support/packages.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace installrun {

// The packages (with the stub program as every program of the package).
inline const std::string kPackage = "C:\\e2epkg";
inline const std::string kFaPackage = "C:\\e2epkg-fa";

struct Machine : machine::Folders, testenv::ShellFolders {};

// The scratch machine of machine.h, with the four shell folders in the scratch folder.
inline Machine useInstallMachine() {
    Machine m;
    static_cast<machine::Folders&>(m) = machine::useScratchMachine();
    static_cast<testenv::ShellFolders&>(m) = testenv::useScratchShellFolders(m.root + "shell\\");
    plat::skipSleeps(true);
    return m;
}

// The tests share one registry: an installation is recorded under the first free number of
// its (scratch) register, and its uninstall key is named after that number. Taking the
// numbers below `number` with installations that the installer never lists (modern ones
// outside both program-files folders) gives each test a key of its own.
inline void takeRegisterNumbersBelow(const Machine& m, int number) {
    InstallState saved = installState;
    for (int i = 1; i < number; ++i) {
        std::string folder = m.root + "taken\\" + std::to_string(i) + "\\";
        testenv::writeFile(folder + "Quilno.exe", "program");
        installState.systemFolder = installState.commonFolder = installState.machineFolder =
            installState.localFolder = folder;
        installState.homeName = "Taken" + std::to_string(i);
        recordInstallation(true, true, false);
    }
    installState = saved;
}

// A copy of a package into the test's scratch folder, for a test that changes it.
inline std::string copyOfPackage(const Machine& m, const std::string& package,
                                 const std::string& name = "pack") {
    std::string copy = m.root + name;
    std::string from = package + "\\";
    for (const std::string& entry : testenv::treeBelow(from)) {
        if (entry.back() == '\\')
            testenv::makeFolder(copy + "\\" + entry);
        else
            CopyFileA((from + entry).c_str(), (copy + "\\" + entry).c_str(), FALSE);
    }
    return copy;
}

inline int run(const std::string& package, const std::string& switches,
               const std::string& programName = "install.exe") {
    return testenv::runInstallerWith("\"" + package + "\" " + switches,
                                     package + "\\" + programName);
}

// A test that installs on a machine of its own, under a register number of its own, so that its
// uninstall key is its own too; the key is removed again at the end. The pages a silent run
// opens confirm themselves.
class NumberedInstallation : public ::testing::Test {
protected:
    void prepare(int number) {
        m_ = useInstallMachine();
        number_ = number;
        takeRegisterNumbersBelow(m_, number);
        for (int page : {IDD_WELCOME, IDD_DESTINATION, IDD_PROGRESS}) driver_.on(page, [](HWND) {});
    }
    void TearDown() override {
        closeInstallLog(true);
        // The uninstall key is this test's alone; leave the shared registry as it was.
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteKeyA(root, key().c_str());
    }
    std::string key() const {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04d", number_);
        return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quilno" +
               std::string(digits);
    }
    std::string system() const { return m_.programFiles64 + "\\Quilno\\"; }

    Machine m_;
    int number_ = 1;
    testenv::PageDriver driver_;
};

// ---- Reading back ---------------------------------------------------------------------------

inline std::string profileText(const std::string& file, const char* section, const char* key) {
    char buffer[1024] = {};
    GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof buffer, file.c_str());
    return buffer;
}

inline bool sameBytes(const std::string& a, const std::string& b) {
    return testenv::exists(a) && testenv::exists(b) && testenv::readFile(a) == testenv::readFile(b);
}

// The shortcut files of a folder, name -> target as the shell reads it ("?" for a file the
// shell cannot load).
inline std::vector<std::pair<std::string, std::string>> linksIn(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> links;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*.lnk").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return links;
    do {
        testenv::ShellLinkFields f = testenv::loadShellLink(folder + "\\" + data.cFileName);
        links.emplace_back(data.cFileName, f.loaded ? f.target : "?");
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return links;
}

inline std::string linkTarget(const std::string& link) {
    testenv::ShellLinkFields f = testenv::loadShellLink(link);
    return f.loaded ? f.target : "<not loaded>";
}

// The lines of a text file (CR LF or LF ends).
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

inline bool hasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : linesOf(text))
        if (l == line) return true;
    return false;
}

}  // namespace installrun
