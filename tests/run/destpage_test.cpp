// The destination page through its real template, on the drives of the test prefix (A:
// removable, C: and D: fixed, E: CD-ROM, N: network): what it offers in classic and modern
// mode, new installation and update; the target and the inspection on every change; the
// checks of Next (usable name, version fit, write test); the network button, Help, silent
// self-confirmation and the page's font. Program-files, public and user folders point into
// the test's scratch folder, so the register and the targets are the test's own.
#include "base/installlog.h"
#include "base/state.h"
#include "integration/launcher.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/destpage.h"
#include "run/entry.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include "base/installlog.h"
#include "target/register.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testenv::PageDriver;

namespace {

const char kTitle[] = "Installation QUILNO CAD 23.0";
const char kLabelC[] = "  [ C: ] ";
const char kLabelD[] = "  [ D: ] ";
const char kLabelN[] = "  [ N: ] ";

// Reads every entry of the target combo box in list order, one 512-byte buffer per entry, so a
// test can compare the whole list with an expected vector in one step.
std::vector<std::string> entries(HWND page) {
    std::vector<std::string> out;
    int count = static_cast<int>(SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char buffer[512] = {};
        SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_GETLBTEXT, i,
                            reinterpret_cast<LPARAM>(buffer));
        out.push_back(buffer);
    }
    return out;
}

// Takes the current selection's index and looks its text up in the full entry list; with no
// selection (CB_ERR) it returns an empty string, so an empty list yields "" rather than an
// out-of-range exception.
std::string selected(HWND page) {
    int index = static_cast<int>(SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_GETCURSEL, 0, 0));
    if (index == CB_ERR) return std::string();
    return entries(page).at(static_cast<size_t>(index));
}

// Exact, case-sensitive comparison, so a drive label must match including its leading and trailing
// spaces.
bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A button handled at once; the page stays open unless the button ends it.
void pressNow(HWND page, int id) {
    // The lParam carries the button's own window, so the page receives the same WM_COMMAND a real
    // click sends. Because SendMessage returns only after the page has handled it, a refused Next
    // lets the calling action carry on with the page still open.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

// A name typed into the list's edit field, as the combo box reports it.
void type(HWND page, const std::string& name) {
    // Setting the text sends no notification of its own; the page reacts only to the
    // CBN_EDITCHANGE sent next, so both steps are needed for the target to follow the typed name.
    SetDlgItemTextA(page, IDC_TARGET_LIST, name.c_str());
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_TARGET_LIST, CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_TARGET_LIST)));
}

// An entry picked from the list (CB_SETCURSEL alone does not notify).
void pick(HWND page, const std::string& label) {
    // Searches from the start of the list (wParam -1) for an entry whose whole text matches; the
    // assertion ends the helper and names the label when the list does not hold it.
    LRESULT index = SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_FINDSTRINGEXACT,
                                        static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(label.c_str()));
    ASSERT_NE(index, CB_ERR) << label;
    // The selection is set first so that the page, on the CBN_SELCHANGE that follows, reads the
    // new entry rather than the old one.
    SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_SETCURSEL, index, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_TARGET_LIST, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_TARGET_LIST)));
}

RECT rectIn(HWND page, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(page, id), &r);
    // The RECT's two corners are mapped as two POINTs from screen to page client coordinates, so
    // the rectangles of different controls and those from MapDialogRect can be compared directly.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool editable(HWND page) {
    LONG style = GetWindowLongA(GetDlgItem(page, IDC_TARGET_LIST), GWL_STYLE);
    // The low two bits of a combo box's style give its kind; only CBS_DROPDOWN has an edit field
    // the user can type into, whereas CBS_DROPDOWNLIST allows picking only.
    return (style & 3) == CBS_DROPDOWN;
}

// Shows the page with `action` run when it opens; returns the page's result.
INT_PTR showWith(PageDriver::Action action) {
    // The driver lives only for this call, and its action runs once the destination page opens.
    // The tests read the returned result as 0 after Back and 1 after Next.
    PageDriver driver;
    driver.on(IDD_DESTINATION, std::move(action));
    return showDestinationPage();
}

// Program-files, public, user and program-data folders of the test's own.
struct Folders {
    // root ends with a separator, because the other names are appended to it directly, as in root
    // plus "Program Files".
    std::string root, pf64, pf32, publicFolder, appData;
};

Folders scratchFolders() {
    // Every folder is created before any environment variable points at it, so the page finds
    // existing program-files, public, app-data and program-data folders inside the test's scratch
    // folder.
    std::string root = testenv::scratch();
    Folders f{root, root + "Program Files", root + "Program Files (x86)", root + "Public",
              root + "AppData"};
    for (const std::string& folder : {f.pf64, f.pf32, f.publicFolder, f.appData})
        testenv::makeFolder(folder);
    testenv::makeFolder(root + "ProgramData");
    // ProgramW6432 stands for the 64-bit program-files folder and ProgramFiles(x86) for the 32-bit
    // one; the tests expect 64-bit targets below pf64 and 32-bit ones below pf32.
    testenv::setEnv("ProgramW6432", f.pf64.c_str());
    testenv::setEnv("ProgramFiles(x86)", f.pf32.c_str());
    testenv::setEnv("PUBLIC", f.publicFolder.c_str());
    testenv::setEnv("APPDATA", f.appData.c_str());
    // The program-data folder is created and exported but kept out of Folders, since no test
    // builds an expected path from it.
    testenv::setEnv("ProgramData", (root + "ProgramData").c_str());
    return f;
}

// A modern installation below the program-files folder of its variant, recorded in the
// register as the installer records one; `lastVersion` goes into its settings.ini.
void installModern(const Folders& f, const std::string& name, bool x64, int lastVersion = 0) {
    // The system folder ends with a separator, like the systemFolder values the page itself
    // records; for a 32-bit install named with the default name it is pf32, then the name, then a
    // backslash.
    std::string system = (x64 ? f.pf64 : f.pf32) + "\\" + name + "\\";
    testenv::writeFile(system + "Quilno.exe", "program");
    // The whole state is saved and restored around the record, so the fields set for
    // recordInstallation do not leak into the test's own setup of the page.
    InstallState saved = installState;
    installState.systemFolder = system;
    // Common and machine folders share one path below the public folder, and the local folder lies
    // below app data, mirroring what the modern suggestions test expects the page to derive.
    installState.commonFolder = installState.machineFolder = f.publicFolder + "\\" + name + "\\";
    installState.localFolder = f.appData + "\\" + name + "\\";
    installState.homeName = name;
    recordInstallation(true, x64, false);
    installState = saved;
    // Settings are written only for a positive version, so the default 0 leaves an installation
    // without this file; when present, the page reads LASTVERSION back as installedVersion (2310
    // in the other-variant test).
    if (lastVersion > 0)
        testenv::writeFile(f.appData + "\\" + name + "\\settings.ini",
                           "[SHELL]\r\nLASTVERSION=" + std::to_string(lastVersion) + "\r\n");
}

void classicNew() {
    // Only these fields are set; anything else in installState keeps its current value, which the
    // ShownAgain cases rely on between two shows.
    installState.modernPaths = false;
    installState.windowTitle = kTitle;
    // A package on C: keeps C: offered, because the PackageRoot cases show that a package lying at
    // a bare drive root removes that drive from the list.
    installState.packageFolder = "C:\\pkg";
}

void modernNew() {
    installState.modernPaths = true;
    // Modern tests therefore default to the 64-bit variant, and their targets lie below pf64
    // unless a case sets x64Variant itself.
    installState.x64Variant = true;
    installState.windowTitle = kTitle;
    installState.packageFolder = "C:\\pkg";
}

void modernUpdate() {
    modernNew();
    // Builds on the modern new-installation setup, so an update shares its title, package folder
    // and 64-bit variant.
    installState.updateType = true;
}

// The font of a drawing object that still exists (0 once it is deleted).
bool isFont(HGDIOBJ object) { return object && GetObjectType(object) == OBJ_FONT; }

}  // namespace

// ---- Classic mode ----------------------------------------------------------------------------

TEST(DestinationPage, ClassicOffersFixedAndNetworkDrivesWithCSelected) {
    classicNew();
    std::vector<std::string> list;
    std::string choice, path, caption;
    INT_PTR result = showWith([&](HWND page) {
        list = entries(page);
        choice = selected(page);
        path = PageDriver::text(page, IDC_TARGET_PATH);
        caption = PageDriver::caption(page);
        // Back ends the page with result 0, yet the state checked below still holds what the page
        // chose when it opened.
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(contains(list, kLabelC));
    EXPECT_TRUE(contains(list, kLabelD));
    EXPECT_TRUE(contains(list, kLabelN));
    EXPECT_FALSE(contains(list, "  [ A: ] "));  // removable
    EXPECT_FALSE(contains(list, "  [ E: ] "));  // CD-ROM
    for (const std::string& label : list) {
        // The label's characters 4 and 5 are the drive letter and colon: for the C: label this
        // gives "C:" and then "C:\\", which is the form GetDriveTypeA expects.
        std::string root = label.substr(4, 2) + "\\";
        UINT kind = GetDriveTypeA(root.c_str());
        EXPECT_TRUE(kind == DRIVE_FIXED || kind == DRIVE_REMOTE) << label;
    }
    EXPECT_EQ(choice, kLabelC);
    EXPECT_EQ(path, "C:\\Quilno");
    EXPECT_EQ(caption, kTitle);
    // The target folder carries no trailing separator, while the system and local folders both end
    // with one; in classic mode both lie in the target itself.
    EXPECT_EQ(installState.homeName, "Quilno");
    EXPECT_EQ(installState.targetFolder, "C:\\Quilno");
    EXPECT_EQ(installState.systemFolder, "C:\\Quilno\\");
    EXPECT_EQ(installState.localFolder, "C:\\Quilno\\");
}

TEST(DestinationPage, PickingADriveShowsItsTarget) {
    classicNew();
    // The education version adds an E to the home name, so D: leads to a folder distinct from the
    // one other tests use on the same drive.
    installState.educationVersion = true;
    std::string path;
    showWith([&](HWND page) {
        // pick sends CBN_SELCHANGE, so the path field and the state already show the D: target
        // before Back is pressed.
        pick(page, kLabelD);
        path = PageDriver::text(page, IDC_TARGET_PATH);
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(path, "D:\\QuilnoE");
    EXPECT_EQ(installState.systemFolder, "D:\\QuilnoE\\");
}

namespace {

struct PackageRootCase {
    const char* name;
    const char* packageFolder;
    bool offersD;
};

// A package in a folder of D: keeps D: offered; a package at the bare root of D:, written either
// "D:" or lower-case with a backslash, removes it.
const PackageRootCase kPackageRootCases[] = {
    {"PackageInAFolderOfD", "D:\\pkg", true},
    {"PackageAtTheRootOfD", "D:", false},
    {"PackageAtTheRootOfDWithBackslash", "d:\\", false},
};

class PackageRoot : public ::testing::TestWithParam<PackageRootCase> {};

}  // namespace

TEST_P(PackageRoot, TheDriveOfABareRootPackageIsNotOffered) {
    classicNew();
    installState.packageFolder = GetParam().packageFolder;
    std::vector<std::string> list;
    showWith([&](HWND page) {
        list = entries(page);
        PageDriver::press(page, IDCANCEL);
    });
    // C: and N: stay in the list in every case, so only the package's own drive is affected.
    EXPECT_EQ(contains(list, kLabelD), GetParam().offersD);
    EXPECT_TRUE(contains(list, kLabelC));
    EXPECT_TRUE(contains(list, kLabelN));
}

INSTANTIATE_TEST_SUITE_P(Folders, PackageRoot, ::testing::ValuesIn(kPackageRootCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The education home name keeps this test's installation apart from every other test's
// folders on the shared drives.
class ClassicUpdate : public ::testing::Test {
protected:
    // Runs even after a failed expectation, so the folder made on the shared D: drive does not
    // leak into later tests.
    void TearDown() override { testenv::removeTree("D:\\QuilnoE"); }
};

TEST_F(ClassicUpdate, OffersOnlyDrivesHoldingAnInstallation) {
    classicNew();
    installState.educationVersion = true;
    installState.updateType = true;
    installState.updatePackage = true;
    // Removed before the first show, so that show finds no installation on any drive.
    testenv::removeTree("D:\\QuilnoE");

    std::vector<std::string> before, after;
    bool nextBefore = true, nextAfter = false, networkShown = true;
    std::string pathBefore, pathAfter;
    showWith([&](HWND page) {
        before = entries(page);
        nextBefore = PageDriver::enabled(page, IDOK);
        pathBefore = PageDriver::text(page, IDC_TARGET_PATH);
        networkShown = PageDriver::visible(page, IDC_NETWORK_BUTTON);
        PageDriver::press(page, IDCANCEL);
    });
    // With nothing to update, the list is empty, Next is disabled, the path field shows two spaces
    // and the network button is hidden.
    EXPECT_TRUE(before.empty());
    EXPECT_FALSE(nextBefore) << "nothing to update: only Back leads on";
    EXPECT_EQ(pathBefore, "  ");
    EXPECT_FALSE(networkShown);

    // A bare executable in the education folder is enough for D: to count as holding an
    // installation.
    testenv::writeFile("D:\\QuilnoE\\Quilno.exe", "program");
    showWith([&](HWND page) {
        after = entries(page);
        nextAfter = PageDriver::enabled(page, IDOK);
        pathAfter = PageDriver::text(page, IDC_TARGET_PATH);
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(after, std::vector<std::string>{kLabelD});
    EXPECT_TRUE(nextAfter);
    EXPECT_EQ(pathAfter, "D:\\QuilnoE");
    // The executable holds no settings, so the installed version stays 0.
    EXPECT_EQ(installState.installedVersion, 0) << "an installation without known markers";
}

namespace {

struct ClassicTargetCase {
    const char* name;
    const char* target;
    std::vector<std::string> offered;
};

// A fixed drive given in lower case offers D: alone, and the network drive offers N: alone; a
// CD-ROM or a missing drive leaves the list empty.
const ClassicTargetCase kClassicTargetCases[] = {
    {"FixedDrive", "d:\\Somewhere", {kLabelD}},
    {"NetworkDrive", "N:\\Quilno", {kLabelN}},
    {"CdRom", "E:\\Quilno", {}},
    {"NoSuchDrive", "Q:\\Quilno", {}},
};

class ClassicTarget : public ::testing::TestWithParam<ClassicTargetCase> {};

}  // namespace

TEST_P(ClassicTarget, ACommandLineTargetOffersOnlyItsDrive) {
    classicNew();
    installState.targetGiven = true;
    // The classic switch together with a given target makes the page offer only the drive of
    // targetArgument, instead of every fixed and network drive.
    installState.switchClassic = true;
    installState.targetArgument = GetParam().target;
    std::vector<std::string> list;
    showWith([&](HWND page) {
        list = entries(page);
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(list, GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(Targets, ClassicTarget, ::testing::ValuesIn(kClassicTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Modern mode, new installation -------------------------------------------------------------

namespace {

struct SuggestionCase {
    const char* name;
    const char* versionText;
    bool x64;
    std::vector<std::string> offered;
};

// Names are drawn from versionText, which ends in a space: "24.1 " yields the 24 and 24.1 names.
// Text without a point, such as "2401 ", yields the same names as the first case.
const SuggestionCase kSuggestionCases[] = {
    {"FromTheVersion", "23.0 ", true,
     {"Quilno", "Quilno 23", "Quilno 23.0", "Quilno\\23", "Quilno\\23.0"}},
    {"FromAnotherVersion", "24.1 ", false,
     {"Quilno", "Quilno 24", "Quilno 24.1", "Quilno\\24", "Quilno\\24.1"}},
    {"WithoutAPoint", "2401 ", true,
     {"Quilno", "Quilno 23", "Quilno 23.0", "Quilno\\23", "Quilno\\23.0"}},
};

class Suggestions : public ::testing::TestWithParam<SuggestionCase> {};

}  // namespace

TEST_P(Suggestions, OfferFiveNamesWithQuilnoSelected) {
    Folders f = scratchFolders();
    modernNew();
    installState.versionText = GetParam().versionText;
    // The variant decides the program-files folder: pf64 for x64 and pf32 otherwise, as the
    // expected path shows.
    installState.x64Variant = GetParam().x64;
    std::vector<std::string> list;
    std::string choice, path;
    bool typing = false;
    showWith([&](HWND page) {
        list = entries(page);
        choice = selected(page);
        path = PageDriver::text(page, IDC_TARGET_PATH);
        typing = editable(page);
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(list, GetParam().offered);
    EXPECT_EQ(choice, "Quilno");
    std::string programFiles = GetParam().x64 ? f.pf64 : f.pf32;
    EXPECT_EQ(path, programFiles + "\\Quilno");
    // In modern mode the list is a drop-down with an edit field, so a name can be typed as well as
    // picked.
    EXPECT_TRUE(typing);
    // Common and local folders follow the chosen name, each below its own base folder and ending
    // with a separator.
    EXPECT_EQ(installState.commonFolder, f.publicFolder + "\\Quilno\\");
    EXPECT_EQ(installState.localFolder, f.appData + "\\Quilno\\");
}

INSTANTIATE_TEST_SUITE_P(Versions, Suggestions, ::testing::ValuesIn(kSuggestionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DestinationPage, TypingANameShowsItsTargetAtOnce) {
    Folders f = scratchFolders();
    modernNew();
    std::string typed, picked;
    showWith([&](HWND page) {
        // Typed, picked, then typed again: each change updates the path field at once, and the
        // state afterwards matches the last typed name, not the picked one.
        type(page, "Quilno\\Test");
        typed = PageDriver::text(page, IDC_TARGET_PATH);
        pick(page, "Quilno 23.0");
        picked = PageDriver::text(page, IDC_TARGET_PATH);
        type(page, "Quilno\\Test");
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(typed, f.pf64 + "\\Quilno\\Test");
    EXPECT_EQ(picked, f.pf64 + "\\Quilno 23.0");
    EXPECT_EQ(installState.targetFolder, f.pf64 + "\\Quilno\\Test");
    EXPECT_EQ(installState.commonFolder, f.publicFolder + "\\Quilno\\Test\\");
}

// A new installation offers folder names, not installations: a typed name that happens to
// end like an entry of the update list is a plain folder, and nothing of another program's
// is moved into it.
TEST(DestinationPage, ATypedNameEndingInAVariantMarkIsAPlainFolder) {
    Folders f = scratchFolders();
    modernNew();
    // A real file below pf32's Common Files, so that a typed name read as the 32-bit installation
    // of that folder would point at existing content.
    testenv::writeFile(f.pf32 + "\\Common Files\\shared.dll", "another program's file");
    bool movedWhenTyped = true;
    std::string path;
    showWith([&](HWND page) {
        type(page, "Common Files (32b)");
        // Read right after typing, before any Next, because the page inspects the target on every
        // change.
        movedWhenTyped = installState.movedFromOtherVariant;
        path = PageDriver::text(page, IDC_TARGET_PATH);
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_FALSE(movedWhenTyped);
    EXPECT_EQ(path, f.pf64 + "\\Common Files (32b)");
    // No earlier system folder is recorded, so nothing is taken from the 32-bit folder.
    EXPECT_EQ(installState.previousSystemFolder, "");
}

TEST(DestinationPage, ACommandLineNameEndingInAVariantMarkIsAPlainFolder) {
    Folders f = scratchFolders();
    modernNew();
    installState.targetGiven = true;
    installState.switchModern = true;
    // The "(32b)" ending given on the command line is kept as part of the folder name, below pf64.
    installState.targetArgument = "Quilno (32b)";
    std::string path;
    showWith([&](HWND page) {
        path = PageDriver::text(page, IDC_TARGET_PATH);
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(path, f.pf64 + "\\Quilno (32b)");
    EXPECT_FALSE(installState.movedFromOtherVariant);
}

TEST(DestinationPage, ACommandLineNameIsTheOnlyEntry) {
    Folders f = scratchFolders();
    modernNew();
    installState.targetGiven = true;
    installState.switchModern = true;
    installState.targetArgument = "Quilno Test";
    std::vector<std::string> list;
    std::string path;
    showWith([&](HWND page) {
        list = entries(page);
        path = PageDriver::text(page, IDC_TARGET_PATH);
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(list, std::vector<std::string>{"Quilno Test"});
    EXPECT_EQ(path, f.pf64 + "\\Quilno Test");
}

TEST(DestinationPage, TheEditableListKeepsThePlaceAndWidthAndDropsFurther) {
    scratchFolders();
    modernNew();
    // The add-on package hides the network button, as its NetworkButton case also shows, so the
    // list keeps the path field's width.
    installState.addOnPackage = true;  // no network button: the list keeps its width
    RECT original{}, replaced{}, dropped{}, path{};
    HFONT templateFont = nullptr, font = nullptr;
    showWith([&](HWND page) {
        replaced = rectIn(page, IDC_TARGET_LIST);
        SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_GETDROPPEDCONTROLRECT, 0,
                            reinterpret_cast<LPARAM>(&dropped));
        font = reinterpret_cast<HFONT>(
            SendDlgItemMessageA(page, IDC_TARGET_LIST, WM_GETFONT, 0, 0));
        templateFont = reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0));
        // The template places the list at 20, 62 with the width of the path field below it.
        RECT r = {20, 62, 0, 0};
        // MapDialogRect converts the dialog units 20 and 62 into the page's pixels, which is how
        // the replaced list's top-left corner is compared with the template's.
        MapDialogRect(page, &r);
        original = r;
        path = rectIn(page, IDC_TARGET_PATH);
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(replaced.left, original.left);
    EXPECT_EQ(replaced.top, original.top);
    EXPECT_EQ(replaced.left, path.left);
    EXPECT_EQ(replaced.right, path.right);
    // The drop-down height in pixels is checked against a lower bound of 190 rather than an exact
    // figure.
    EXPECT_GE(dropped.bottom - dropped.top, 190) << "the list drops about 200 pixels";
    // The replaced list takes the page's font, the one WM_GETFONT reports for the page itself.
    EXPECT_EQ(font, templateFont);
}

// ---- Names that give no usable folder ----------------------------------------------------------

namespace {

struct UnusableCase {
    const char* name;
    std::string typed;
};

// Cases: a parent-folder step, a colon, a reserved character, an empty name and a 300-character
// name.
const UnusableCase kUnusableCases[] = {
    {"ParentFolder", "Quilno\\..\\x"},
    {"Colon", "Quilno:x"},
    {"ReservedCharacter", "Quilno|x"},
    {"Empty", ""},
    {"TooLong", std::string(300, 'q')},
};

class UnusableName : public ::testing::TestWithParam<UnusableCase> {};

}  // namespace

TEST_P(UnusableName, IsShownAndNextDoesNotGoOnWithIt) {
    Folders f = scratchFolders();
    modernNew();
    // One OK is scripted for the single box the refused Next shows; the usable Next after it shows
    // none.
    plat::scriptMessageBoxes({IDOK});
    std::string hidden, path, targetAfterTyping;
    INT_PTR result = showWith([&](HWND page) {
        // The message is read from a page control that holds it; the tests expect this text both
        // in the path field and in the box.
        hidden = PageDriver::text(page, IDC_MSG_TARGET_UNUSABLE);
        type(page, GetParam().typed);
        path = PageDriver::text(page, IDC_TARGET_PATH);
        // The state holds no target while the typed name is unusable.
        targetAfterTyping = installState.targetFolder;
        // pressNow returns only after the page has handled Next, so the refusal leaves the page
        // open and the action goes on typing a usable name.
        pressNow(page, IDOK);  // refused: the page stays open
        type(page, "Quilno\\Ok");
        PageDriver::press(page, IDOK);
    });
    EXPECT_FALSE(hidden.empty());
    EXPECT_EQ(path, hidden);
    EXPECT_EQ(targetAfterTyping, "");
    // Exactly one box: the one for the refused Next.
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
    EXPECT_EQ(box.text, hidden);
    EXPECT_EQ(box.caption, kTitle);
    // The unusable-name box carries an OK button with the exclamation icon, under the page's title
    // alone.
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(result, 1) << "a usable name goes on";
    EXPECT_EQ(installState.targetFolder, f.pf64 + "\\Quilno\\Ok");
    // The accepted Next created the target below pf64.
    EXPECT_TRUE(testenv::exists(f.pf64 + "\\Quilno\\Ok"));
    // Nothing was created in the current folder.
    EXPECT_FALSE(testenv::exists("Quilno"));
    // ~tmp is the write test's file name, as the write-test cases show.
    EXPECT_FALSE(testenv::exists("~tmp"));
}

INSTANTIATE_TEST_SUITE_P(Names, UnusableName, ::testing::ValuesIn(kUnusableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Nobody answers a box in a silent run, and nobody picks another target: a refused Next ends
// the page (the wizard then ends the run as failed), with the reason in the install log.
struct SilentRefusal {
    const char* name;
    // Prepares installState and any fault before the page opens; it receives the scratch folders
    // for cases that record an installation.
    void (*arrange)(const Folders&);
    int hiddenText;  // the text that goes to the log
};

const SilentRefusal kSilentRefusals[] = {
    {"UnusableCommandLineName",
     [](const Folders&) {
         modernNew();
         installState.targetGiven = true;
         installState.switchModern = true;
         // A command-line name that steps into a parent folder, so it gives no usable target.
         installState.targetArgument = "..\\Quilno";
     },
     IDC_MSG_TARGET_UNUSABLE},
    {"UnwritableTarget",
     [](const Folders&) {
         modernNew();
         installState.targetGiven = true;
         installState.switchModern = true;
         installState.targetArgument = "Quilno";
         // Access is denied on creating the write test's ~tmp file, so the target counts as
         // unwritable.
         plat::injectFault("CreateFileA", ERROR_ACCESS_DENIED, "~tmp");
     },
     IDC_MSG_NO_ADMIN},
    {"UpdatePackageThatDoesNotFit",
     [](const Folders& f) {
         modernUpdate();
         installState.updatePackage = true;
         // An installation with version 1230 recorded in settings, the same figure the Cancel test
         // uses to draw the version question.
         installModern(f, "Quilno", true, 1230);
     },
     IDC_MSG_VERSION_MISMATCH},
};

class SilentDestination : public ::testing::TestWithParam<SilentRefusal> {};

TEST_P(SilentDestination, RefusedTargetEndsThePageWithoutWaiting) {
    Folders f = scratchFolders();
    GetParam().arrange(f);
    installState.silent = true;
    // TMP and the state's temp folder both point at the scratch folder, with its trailing
    // separator removed by substr.
    testenv::setEnv("TMP", f.root.substr(0, f.root.size() - 1).c_str());
    installState.tempFolder = f.root.substr(0, f.root.size() - 1);
    // The log is opened before the page so the refusal can be written to it, and closed afterwards
    // so it can be read back in full.
    ASSERT_TRUE(openInstallLog());
    std::string hidden;
    INT_PTR result = showWith([&](HWND page) {
        // Read while the page is open, because the refusal's text is taken from this page control.
        hidden = PageDriver::text(page, GetParam().hiddenText);
        // The page confirms itself; this Back would only be reached if it stayed open.
        PageDriver::press(page, IDCANCEL);
    });
    closeInstallLog(true);
    // A silent refusal ends the page with its own result, different from both Back (0) and Next
    // (1).
    EXPECT_EQ(result, kDestinationRefused);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_TRUE(installState.errorsLogged);
    // Only the text up to the first line break is looked for in the log; for a one-line message
    // that is the whole text.
    std::string firstLine = hidden.substr(0, hidden.find_first_of("\r\n"));
    EXPECT_NE(testenv::readFile(installState.logFileName).find(firstLine), std::string::npos)
        << testenv::readFile(installState.logFileName);
}

INSTANTIATE_TEST_SUITE_P(Refusals, SilentDestination, ::testing::ValuesIn(kSilentRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Modern mode, update -----------------------------------------------------------------------

TEST(DestinationPage, AnInstallationOfTheOtherVariantIsInspectedWhereItIs) {
    Folders f = scratchFolders();
    modernUpdate();
    // A 32-bit installation recorded with version 2310 while the update installs the 64-bit
    // variant.
    installModern(f, "Quilno", false, 2310);
    std::vector<std::string> list;
    std::string path;
    bool networkShown = true;
    showWith([&](HWND page) {
        list = entries(page);
        path = PageDriver::text(page, IDC_TARGET_PATH);
        networkShown = PageDriver::visible(page, IDC_NETWORK_BUTTON);
        PageDriver::press(page, IDCANCEL);
    });
    // The only entry is the 32-bit installation, marked "(32b)".
    EXPECT_EQ(list, std::vector<std::string>{"Quilno (32b)"});
    // The target lies below pf64, while the 32-bit folder is kept as the earlier system folder to
    // move from.
    EXPECT_EQ(path, f.pf64 + "\\Quilno");
    EXPECT_FALSE(networkShown);
    const InstallState& s = installState;
    EXPECT_EQ(s.targetFolder, f.pf64 + "\\Quilno");
    EXPECT_EQ(s.systemFolder, f.pf64 + "\\Quilno\\") << "given back after the inspection";
    EXPECT_TRUE(s.movedFromOtherVariant);
    EXPECT_EQ(s.previousSystemFolder, f.pf32 + "\\Quilno");
    // The version comes from the 32-bit installation's settings file.
    EXPECT_EQ(s.installedVersion, 2310) << "only the 32-bit folder holds the installation";
    // An update does not register associations, as the Records cases also show.
    EXPECT_FALSE(s.registerAssociations);
}

namespace {

struct VariantLabelCase {
    const char* name;
    bool installing64;
    std::vector<std::string> offered;
};

// When installing 64-bit, the 32-bit default installation is marked "(32b)" and the 64-bit one
// stays plain; when installing 32-bit, the marks reverse. The classic record never appears.
const VariantLabelCase kVariantLabelCases[] = {
    {"Installing64", true, {"Quilno (32b)", "Quilno 22"}},
    {"Installing32", false, {"Quilno", "Quilno 22 (64b)"}},
};

class VariantLabels : public ::testing::TestWithParam<VariantLabelCase> {};

}  // namespace

TEST_P(VariantLabels, MarkRegisteredInstallationsOfTheOtherVariant) {
    Folders f = scratchFolders();
    modernUpdate();
    installState.x64Variant = GetParam().installing64;
    installModern(f, "Quilno", false);
    // A classic installation in the register is not a modern target.
    std::string classic = f.root + "Classic\\";
    testenv::writeFile(classic + "Quilno.exe", "program");
    {
        InstallState saved = installState;
        // The classic record reuses one folder for system, common and local, then the state is
        // restored as in installModern.
        installState.systemFolder = installState.commonFolder = installState.localFolder = classic;
        installState.homeName = "Quilno";
        // Recorded with false as first argument, where installModern passes true.
        recordInstallation(false, true, false);
        installState = saved;
    }
    installModern(f, "Quilno 22", true);
    std::vector<std::string> list;
    std::string choice;
    showWith([&](HWND page) {
        list = entries(page);
        choice = selected(page);
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(list, GetParam().offered);
    // The first offered entry is preselected.
    EXPECT_EQ(choice, GetParam().offered[0]);
}

INSTANTIATE_TEST_SUITE_P(Variants, VariantLabels, ::testing::ValuesIn(kVariantLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct UpdateTargetCase {
    const char* name;
    const char* target;
    std::vector<std::string> offered;
};

// Matching takes the whole name regardless of case; a name matching only the start of a registered
// name, such as "Quilno 2", offers nothing.
const UpdateTargetCase kUpdateTargetCases[] = {
    {"SameLetters", "Quilno 22", {"Quilno 22"}},
    {"OtherCase", "QUILNO", {"Quilno"}},
    {"OnlyTheStart", "Quilno 2", {}},
};

class UpdateTarget : public ::testing::TestWithParam<UpdateTargetCase> {};

}  // namespace

TEST_P(UpdateTarget, ACommandLineNameNarrowsTheRegisteredInstallations) {
    Folders f = scratchFolders();
    modernUpdate();
    installState.targetGiven = true;
    installState.switchModern = true;
    installState.targetArgument = GetParam().target;
    installModern(f, "Quilno", true);
    installModern(f, "Quilno 22", true);
    std::vector<std::string> list;
    bool next = false;
    showWith([&](HWND page) {
        list = entries(page);
        next = PageDriver::enabled(page, IDOK);
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(list, GetParam().offered);
    // Next is enabled exactly when at least one installation is offered.
    EXPECT_EQ(next, !GetParam().offered.empty());
}

INSTANTIATE_TEST_SUITE_P(Targets, UpdateTarget, ::testing::ValuesIn(kUpdateTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Version fit -------------------------------------------------------------------------------

TEST(VersionFit, TableOfPackagesAndInstallations) {
    struct Case {
        int package, installed;
        const char* code;
    };
    // Each case holds a package code, an installed code and the code string expected from
    // versionMismatchCode; an empty string means no question. For example, package 1200 over
    // installed 1229 gives "", while 1209 over 1230 gives "u=120x, e<>120x", and an installed -1
    // under package 2300 gives "u=23xx, e<>23xx".
    const Case cases[] = {
        {1200, 1229, ""},  {1209, 1230, "u=120x, e<>120x"}, {1210, 1000, ""},
        {1230, 1231, ""},  {1231, 1229, "u=1230, e<>1230"}, {1232, 1000, ""},
        {1100, 1140, ""},  {1141, 1141, "u=11xx, e<>11xx"}, {1141, 1099, "u=11xx, e<>11xx"},
        {2300, 2399, ""},  {2399, 1230, "u=23xx, e<>23xx"}, {2300, -1, "u=23xx, e<>23xx"},
        {2400, 1230, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionMismatchCode(c.package, c.installed), c.code)
            << "P=" << c.package << " I=" << c.installed;
}

TEST(VersionFit, PackageCodeIsRoundedHalvesAwayFromZero) {
    // The code is the version times 100, rounded: 12.3 gives 1230, and 11.125, exact in binary,
    // gives 1112.5, which rounds up to 1113.
    EXPECT_EQ(packageVersionCodeOf(23.0f), 2300);
    EXPECT_EQ(packageVersionCodeOf(12.3f), 1230);
    EXPECT_EQ(packageVersionCodeOf(11.41f), 1141);
    EXPECT_EQ(packageVersionCodeOf(11.125f), 1113);  // 1112.5 exactly
}

namespace {

struct FitCase {
    const char* name;
    float version;
    int installed;
    const char* code;  // empty: no question
};

// Each case is a package version, the installed LASTVERSION written to settings, and the expected
// code; an empty code means Next shows no box.
const FitCase kFitCases[] = {
    {"NewPackageOverOld", 23.0f, 1230, "u=23xx, e<>23xx"},
    {"NewPackageOverNew", 23.0f, 2310, ""},
    {"LastOfElevenOverItself", 11.41f, 1141, "u=11xx, e<>11xx"},
    {"LastOfElevenOverEleven", 11.41f, 1140, ""},
};

class UpdateFit : public ::testing::TestWithParam<FitCase> {};

}  // namespace

TEST_P(UpdateFit, AnUnfittingInstallationIsQuestionedAndOkGoesOn) {
    const FitCase& c = GetParam();
    Folders f = scratchFolders();
    modernUpdate();
    installState.updatePackage = true;
    installState.versionNumber = c.version;
    installModern(f, "Quilno", true, c.installed);
    // Boxes are scripted only when a question is expected, so an unexpected box is caught by the
    // empty-log check.
    bool asks = *c.code != '\0';
    plat::scriptMessageBoxes(asks ? std::vector<int>{IDOK} : std::vector<int>{});
    std::string hidden;
    INT_PTR result = showWith([&](HWND page) {
        hidden = PageDriver::text(page, IDC_MSG_VERSION_MISMATCH);
        PageDriver::press(page, IDOK);
    });
    EXPECT_EQ(result, 1);
    // The installed version comes from the settings file either way.
    EXPECT_EQ(installState.installedVersion, c.installed);
    if (!asks) {
        EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
        return;
    }
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
    EXPECT_FALSE(hidden.empty());
    // The box text is the page's message, a carriage return and the code; for NewPackageOverOld
    // that is the message followed by "\ru=23xx, e<>23xx".
    EXPECT_EQ(box.text, hidden + "\r" + c.code);
    EXPECT_EQ(box.caption, std::string(kTitle) + " - Version");
    // The version box has OK and Cancel with an error icon, and the second button, Cancel, is the
    // default.
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON2));
}

INSTANTIATE_TEST_SUITE_P(Versions, UpdateFit, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DestinationPage, CancelOnTheVersionQuestionKeepsThePageOpen) {
    Folders f = scratchFolders();
    modernUpdate();
    installState.updatePackage = true;
    installModern(f, "Quilno", true, 1230);
    // Cancel on the version question keeps the page open, so the following Back ends it with 0.
    plat::scriptMessageBoxes({IDCANCEL});
    INT_PTR result = showWith([&](HWND page) {
        PageDriver::press(page, IDOK);
        PageDriver::press(page, IDCANCEL);  // reached only while the page stays open
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(plat::messageBoxLog().size(), 1u);
}

// ---- Shown again ---------------------------------------------------------------------------------

namespace {

struct ReturnCase {
    const char* name;
    bool modern;
    bool leaveWithNext;  // else with Back
    const char* typed;   // a name typed into the list's edit field, or
    const char* picked;  // an entry picked from the list
    bool modernWhenShownAgain;
    const char* shownAgain;  // the list's text when the page is shown again
    const char* target;      // below the program-files folder (modern) or as it stands
};

// Each row: mode, how the page is left, the typed or picked choice, the mode for the second show,
// the list text expected then, and the expected target. A modern target is appended to pf64; a
// classic one stands as written. When the mode changes, the defaults appear instead: the C: label
// or the default name.
const ReturnCase kReturnCases[] = {
    {"TypedNameAfterNext", true, true, "Quilno\\Mine", nullptr, true, "Quilno\\Mine",
     "\\Quilno\\Mine"},
    {"PickedNameAfterNext", true, true, nullptr, "Quilno\\23", true, "Quilno\\23", "\\Quilno\\23"},
    {"TypedNameAfterBack", true, false, "Quilno Work", nullptr, true, "Quilno Work",
     "\\Quilno Work"},
    {"PickedDriveAfterBack", false, false, nullptr, kLabelD, false, kLabelD, "D:\\Quilno"},
    // Chosen in the other mode: the page offers its defaults.
    {"DriveOfTheOtherMode", false, false, nullptr, kLabelD, true, "Quilno", "\\Quilno"},
    {"NameOfTheOtherMode", true, false, "Quilno\\Mine", nullptr, false, kLabelC, "C:\\Quilno"},
};

class ShownAgain : public ::testing::TestWithParam<ReturnCase> {};

}  // namespace

TEST_P(ShownAgain, ShowsWhatTheUserChoseWhenHeLeftIt) {
    const ReturnCase& c = GetParam();
    Folders f = scratchFolders();
    // The first show sets its mode; nothing resets installState between the two shows apart from
    // these setup calls.
    c.modern ? modernNew() : classicNew();
    showWith([&](HWND page) {
        if (c.typed) type(page, c.typed);
        if (c.picked) pick(page, c.picked);
        PageDriver::press(page, c.leaveWithNext ? IDOK : IDCANCEL);
    });

    // Only the setup fields are set again before the second show; everything else the first show
    // left in installState carries over.
    c.modernWhenShownAgain ? modernNew() : classicNew();
    std::string shown, path;
    showWith([&](HWND page) {
        shown = PageDriver::text(page, IDC_TARGET_LIST);
        path = PageDriver::text(page, IDC_TARGET_PATH);
        PageDriver::press(page, IDCANCEL);
    });
    // For the second show, a modern target is taken below pf64, and a classic target is the whole
    // path given in the row.
    std::string target = c.modernWhenShownAgain ? f.pf64 + c.target : c.target;
    EXPECT_EQ(shown, c.shownAgain);
    EXPECT_EQ(path, target);
    EXPECT_EQ(installState.targetFolder, target);
}

INSTANTIATE_TEST_SUITE_P(Choices, ShownAgain, ::testing::ValuesIn(kReturnCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Write test --------------------------------------------------------------------------------

TEST(DestinationPage, NextCreatesTheTargetAndLeavesNoTestFile) {
    Folders f = scratchFolders();
    modernNew();
    INT_PTR result = showWith([&](HWND page) {
        // A name with two levels, so Next must create the nested folder before its write test can
        // run.
        type(page, "Quilno\\23.0");
        PageDriver::press(page, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(testenv::exists(f.pf64 + "\\Quilno\\23.0"));
    // The write test's file is removed again after succeeding.
    EXPECT_FALSE(testenv::exists(f.pf64 + "\\Quilno\\23.0\\~tmp"));
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}

TEST(DestinationPage, AFileNamedLikeTheTestFileStays) {
    Folders f = scratchFolders();
    modernNew();
    // A file of the user's already lies where the write test would create its own, in the default
    // target below pf64.
    testenv::writeFile(f.pf64 + "\\Quilno\\~tmp", "the user's own");
    // Next is pressed on the default target, the folder holding that file.
    INT_PTR result = showWith([&](HWND page) { PageDriver::press(page, IDOK); });
    EXPECT_EQ(result, 1);
    // The file's content is unchanged after a successful Next.
    EXPECT_EQ(testenv::readFile(f.pf64 + "\\Quilno\\~tmp"), "the user's own");
}

TEST(DestinationPage, AnUnwritableTargetGivesTheAdministratorMessageAndStays) {
    scratchFolders();
    modernNew();
    // Every attempt to create ~tmp fails with access denied.
    plat::injectFault("CreateFileA", ERROR_ACCESS_DENIED, "~tmp");
    plat::scriptMessageBoxes({IDOK});
    std::string hidden;
    INT_PTR result = showWith([&](HWND page) {
        hidden = PageDriver::text(page, IDC_MSG_NO_ADMIN);
        PageDriver::press(page, IDOK);
        PageDriver::press(page, IDCANCEL);  // reached only while the page stays open
    });
    EXPECT_EQ(result, 0);
    // The write test tried exactly once.
    EXPECT_EQ(plat::faultHits("CreateFileA"), 1);
    ASSERT_EQ(plat::messageBoxLog().size(), 1u) << testenv::shownMessages();
    const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
    EXPECT_FALSE(hidden.empty());
    EXPECT_EQ(box.text, hidden);
    EXPECT_EQ(box.caption, std::string(kTitle) + " - Administrator");
    // The administrator box has OK and an error icon, and its caption adds " - Administrator" to
    // the title.
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONERROR));
}

// ---- Silent runs -------------------------------------------------------------------------------

TEST(DestinationPage, SilentWithOneEntryConfirmsItself) {
    Folders f = scratchFolders();
    modernNew();
    installState.silent = true;
    installState.targetGiven = true;
    installState.switchModern = true;
    installState.targetArgument = "Quilno";
    // The empty action never presses a button: in a silent run the single command-line entry is
    // confirmed by the page itself, with result 1 and the target created.
    INT_PTR result = showWith([](HWND) {});
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(testenv::exists(f.pf64 + "\\Quilno"));
}

// Nobody picks one of the five suggested names in a silent run: the preselected first one is
// taken, and the page does not wait.
TEST(DestinationPage, SilentWithFiveSuggestionsTakesThePreselectedOne) {
    Folders f = scratchFolders();
    modernNew();
    installState.silent = true;
    // Nothing is typed or picked, so the first suggestion, preselected, becomes the target.
    EXPECT_EQ(showWith([](HWND) {}), 1);
    EXPECT_EQ(installState.targetFolder, f.pf64 + "\\Quilno");
    EXPECT_TRUE(testenv::exists(f.pf64 + "\\Quilno"));
}

// ---- Network button ----------------------------------------------------------------------------

namespace {

struct NetworkCase {
    const char* name;
    bool modern, updateType, addOn, education;
    bool shown;
    int dialog;
};

// The button shows only for classic and modern new installations, each opening its own dialog; it
// stays hidden for updates, add-ons and the education version.
const NetworkCase kNetworkCases[] = {
    {"ClassicNew", false, false, false, false, true, IDD_NETWORK},
    {"ModernNew", true, false, false, false, true, IDD_NETWORK_MODERN},
    {"ModernUpdate", true, true, false, false, false, 0},
    {"ClassicUpdate", false, true, false, false, false, 0},
    {"AddOn", true, false, true, false, false, 0},
    {"Education", false, false, false, true, false, 0},
};

class NetworkButton : public ::testing::TestWithParam<NetworkCase> {};

}  // namespace

TEST_P(NetworkButton, ShownBesideTheListOrHidden) {
    const NetworkCase& c = GetParam();
    Folders f = scratchFolders();
    classicNew();
    installState.modernPaths = c.modern;
    installState.updateType = c.updateType;
    installState.addOnPackage = c.addOn;
    installState.educationVersion = c.education;
    // A modern update is given a registered installation, so the page has a target to show.
    if (c.modern && c.updateType) installModern(f, "Quilno", true);
    // Starts as the opposite of the expectation, so a page that never runs its action fails the
    // check.
    bool shown = !c.shown;
    RECT list{}, button{};
    HWND destination = nullptr;
    PageDriver driver;
    driver.on(IDD_DESTINATION, [&](HWND page) {
        destination = page;
        shown = PageDriver::visible(page, IDC_NETWORK_BUTTON);
        list = rectIn(page, IDC_TARGET_LIST);
        button = rectIn(page, IDC_NETWORK_BUTTON);
        // A shown button is pressed, so its dialog opens and closeBoth then ends both; a hidden
        // one leads straight to Back.
        PageDriver::press(page, shown ? IDC_NETWORK_BUTTON : IDCANCEL);
    });
    // The network dialog is closed, then the page is left with Back.
    auto closeBoth = [&](HWND dialog) {
        PageDriver::press(dialog, IDOK);
        PageDriver::press(destination, IDCANCEL);
    };
    driver.on(IDD_NETWORK, closeBoth);
    driver.on(IDD_NETWORK_MODERN, closeBoth);
    EXPECT_EQ(showDestinationPage(), 0);
    EXPECT_EQ(shown, c.shown);
    if (c.shown) {
        // The list ends left of the button, by at most 12 pixels.
        EXPECT_LT(list.right, button.left) << "the list runs under the button";
        EXPECT_GE(list.right, button.left - 12) << "the list is narrower than it needs to be";
        // opened() lists the page first and then the network dialog it opened.
        ASSERT_EQ(driver.opened().size(), 2u);
        EXPECT_EQ(driver.opened()[1].id, c.dialog);
    } else {
        EXPECT_EQ(driver.opened().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NetworkButton, ::testing::ValuesIn(kNetworkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every language's template: the list ends just before the network button, in both modes.
TEST(DestinationPage, TheListClearsTheNetworkButtonInEveryLanguage) {
    scratchFolders();
    testenv::PageDriver driver;
    driver.on(0, [](HWND) {});  // the templates are created here, not through the platform
    HMODULE module = GetModuleHandleA(nullptr);
    // The destination template is expected in nine languages.
    std::vector<LANGID> languages = plat::dialogLanguages(module, IDD_DESTINATION);
    EXPECT_EQ(languages.size(), 9u);
    for (bool modern : {false, true}) {
        for (LANGID language : languages) {
            // Each template starts from a reset run, so no state from the previous language or
            // mode carries over.
            resetRun();
            installState.instance = module;
            classicNew();
            installState.modernPaths = modern;
            HRSRC found = FindResourceExA(module, RT_DIALOG, MAKEINTRESOURCEA(IDD_DESTINATION),
                                          language);
            ASSERT_TRUE(found);
            auto dialog =
                static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found)));
            // The page is created modeless with the page procedure and destroyed at the end of
            // each pass.
            HWND page = CreateDialogIndirectParamA(module, dialog, nullptr, destinationPageProc, 0);
            ASSERT_TRUE(page);
            RECT list = rectIn(page, IDC_TARGET_LIST);
            RECT button = rectIn(page, IDC_NETWORK_BUTTON);
            RECT dropped{};
            SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_GETDROPPEDCONTROLRECT, 0,
                                reinterpret_cast<LPARAM>(&dropped));
            EXPECT_LT(list.right, button.left) << "language 0x" << std::hex << language;
            EXPECT_GE(list.right, button.left - 12) << "language 0x" << std::hex << language;
            // The narrowed list still drops down more than 100 pixels.
            EXPECT_GT(dropped.bottom - dropped.top, 100) << "the narrowed list still drops down";
            // Only modern mode makes the list editable.
            EXPECT_EQ(editable(page), modern);
            DestroyWindow(page);
        }
    }
}

// ---- Help and the page's font ------------------------------------------------------------------

TEST(DestinationPage, HelpOpensTheInstallationHelpAndThePageStays) {
    classicNew();
    // The same language code is handed to installationHelpAddress below, so the launched command
    // line must hold that code's help address.
    installState.languageCode = 490;
    INT_PTR result = showWith([](HWND page) {
        PageDriver::press(page, IDC_HELP_BUTTON);
        PageDriver::press(page, IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    // Help launches exactly one command, and the page stays open until Back ends it with 0.
    ASSERT_EQ(plat::launchLog().size(), 1u);
    EXPECT_NE(plat::launchLog()[0].commandLine.find(installationHelpAddress(490)),
              std::string::npos)
        << plat::launchLog()[0].commandLine;
}

namespace {

struct FontCase {
    const char* name;
    int button;
    INT_PTR result;
};

// Back ends with 0 and Next with 1; both must delete the font.
const FontCase kFontCases[] = {{"Back", IDCANCEL, 0}, {"Next", IDOK, 1}};

class PageFont : public ::testing::TestWithParam<FontCase> {};

}  // namespace

// The drive list's font is the page's; it is gone once the page has ended either way. (The
// education target on the network drive keeps this test's folder apart from the others'.)
TEST_P(PageFont, IsDeletedWhenThePageEnds) {
    classicNew();
    installState.educationVersion = true;
    installState.targetGiven = true;
    installState.switchClassic = true;
    // The education target on N: is removed before and after, so Next's write test starts each
    // case on an empty folder.
    installState.targetArgument = "N:\\x";
    testenv::removeTree("N:\\QuilnoE");
    HGDIOBJ font = nullptr;
    bool fontDuringPage = false;
    std::string face;
    INT_PTR result = showWith([&](HWND page) {
        font = reinterpret_cast<HGDIOBJ>(
            SendDlgItemMessageA(page, IDC_TARGET_LIST, WM_GETFONT, 0, 0));
        fontDuringPage = isFont(font);
        LOGFONTA description{};
        // The face name is read only while the handle is still a font.
        if (fontDuringPage && GetObjectA(font, sizeof description, &description))
            face = description.lfFaceName;
        PageDriver::press(page, GetParam().button);
    });
    testenv::removeTree("N:\\QuilnoE");
    EXPECT_EQ(result, GetParam().result);
    EXPECT_TRUE(fontDuringPage);
    // The list's font is Courier.
    EXPECT_EQ(face, "Courier");
    // After the page has ended, the handle no longer names a font.
    EXPECT_FALSE(isFont(font)) << "the page's font outlives it";
}

INSTANTIATE_TEST_SUITE_P(Ends, PageFont, ::testing::ValuesIn(kFontCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- What the page records for later -----------------------------------------------------------

namespace {

struct RecordCase {
    const char* name;
    bool addOn, updateType;
    float version;
    bool associations;
    int code;
};

// Associations are recorded only for a new installation; the package code follows
// packageVersionCodeOf, so 11.125 gives 1113.
const RecordCase kRecordCases[] = {
    {"NewInstallation", false, false, 23.0f, true, 2300},
    {"AddOnPackage", true, false, 11.125f, false, 1113},
    {"Update", false, true, 12.3f, false, 1230},
};

class Records : public ::testing::TestWithParam<RecordCase> {};

}  // namespace

TEST_P(Records, AssociationsAndPackageVersionCode) {
    const RecordCase& c = GetParam();
    classicNew();
    installState.addOnPackage = c.addOn;
    installState.updateType = c.updateType;
    installState.versionNumber = c.version;
    // Set opposite to the expectation, so the check shows the page itself wrote the value.
    installState.registerAssociations = !c.associations;
    // The values are recorded even when the page is left with Back.
    showWith([](HWND page) { PageDriver::press(page, IDCANCEL); });
    EXPECT_EQ(installState.registerAssociations, c.associations);
    EXPECT_EQ(installState.packageVersionCode, c.code);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Records, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });
