// Test support: every test starts with the installer's start values, a message-box script
// (so that no box can block the run), recorded program starts and a scratch folder of its
// own.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace testenv {

// A fresh, empty folder for the running test, with a trailing backslash
// (C:\t\<suite>.<test>\ or, for another drive, <drive>:\t\<suite>.<test>\).
std::string scratch(char drive = 'C');

// Writes a file (creating its folders); the content is written byte for byte.
void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
void makeFolder(const std::string& path);
void removeTree(const std::string& path);

// Every file and folder below `root` (a folder path ending in a backslash), relative to it;
// folders end in a backslash.
std::set<std::string> treeBelow(const std::string& root);
// Creates the entries below `root`: names ending in a backslash are folders, the others
// files whose content is their own name.
void buildTree(const std::string& root, const std::vector<std::string>& entries);

// Sets or removes (value nullptr) an environment variable of the test process.
void setEnv(const char* name, const char* value);

// The messages shown so far, as "caption|text" lines, for readable failure output.
std::string shownMessages();

// Exactly one message box was shown, without owner, with this text, caption and style.
::testing::AssertionResult shownOnly(const std::string& text, const std::string& caption,
                                     UINT style);

// Converts UTF-8 to the ANSI code page of the process, to compare with texts read through
// the ANSI functions.
std::string ansi(const std::string& utf8);

// The two-letter language the test process runs in (QUILNO_TEST_LANGUAGE, default "en").
std::string language();

}  // namespace testenv
