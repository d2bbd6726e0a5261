// Which Windows the installer runs on, whether installation may go on there, and the OpenMP
// runtime (vcomp140.dll) that the installed application needs.
//
// GetVersionExA alone is not to be trusted: without a compatibility manifest Windows 8.1, 10
// and 11 all report 6.2, and Windows 11 reports 10.0 even with one. The classification
// therefore corrects its answer with facts from the registry (read once per run and kept in
// the installation state): "CurrentVersion", "ProductName" and "CurrentBuildNumber" of
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion.
#pragma once

struct WindowsVersion {
    bool detected = false;  // GetVersionExA answered
    int major = 0;
    int minor = 0;
    bool platformNt = false;  // dwPlatformId 2; nothing depends on it
};

// GetVersionExA, corrected by the registry facts: 6.0-6.2 with CurrentVersion 6.3 or a
// "Windows 8.1" product name is 6.3; a "Windows 11" product name or a build from 22000 on is
// 11.0; otherwise a "Windows 10" product name or a build from 10000 to 21999 is 10.0. The
// corrections are applied also when GetVersionExA fails (from 0.0).
WindowsVersion classifyWindows();

enum class WizardStep { goOn, end };

// Run each time the welcome page is left with Next: refuses Windows older than 8 (message,
// end), warns on Windows 8 and 8.1 and tells when the version cannot be detected (message,
// go on). Messages have the window title as caption and no owner.
WizardStep checkWindowsAfterWelcome();

// Run after the licence page: classifies again and keeps the version in osMajor/osMinor.
// When GetVersionExA fails this time the run ends, with a message.
WizardStep checkWindowsAfterLicence();

// Among the finishing actions: installs the runtime library from the installed Hilfen folder
// when Windows lacks it (the x64 redistributable for a 64-bit package, the x86 one for a
// 32-bit package and also for a photo-tool update), and waits for each installer to end. A
// runtime installer that cannot be started is not reported.
void installRuntimeLibrary();
