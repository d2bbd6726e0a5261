// The seam itself: injected faults reach the caller with the chosen Windows error, scripted
// message boxes are recorded and answered, program starts are recorded.
#include "platform/platform.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

// The fault is armed for one hit on "b.txt": the copy to c.txt does not match and succeeds, while
// the copy to B.TXT matches although its case differs, so subjects are compared without regard to
// case.
TEST(Faults, InjectedErrorReachesCallerOnlyForMatchingSubject) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "a.txt", "x");
    plat::injectFault("CopyFileA", ERROR_DISK_FULL, "b.txt", 1);

    EXPECT_TRUE(plat::CopyFileA((dir + "a.txt").c_str(), (dir + "c.txt").c_str(), FALSE));
    EXPECT_FALSE(plat::CopyFileA((dir + "a.txt").c_str(), (dir + "B.TXT").c_str(), FALSE));
    EXPECT_EQ(plat::GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    // The injected failure stops the copy before any file is made.
    EXPECT_FALSE(testenv::exists(dir + "b.txt"));
    // used up after one hit
    EXPECT_TRUE(plat::CopyFileA((dir + "a.txt").c_str(), (dir + "b.txt").c_str(), FALSE));
    EXPECT_EQ(plat::faultHits("CopyFileA"), 1);
}

// The subject is the full key path, with the root spelled out: the same subkey under
// HKEY_CURRENT_USER is created normally, and only the one below HKEY_LOCAL_MACHINE\Software is
// refused.
TEST(Faults, RegistryFaultMatchesFullKeyPath) {
    plat::injectFault("RegCreateKeyExA", ERROR_ACCESS_DENIED, "HKEY_LOCAL_MACHINE\\Software\\QuilnoTest");
    HKEY software = nullptr, key = nullptr;
    ASSERT_EQ(plat::RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software), 0);
    EXPECT_EQ(plat::keyPathOf(software), "HKEY_CURRENT_USER\\Software");
    EXPECT_EQ(plat::RegCreateKeyExA(software, "QuilnoTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &key, nullptr), 0);
    plat::RegCloseKey(key);
    // Removing the user key lets a later run create it afresh.
    plat::RegDeleteKeyA(software, "QuilnoTest");
    plat::RegCloseKey(software);

    HKEY machineSoftware = nullptr;
    ASSERT_EQ(plat::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &machineSoftware), 0);
    EXPECT_EQ(plat::RegCreateKeyExA(machineSoftware, "QuilnoTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    plat::RegCloseKey(machineSoftware);
    // Each key opened or created through the platform layer has been closed by now; a count above
    // 0 means a leaked handle.
    EXPECT_EQ(plat::openKeyCount(), 0);
}

TEST(MessageBoxScript, RecordsAndAnswersInOrder) {
    // Answers are used up in the order given; each call's owner, text, caption and style are kept
    // in the log.
    plat::scriptMessageBoxes({IDYES, IDCANCEL});
    HWND owner = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(plat::MessageBoxA(owner, "first", "cap", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(plat::MessageBoxA(nullptr, "second", "cap2", MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(plat::messageBoxLog().size(), 2u);
    EXPECT_EQ(plat::messageBoxLog()[0].owner, owner);
    EXPECT_EQ(plat::messageBoxLog()[0].text, "first");
    EXPECT_EQ(plat::messageBoxLog()[0].style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(plat::messageBoxLog()[1].caption, "cap2");
    EXPECT_EQ(plat::unexpectedMessageBoxes(), 0);
}

TEST(MessageBoxScript, BoxBeyondScriptIsCountedAndRefused) {
    plat::scriptMessageBoxes({});
    // With the script empty, the box gets IDNO and counts as unexpected.
    EXPECT_EQ(plat::MessageBoxA(nullptr, "?", "c", MB_YESNO), IDNO);
    EXPECT_EQ(plat::unexpectedMessageBoxes(), 1);
    plat::scriptMessageBoxes({});  // the test expected it: forget it again
}

TEST(Launches, RecordedProcessEndsAtOnceAndWaitIsNoted) {
    // A writable array, because CreateProcessA may change the command line it is given.
    char line[] = "C:\\x\\prog.exe /a";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(plat::CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, "C:\\x", &si, &pi));
    // The recorded process is never really started, so the wait returns WAIT_OBJECT_0 at once and
    // the log notes that it was awaited.
    EXPECT_EQ(plat::WaitForSingleObject(pi.hProcess, 1000), WAIT_OBJECT_0);
    plat::CloseHandle(pi.hProcess);
    plat::CloseHandle(pi.hThread);
    ASSERT_EQ(plat::launchLog().size(), 1u);
    EXPECT_EQ(plat::launchLog()[0].commandLine, "C:\\x\\prog.exe /a");
    EXPECT_EQ(plat::launchLog()[0].workingFolder, "C:\\x");
    EXPECT_EQ(plat::launchLog()[0].showState, SW_SHOWNORMAL);
    EXPECT_TRUE(plat::launchLog()[0].waited);
}

// A backslash before a quote gives a literal quote and keeps the quoted part open: "D:\My Pack\"
// x\"y becomes D:\My Pack" x"y, spaces included, as one argument.
TEST(CommandLine, SplitsByWindowsRules) {
    auto args = plat::CommandLineToArgvA("\"C:\\Pack Dir\\install.exe\" /silent \"D:\\My Pack\\\" x\\\"y");
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "C:\\Pack Dir\\install.exe");
    EXPECT_EQ(args[1], "/silent");
    EXPECT_EQ(args[2], "D:\\My Pack\" x\"y");
}

TEST(Faults, ShellLinkIsWrittenAndItsFaultLeavesNoFile) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "prog.exe", "MZ");
    EXPECT_EQ(plat::createShellLink(dir + "prog.exe", dir + "Prog.lnk", dir, dir + "prog.exe", 0),
              S_OK);
    std::string link = testenv::readFile(dir + "Prog.lnk");
    ASSERT_GE(link.size(), 76u);
    // The header is 76 bytes long, which is why the size is checked before reading it.
    EXPECT_EQ(link.substr(0, 4), std::string("\x4c\0\0\0", 4));  // header size of a shell link
    EXPECT_NE(link.find(dir + "prog.exe"), std::string::npos) << "target not stored";

    plat::injectFault("ShellLink", ERROR_ACCESS_DENIED, "Denied.lnk");
    // The injected Win32 error comes back wrapped as an HRESULT.
    EXPECT_EQ(plat::createShellLink(dir + "prog.exe", dir + "Denied.lnk", dir, dir + "prog.exe", 0),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(testenv::exists(dir + "Denied.lnk"));
}

TEST(Faults, ModuleFileNameCanBeReplacedForARun) {
    char buffer[MAX_PATH] = {};
    plat::setModuleFileName("C:\\pkg\\install_me.exe");
    // "C:\pkg\install_me.exe" is 7 plus 14 characters, so 21, without the NUL.
    EXPECT_EQ(plat::GetModuleFileNameA(nullptr, buffer, sizeof buffer), 21u);
    EXPECT_STREQ(buffer, "C:\\pkg\\install_me.exe");
    // An empty name restores the real module file name of the test program.
    plat::setModuleFileName("");
    plat::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    EXPECT_NE(std::string(buffer).find("platform_tests.exe"), std::string::npos) << buffer;
}

TEST(Faults, SkippedSleepsAreCountedNotWaited) {
    plat::skipSleeps(true);
    DWORD start = GetTickCount();
    // Skipped sleeps return at once but are still added up: 5000 + 500 gives 5500; the 2000 ms
    // bound leaves room for timer slack.
    plat::Sleep(5000);
    plat::Sleep(500);
    EXPECT_LT(GetTickCount() - start, 2000u);
    EXPECT_EQ(plat::sleptMilliseconds(), 5500u);
    // Switched off again so later tests sleep for real.
    plat::skipSleeps(false);
}
