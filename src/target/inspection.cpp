/*
 * Works out the version code of the installation that installState's system, common and local
 * folders describe. A system folder holding none of the three program markers gives -1. Otherwise
 * the last version recorded in the local settings wins whenever it is at least 1, and is raised to
 * 2300 when the dialog settings file exists. Without a recorded version, marker files are tested
 * from the newest generation down: first the image library with a second marker, then library and
 * icons, icons alone, the news help file, and finally the data-folder checks of dataGeneration.
 */
#include "target/inspection.h"

#include "base/primitives.h"
#include "base/state.h"
#include "settings/settingsfile.h"

#include <string>

namespace {

constexpr int kNoInstallation = -1;
constexpr int kDialogGeneration = 2300;

// Marker files, relative to their folder.
constexpr const char kEditorProgram[] = "quilnoed.exe";
constexpr const char kMainProgram[] = "quilno.exe";
constexpr const char kIcons[] = "qlnoico.dll";
constexpr const char kIcons64[] = "qlnoico64.dll";
constexpr const char kLibrary[] = "quilib.dll";
constexpr const char kImageLibrary[] = "freeimage.dll";
constexpr const char kNewsHelp[] = "news7.hlp";
constexpr const char kHelpSettings[] = "Quilnohelp.ini";
constexpr const char kShoeLibrary[] = "Shoelib.dll";
constexpr const char kQuickProgram[] = "Prog\\QuiPrg_GK_QQ_c001_04.cpr";
constexpr const char kVkProgram[] = "prog\\QuiPrg_GK_VK_c001_00.cpr";
constexpr const char kPickPicture[] = "Prog\\_Pick\\Pick_Sti_FA20.bmp";
constexpr const char kObProgram[] = "prog\\QuiPrg_GK_OB_c001_07.cpr";
constexpr const char kSyProgram[] = "prog\\QuiPrg_GK_SY_c010_00.cpr";
constexpr const char kDialogSettings[] = "dialog.ini";
constexpr const char kSizesE[] = "damen_e\\quilno_s.kon";
constexpr const char kSizes2[] = "damen_2\\quilno_s.kon";

// Joins folder and name directly, so it relies on the folder ending in a backslash, as the layout
// code stores the state's folders.
bool has(const std::string& folder, const char* name) { return pathExists(folder + name); }

// Data generations before the program files carried recognisable libraries.
int dataGeneration(const std::string& common, const std::string& local) {
    bool e = has(common, kSizesE);
    bool d2 = has(common, kSizes2);
    bool s = has(local, settings::kUserFile);
    // The damen_2 sizes file is tested before the damen_e one, and the user settings file picks
    // between the two codes: damen_2 with settings gives 0, without gives 4; damen_e alone gives
    // 18 or 15. Neither file gives 0.
    if (d2) return s ? 0 : 4;
    if (e) return s ? 18 : 15;
    return 0;
}

}  // namespace

int inspectInstallation() {
    const InstallState& st = installState;
    const std::string& system = st.systemFolder;
    const std::string& common = st.commonFolder;
    const std::string& local = st.localFolder;
    // An empty system folder answers -1 without touching the disk.
    if (system.empty()) return kNoInstallation;

    if (!has(system, kEditorProgram) && !has(system, kMainProgram) &&
        !has(system, settings::kApplicationFile))
        return kNoInstallation;

    bool dlg = has(system, kDialogSettings);
    int recorded = settings::readLastVersion(local);
    // For example, a recorded 1230 with dialog.ini present returns 2300; a recorded 2310 stays
    // 2310.
    if (recorded >= 1) return dlg && recorded < kDialogGeneration ? kDialogGeneration : recorded;

    bool ico = has(system, kIcons) || has(system, kIcons64);
    bool lib = has(system, kLibrary);
    bool fi = has(system, kImageLibrary);
    bool help = has(system, kHelpSettings);
    bool fa20 = has(common, kPickPicture);
    bool ob07 = has(common, kObProgram);
    bool sy10 = has(common, kSyProgram);

    // The image library alone is not enough; at least one later marker must accompany it, and the
    // checks below then run from the newest marker to the oldest.
    bool newer = fi && (ico || lib || fa20 || help || ob07 || sy10 || dlg);
    if (newer) {
        if (dlg) return 2300;
        if (sy10) return 1230;
        if (ob07) return 1200;
        if (fa20) return 1140;
        if (help) {
            // The shoe library and the quick program only tell 11.3 from 11.0.
            if (has(system, kShoeLibrary) || has(common, kQuickProgram)) return 1130;
            return 1100;
        }
        return 1000;
    }

    // Library plus icons counts as 9.00, or 9.01 when the common folder also holds the VK program.
    if (lib && ico) return has(common, kVkProgram) ? 901 : 900;
    if (ico) return 800;
    if (has(system, kNewsHelp)) return 700;
    return dataGeneration(common, local);
}
