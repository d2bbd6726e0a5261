// A machine of the test's own for the pages and the wizard: the register, the program-files,
// public, user and temporary folders in the test's scratch folder, and drives that no other
// test looks at, so that tests running at the same time cannot see each other's
// installations.
//
// Classic installations live on A:\quilno\ (the test prefix has A: as a removable drive,
// which every search skips); a test that wants one answers A: as a fixed drive. E: (a CD-ROM
// drive in the prefix, never written) answered as fixed is a drive without an installation.
#pragma once

#include "base/state.h"
#include "platform/platform.h"
#include "support/testenv.h"
#include "target/register.h"

#include <string>

namespace machine {

struct Folders {
    std::string root, programFiles64, programFiles32, publicFolder, userFolder, temp;
};

inline Folders useScratchMachine() {
    Folders f;
    f.root = testenv::scratch();
    f.programFiles64 = f.root + "pf64";
    f.programFiles32 = f.root + "pf32";
    f.publicFolder = f.root + "public";
    f.userFolder = f.root + "appdata";
    f.temp = f.root + "temp";
    for (const std::string* folder :
         {&f.programFiles64, &f.programFiles32, &f.publicFolder, &f.userFolder, &f.temp})
        testenv::makeFolder(*folder);
    testenv::makeFolder(f.root + "programdata");
    testenv::setEnv("ProgramW6432", f.programFiles64.c_str());
    testenv::setEnv("ProgramFiles(x86)", f.programFiles32.c_str());
    testenv::setEnv("PUBLIC", f.publicFolder.c_str());
    testenv::setEnv("APPDATA", f.userFolder.c_str());
    testenv::setEnv("ProgramData", (f.root + "programdata").c_str());
    testenv::setEnv("TMP", f.temp.c_str());
    plat::setDriveAnswer({{'E', DRIVE_FIXED}});
    return f;
}

// The classic installation on A: (left in place: other tests of this kind may use it at the
// same time, and nothing else looks there).
// The installation is of version 23.0, so that an update package of 23.0 fits it.
inline void makeClassicInstallation() {
    if (!testenv::exists("A:\\quilno\\Quilno.exe"))
        testenv::writeFile("A:\\quilno\\Quilno.exe", "program");
    if (!testenv::exists("A:\\quilno\\settings.ini"))
        testenv::writeFile("A:\\quilno\\settings.ini", "[SHELL]\r\nLASTVERSION=2300\r\n");
}

// Drives as a test wants them: A: (with its classic installation) as the given type, and the
// empty E: as a fixed drive.
inline void answerClassicDrive(UINT typeOfA) {
    makeClassicInstallation();
    plat::setDriveAnswer({{'A', typeOfA}, {'E', DRIVE_FIXED}});
}

// A registered installation of version 23.0 in the scratch register: modern below the
// 64-bit program-files folder, or classic in a folder of the scratch.
inline std::string registerInstallation(const Folders& f, bool modern,
                                        const std::string& home = "Quilno") {
    std::string folder =
        (modern ? f.programFiles64 + "\\" : f.root + "classic\\") + home + "\\";
    testenv::writeFile(folder + "Quilno.exe", "program");
    // Version 23.0, where the inspection looks for it: the per-user folder of the home name.
    std::string local = modern ? f.userFolder + "\\" + home + "\\" : folder;
    testenv::writeFile(local + "settings.ini", "[SHELL]\r\nLASTVERSION=2300\r\n");
    InstallState saved = installState;
    installState.systemFolder = folder;
    installState.commonFolder = installState.machineFolder = installState.localFolder = folder;
    installState.homeName = home;
    recordInstallation(modern, true, false);
    installState = saved;
    return folder;
}

}  // namespace machine
