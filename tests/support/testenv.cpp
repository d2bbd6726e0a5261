/*
 * Supplies file, folder, environment and message-box helpers for tests. Scratch folders are named
 * <drive>:\t\<suite>.<test>, plus the run's language when one is set, so parallel runs never share
 * files. Folder paths returned by scratch() end in a backslash, and treeBelow and buildTree expect
 * such roots. Failures to create or delete are ignored, except when writeFile cannot open its
 * file.
 */
#include "support/testenv.h"

#include "base/state.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testenv {

namespace {

std::string currentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test all scratch folders share the name "none".
    if (!info) return "none";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // The same test runs once per user-interface language, those runs side by side: each
    // needs a scratch folder of its own.
    const char* runLanguage = std::getenv("QUILNO_TEST_LANGUAGE");
    if (runLanguage && *runLanguage) name += std::string(".") + runLanguage;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?') c = '_';
    return name;
}

}  // namespace

void makeFolder(const std::string& path) {
    std::string p = path;
    // Starting at 3 skips "C:\". "D:\t\a" creates D:\t, then D:\t\a; existing folders just fail.
    // Paths shorter than three characters create nothing.
    for (size_t i = 3; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '\\') {
            std::string part = p.substr(0, i);
            if (!part.empty()) CreateDirectoryA(part.c_str(), nullptr);
        }
    }
}

void removeTree(const std::string& path) {
    std::string folder = path;
    // The trailing backslash is dropped so the joins below produce single separators.
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            std::string full = folder + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(full);
            } else {
                // Attributes such as read-only are cleared first, since they would block the
                // delete.
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(h, &data));
        FindClose(h);
    }
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(folder.c_str());
}

namespace {

void collectTree(const std::string& root, const std::string& relative,
                 std::set<std::string>& out) {
    WIN32_FIND_DATAA data;
    // `root` must end in a backslash. A folder is listed as "name\" before its contents: a root
    // holding a\b.txt yields "a\" and "a\b.txt".
    HANDLE h = FindFirstFileA((root + relative + "*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.insert(relative + name + "\\");
            collectTree(root, relative + name + "\\", out);
        } else {
            out.insert(relative + name);
        }
    } while (FindNextFileA(h, &data));
    FindClose(h);
}

}  // namespace

std::set<std::string> treeBelow(const std::string& root) {
    std::set<std::string> out;
    collectTree(root, "", out);
    return out;
}

void buildTree(const std::string& root, const std::vector<std::string>& entries) {
    for (const std::string& e : entries) {
        // An entry ending in a backslash is a folder; any other entry becomes a file whose content
        // is its own relative name.
        if (!e.empty() && e.back() == '\\')
            makeFolder(root + e.substr(0, e.size() - 1));
        else
            writeFile(root + e, e);
    }
}

std::string scratch(char drive) {
    std::string folder = std::string(1, drive) + ":\\t\\" + currentTestName();
    // Any earlier contents are wiped, so a second call in the same test empties the first call's
    // folder.
    removeTree(folder);
    makeFolder(folder);
    return folder + "\\";
}

void writeFile(const std::string& path, const std::string& content) {
    size_t slash = path.rfind('\\');
    // Parent folders are made first, so a file can be written deep in a new tree.
    if (slash != std::string::npos) makeFolder(path.substr(0, slash));
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // This fatal assertion returns from writeFile only; the calling test goes on.
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "cannot write " << path;
    DWORD written = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
}

std::string readFile(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A missing file reads as empty, the same as an empty file.
    if (h == INVALID_HANDLE_VALUE) return std::string();
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
    CloseHandle(h);
    return content;
}

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void setEnv(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }

std::string shownMessages() {
    std::ostringstream out;
    for (const plat::MessageBoxRecord& r : plat::messageBoxLog())
        out << "  [" << r.caption << "] " << r.text << " (style 0x" << std::hex << r.style
            << std::dec << ")\n";
    return out.str();
}

::testing::AssertionResult shownOnly(const std::string& text, const std::string& caption,
                                     UINT style) {
    const auto& shown = plat::messageBoxLog();
    // Succeeds only for exactly one message box, matching in text, caption and style, and shown
    // without an owner.
    if (shown.size() == 1 && shown[0].text == text && shown[0].caption == caption &&
        shown[0].style == style && shown[0].owner == nullptr)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected only [" << caption << "] " << text << " (style 0x" << std::hex << style
           << std::dec << "), shown:\n" << shownMessages();
}

std::string ansi(const std::string& utf8) {
    // Both counts include the terminating NUL, so an empty input gives "" after the resize below.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), n);
    int m = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, out.data(), m, nullptr, nullptr);
    // Removes the NUL that WideCharToMultiByte wrote into the string.
    out.resize(out.size() - 1);
    return out;
}

std::string language() {
    const char* value = std::getenv("QUILNO_TEST_LANGUAGE");
    // "en" is used when the variable is unset or empty.
    return value && *value ? value : "en";
}

}  // namespace testenv
