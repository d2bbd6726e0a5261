// Exit codes of a run: the Windows Installer codes that deployment tools already understand,
// so that an unattended run can be trusted to say whether the installation is in place.
#pragma once

enum ExitCode {
    kExitDone = 0,              // installed or updated (files kept on purpose are no failure)
    kExitCancelled = 1602,      // the user cancelled (a page, the first confirmation, progress)
    kExitFailed = 1603,         // the copy stopped on an error, or package files stayed unwritten
    kExitNoInstallation = 1605, // an update package, but no installation to update
    kExitBadPackage = 1619,     // no Quilno folder, no or unreadable disks.txt
    kExitWindowsRefused = 1633, // this Windows version is refused
    kExitBadCommandLine = 1639, // contradicting switches, an overlong argument
};
