// The network-installation dialogs through their real templates: the drive lists of dialog
// 130, its presets, what reopening shows and what Close writes; dialog 140 with the folder
// browser and its judgement of a typed folder, which must agree with the final layout.
#include "base/state.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "run/network.h"
#include "support/pagedriver.h"
#include "support/testenv.h"
#include "target/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using testenv::PageDriver;

namespace {

// Each array is indexed by group number, in the order of installState.groups, so that kChecks[g],
// kDrives[g] and kNoCopies[g] are the check box, drive list and "Do not copy files" box of the
// same group; the loops below and the seen[kGroupTexts] lookups rely on this order.
const int kChecks[] = {IDC_GROUP_MEASUREMENT, IDC_GROUP_SHAPES, IDC_GROUP_BLOCKS,
                       IDC_GROUP_TEXTS,       IDC_GROUP_PLOTTER, IDC_GROUP_SYMBOLS};
const int kDrives[] = {IDC_DRIVE_MEASUREMENT, IDC_DRIVE_SHAPES, IDC_DRIVE_BLOCKS,
                       IDC_DRIVE_TEXTS,       IDC_DRIVE_PLOTTER, IDC_DRIVE_SYMBOLS};
const int kNoCopies[] = {IDC_NOCOPY_MEASUREMENT, IDC_NOCOPY_SHAPES, IDC_NOCOPY_BLOCKS,
                         IDC_NOCOPY_TEXTS,       IDC_NOCOPY_PLOTTER, IDC_NOCOPY_SYMBOLS};

// The labels must match the list entries exactly, blanks included, because select() searches with
// CB_FINDSTRINGEXACT and contains() compares whole strings; the stored drive is the bare "C:",
// "D:" or "N:" without brackets or blanks.
const char kLabelC[] = "  [ C: ] ";
const char kLabelD[] = "  [ D: ] ";
const char kLabelN[] = "  [ N: ] ";

// A box in the indeterminate state counts as unchecked here.
bool isChecked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// A click on a check box as the user makes it: the box toggles and the page is told.
void click(HWND page, int id) {
    // CheckDlgButton sends no notification, so the box is toggled first and BN_CLICKED is sent by
    // hand afterwards; the page's handler then reads the new state, as it would after a real
    // click.
    CheckDlgButton(page, id, isChecked(page, id) ? BST_UNCHECKED : BST_CHECKED);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

// A button handled at once (the page stays open unless the button ends it).
void pressNow(HWND page, int id) {
    // The message is sent, not posted, so the handler has run when this returns; a test can then
    // read state while the page is still open, as the refused-folder test does after a Close that
    // must not go through.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

// Reads every entry of a combo box in list order; the drive labels are nine characters, well
// inside the 64-character buffer.
std::vector<std::string> entries(HWND page, int combo) {
    std::vector<std::string> out;
    int count = static_cast<int>(SendDlgItemMessageA(page, combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char buffer[64] = {};
        SendDlgItemMessageA(page, combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer));
        out.push_back(buffer);
    }
    return out;
}

// An empty string stands for "nothing selected" (CB_ERR), which the tests compare against to see
// that a group has no preset drive.
std::string selected(HWND page, int combo) {
    int index = static_cast<int>(SendDlgItemMessageA(page, combo, CB_GETCURSEL, 0, 0));
    if (index == CB_ERR) return std::string();
    return entries(page, combo).at(static_cast<size_t>(index));
}

// The search starts before the first item (wParam -1), so the whole list is searched; CB_SETCURSEL
// does not notify, so CBN_SELCHANGE is sent by hand to let the page react to the new drive.
void select(HWND page, int combo, const std::string& label) {
    LRESULT index = SendDlgItemMessageA(page, combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(label.c_str()));
    // A failed ASSERT here returns only from select(); the failure is still recorded for the test,
    // which then carries on.
    ASSERT_NE(index, CB_ERR) << label;
    SendDlgItemMessageA(page, combo, CB_SETCURSEL, index, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, combo)));
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The package lies in a folder on C:, so C: stays in the drive lists; the PackageDrive cases show
// that only a package at a drive's root takes that drive out.
void classicMode() {
    installState.modernPaths = false;
    installState.packageFolder = "C:\\pkg";
}

// The window title becomes the caption of the dialog's message boxes, and commonFolder is what the
// folder field shows when nothing was chosen before.
void modernMode() {
    installState.modernPaths = true;
    installState.windowTitle = "Installation QUILNO CAD 23.0";
    installState.commonFolder = "C:\\users\\Public\\Quilno\\";
}

}  // namespace

// ---- Dialog 130 ------------------------------------------------------------------------------

TEST(NetworkDialog, OpensInClassicModeAndReturnsZero) {
    classicMode();
    PageDriver driver;
    driver.on(IDD_NETWORK, [](HWND page) { PageDriver::press(page, IDOK); });
    // OK ends the dialog, and the call returns 0; exactly one page, the classic one, was opened.
    EXPECT_EQ(showNetworkDialog(nullptr), 0);
    ASSERT_EQ(driver.opened().size(), 1u);
    EXPECT_EQ(driver.opened()[0].id, IDD_NETWORK);
}

// Help in either dialog opens the installation help page of the installation's language, as
// the wizard pages do.
TEST(NetworkDialogs, HelpOpensTheInstallationHelp) {
    struct HelpCase {
        bool modern;
        int dialog;
        int languageCode;
        const char* path;
    };
    // Each case pairs a dialog and a language code with the help path expected in the launched
    // command; the codes are only compared by their result.
    const HelpCase cases[] = {{false, IDD_NETWORK, 440, "/en-gb/"},
                              {false, IDD_NETWORK, 490, "/de-de/"},
                              {true, IDD_NETWORK_MODERN, 330, "/en-gb/"},
                              {true, IDD_NETWORK_MODERN, 410, "/de-de/"}};
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.dialog);
        SCOPED_TRACE(c.languageCode);
        // Set up in each pass, because each pass expects exactly one launch of its own.
        plat::recordLaunches(true);
        c.modern ? modernMode() : classicMode();
        installState.languageCode = c.languageCode;
        PageDriver driver;
        driver.on(c.dialog, [&](HWND page) {
            // Help is handled while the page is open, then OK closes it, so the launch and the
            // single opened page both come from this pass.
            pressNow(page, IDC_HELP_BUTTON);
            PageDriver::press(page, IDOK);
        });
        EXPECT_EQ(showNetworkDialog(nullptr), 0);
        EXPECT_EQ(driver.opened().size(), 1u);
        ASSERT_EQ(plat::launchLog().size(), 1u);
        const plat::LaunchRecord& r = plat::launchLog()[0];
        EXPECT_EQ(r.api, "WinExec");
        EXPECT_NE(r.commandLine.find(c.path), std::string::npos) << r.commandLine;
        EXPECT_NE(r.commandLine.find("Quilno_installieren_und_einrichten.htm"), std::string::npos)
            << r.commandLine;
    }
}

TEST(NetworkDialog, OffersFixedAndNetworkDrivesInEveryListWithEverythingOff) {
    classicMode();
    std::vector<std::vector<std::string>> lists;
    bool anyChecked = false, anyEnabled = false;
    PageDriver driver;
    driver.on(IDD_NETWORK, [&](HWND page) {
        // With nothing stored, every group starts unchecked with its drive list and no-copy box
        // disabled and no drive selected; the |= flags collect any exception over all six groups.
        for (int g = 0; g < kNetworkGroupCount; ++g) {
            lists.push_back(entries(page, kDrives[g]));
            anyChecked |= isChecked(page, kChecks[g]) || isChecked(page, kNoCopies[g]);
            anyEnabled |= PageDriver::enabled(page, kDrives[g]) ||
                          PageDriver::enabled(page, kNoCopies[g]);
            EXPECT_EQ(selected(page, kDrives[g]), "");
        }
        PageDriver::press(page, IDOK);
    });
    showNetworkDialog(nullptr);

    ASSERT_EQ(lists.size(), 6u);
    // All six lists are the same, and each holds the fixed and network drives C:, D: and N: but
    // neither A: nor E:.
    for (const auto& list : lists) {
        EXPECT_EQ(list, lists[0]);
        EXPECT_TRUE(contains(list, kLabelC));
        EXPECT_TRUE(contains(list, kLabelD));
        EXPECT_TRUE(contains(list, kLabelN));
        EXPECT_FALSE(contains(list, "  [ A: ] "));  // removable
        EXPECT_FALSE(contains(list, "  [ E: ] "));  // CD-ROM
    }
    EXPECT_FALSE(anyChecked);
    EXPECT_FALSE(anyEnabled);
    // Closing with every group unchecked leaves each placement at its empty default: not
    // elsewhere, no drive, no no-copy.
    for (const GroupPlacement& g : installState.groups) {
        EXPECT_FALSE(g.onOtherDrive);
        EXPECT_EQ(g.drive, "");
        EXPECT_FALSE(g.noCopy);
    }
}

namespace {

struct PackageDriveCase {
    const char* name;
    const char* packageFolder;
    bool offersD;
    bool offersN;
};

// The drive that holds the package at its root is left out of the lists: "D:" and "d:" drop D:,
// "N:" drops N:, while a package in a folder, "D:\pkg", keeps D:; C: is offered in every case.
const PackageDriveCase kPackageDriveCases[] = {
    {"PackageInAFolder", "D:\\pkg", true, true},
    {"PackageAtTheRoot", "D:", false, true},
    {"PackageAtTheRootLowerCase", "d:", false, true},
    {"PackageAtTheNetworkRoot", "N:", true, false},
};

class PackageDrive : public ::testing::TestWithParam<PackageDriveCase> {};

}  // namespace

TEST_P(PackageDrive, TheRootOfThePackageIsNotOffered) {
    const PackageDriveCase& c = GetParam();
    classicMode();
    installState.packageFolder = c.packageFolder;
    std::vector<std::string> list;
    PageDriver driver;
    driver.on(IDD_NETWORK, [&](HWND page) {
        // The texts list stands for all lists, since the first dialog test shows them identical.
        list = entries(page, IDC_DRIVE_TEXTS);
        PageDriver::press(page, IDOK);
    });
    showNetworkDialog(nullptr);
    EXPECT_EQ(contains(list, kLabelD), c.offersD);
    EXPECT_EQ(contains(list, kLabelN), c.offersN);
    EXPECT_TRUE(contains(list, kLabelC));
}

// The name generator gives each instance the readable name of its case instead of a number.
INSTANTIATE_TEST_SUITE_P(Folders, PackageDrive, ::testing::ValuesIn(kPackageDriveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Shapes and basic blocks follow the measurement systems, texts the basic blocks, plotter and
// symbols the texts; a group checked takes its preset's drive, which the user may change.
TEST(NetworkDialog, CheckedGroupsTakeTheDriveOfTheirPreset) {
    // Worked chain: measurement is set to N:, so shapes and blocks are preset to N:; blocks is
    // changed to D:, so texts is preset to D:; texts is changed to C:, so plotter and symbols are
    // preset to C:.
    classicMode();
    std::map<int, std::string> preselected;
    bool controlsFollow = true;
    PageDriver driver;
    driver.on(IDD_NETWORK, [&](HWND page) {
        click(page, IDC_GROUP_MEASUREMENT);
        select(page, IDC_DRIVE_MEASUREMENT, kLabelN);
        click(page, IDC_GROUP_SHAPES);
        preselected[IDC_DRIVE_SHAPES] = selected(page, IDC_DRIVE_SHAPES);
        click(page, IDC_GROUP_BLOCKS);
        preselected[IDC_DRIVE_BLOCKS] = selected(page, IDC_DRIVE_BLOCKS);
        select(page, IDC_DRIVE_BLOCKS, kLabelD);
        click(page, IDC_GROUP_TEXTS);
        preselected[IDC_DRIVE_TEXTS] = selected(page, IDC_DRIVE_TEXTS);
        select(page, IDC_DRIVE_TEXTS, kLabelC);
        click(page, IDC_GROUP_PLOTTER);
        preselected[IDC_DRIVE_PLOTTER] = selected(page, IDC_DRIVE_PLOTTER);
        click(page, IDC_GROUP_SYMBOLS);
        preselected[IDC_DRIVE_SYMBOLS] = selected(page, IDC_DRIVE_SYMBOLS);
        // Every checked group has both its drive list and its no-copy box enabled.
        for (int g = 0; g < kNetworkGroupCount; ++g)
            controlsFollow &= PageDriver::enabled(page, kDrives[g]) &&
                              PageDriver::enabled(page, kNoCopies[g]);
        // Unchecking disables the group's controls again.
        click(page, IDC_GROUP_PLOTTER);
        controlsFollow &= !PageDriver::enabled(page, IDC_DRIVE_PLOTTER) &&
                          !PageDriver::enabled(page, IDC_NOCOPY_PLOTTER);
        // Checked again, the plotter group is placed at Close with its drive C:.
        click(page, IDC_GROUP_PLOTTER);
        // Set without a notification: Close reads the no-copy box as it stands, so only texts ends
        // with noCopy true.
        CheckDlgButton(page, IDC_NOCOPY_TEXTS, BST_CHECKED);
        PageDriver::press(page, IDOK);
    });
    showNetworkDialog(nullptr);

    EXPECT_EQ(preselected[IDC_DRIVE_SHAPES], kLabelN);
    EXPECT_EQ(preselected[IDC_DRIVE_BLOCKS], kLabelN);
    EXPECT_EQ(preselected[IDC_DRIVE_TEXTS], kLabelD);
    EXPECT_EQ(preselected[IDC_DRIVE_PLOTTER], kLabelC);
    EXPECT_EQ(preselected[IDC_DRIVE_SYMBOLS], kLabelC);
    EXPECT_TRUE(controlsFollow);
    // The stored drives in group order, the labels stripped to their drive letters.
    const char* stored[] = {"N:", "N:", "D:", "C:", "C:", "C:"};
    for (int g = 0; g < kNetworkGroupCount; ++g) {
        EXPECT_TRUE(installState.groups[g].onOtherDrive) << g;
        EXPECT_EQ(installState.groups[g].drive, stored[g]) << g;
        EXPECT_EQ(installState.groups[g].noCopy, g == kGroupTexts) << g;
    }
}

TEST(NetworkDialog, ReopeningShowsTheStoredChoicesWithTheirControlsEnabled) {
    classicMode();
    // Placements are given as {onOtherDrive, drive, noCopy}, the order the later checks read them
    // back in.
    installState.groups[kGroupMeasurementSystems] = {true, "N:", true};
    installState.groups[kGroupTexts] = {true, "D:", false};
    // A no-copy value without a placement: the page shows it but keeps the box disabled, and Close
    // clears it.
    installState.groups[kGroupPlotter] = {false, "", true};
    struct Seen {
        bool checked, drivesEnabled, noCopyChecked, noCopyEnabled;
        std::string drive;
    };
    std::vector<Seen> seen;
    PageDriver driver;
    driver.on(IDD_NETWORK, [&](HWND page) {
        for (int g = 0; g < kNetworkGroupCount; ++g)
            seen.push_back({isChecked(page, kChecks[g]), PageDriver::enabled(page, kDrives[g]),
                            isChecked(page, kNoCopies[g]), PageDriver::enabled(page, kNoCopies[g]),
                            selected(page, kDrives[g])});
        PageDriver::press(page, IDOK);
    });
    showNetworkDialog(nullptr);

    ASSERT_EQ(seen.size(), 6u);
    const Seen& systems = seen[kGroupMeasurementSystems];
    EXPECT_TRUE(systems.checked && systems.drivesEnabled && systems.noCopyChecked &&
                systems.noCopyEnabled);
    EXPECT_EQ(systems.drive, kLabelN);
    const Seen& texts = seen[kGroupTexts];
    EXPECT_TRUE(texts.checked && texts.drivesEnabled && !texts.noCopyChecked && texts.noCopyEnabled);
    EXPECT_EQ(texts.drive, kLabelD);
    // Stored without a drive: its no-copy box shows the stored value, but stays off.
    const Seen& plotter = seen[kGroupPlotter];
    // The plotter's no-copy box is checked yet disabled, since its group is not checked.
    EXPECT_TRUE(!plotter.checked && !plotter.drivesEnabled && plotter.noCopyChecked &&
                !plotter.noCopyEnabled);
    // A group with no stored drive shows no selection.
    EXPECT_EQ(seen[kGroupShapes].drive, "");
    // Closing again changes nothing for the checked groups; an unchecked group's "Do not
    // copy files" does not outlive it.
    EXPECT_TRUE(installState.groups[kGroupMeasurementSystems].onOtherDrive);
    EXPECT_EQ(installState.groups[kGroupMeasurementSystems].drive, "N:");
    EXPECT_TRUE(installState.groups[kGroupMeasurementSystems].noCopy);
    EXPECT_EQ(installState.groups[kGroupTexts].drive, "D:");
    EXPECT_FALSE(installState.groups[kGroupPlotter].onOtherDrive);
    EXPECT_FALSE(installState.groups[kGroupPlotter].noCopy);
}

// A stored group keeps its drive when it is checked again: the preset is only for a group
// that has no placement yet.
TEST(NetworkDialog, StoredGroupIsNotPresetAgain) {
    classicMode();
    // Shapes is stored on D: while its preset source, measurement, is on N:; unchecking and
    // checking it again must bring back D:, not N:.
    installState.groups[kGroupMeasurementSystems] = {true, "N:", false};
    installState.groups[kGroupShapes] = {true, "D:", false};
    std::string shapes;
    PageDriver driver;
    driver.on(IDD_NETWORK, [&](HWND page) {
        click(page, IDC_GROUP_SHAPES);
        click(page, IDC_GROUP_SHAPES);
        shapes = selected(page, IDC_DRIVE_SHAPES);
        PageDriver::press(page, IDOK);
    });
    showNetworkDialog(nullptr);
    EXPECT_EQ(shapes, kLabelD);
    EXPECT_EQ(installState.groups[kGroupShapes].drive, "D:");
}

// Close writes the checked groups that have a drive. A group checked without a drive to
// select (here a stored drive Q: that this machine does not have, and a group whose preset
// has none) keeps what it had. A group the user unchecked is no longer placed elsewhere, and
// its "Do not copy files" no longer keeps the update from copying its files.
TEST(NetworkDialog, CloseWritesCheckedGroupsWithADriveAndClearsUncheckedOnes) {
    // Blocks is stored with no-copy, texts on Q:, a drive missing from the lists; measurement is
    // not placed, so shapes has nothing to be preset from.
    classicMode();
    installState.groups[kGroupBasicBlocks] = {true, "D:", true};
    installState.groups[kGroupTexts] = {true, "Q:", false};
    std::string shapesSelection = "unread";
    PageDriver driver;
    driver.on(IDD_NETWORK, [&](HWND page) {
        click(page, IDC_GROUP_BLOCKS);  // unchecked now
        click(page, IDC_GROUP_SHAPES);  // no measurement drive to take over
        // Expected empty: the shapes preset would come from measurement, which has no drive.
        shapesSelection = selected(page, IDC_DRIVE_SHAPES);
        // The no-copy box of a checked group is written at Close even when the group has no drive,
        // as the check on g[kGroupShapes].noCopy shows.
        CheckDlgButton(page, IDC_NOCOPY_SHAPES, BST_CHECKED);
        // Symbols is preset from texts, whose Q: is not in the list, so its drive is picked by
        // hand.
        click(page, IDC_GROUP_SYMBOLS);
        select(page, IDC_DRIVE_SYMBOLS, kLabelN);
        PageDriver::press(page, IDCANCEL);  // the window's close command closes as well
    });
    showNetworkDialog(nullptr);

    EXPECT_EQ(shapesSelection, "");
    const auto& g = installState.groups;
    // Unchecked, blocks loses both its placement and its no-copy value.
    EXPECT_FALSE(g[kGroupBasicBlocks].onOtherDrive);
    EXPECT_FALSE(g[kGroupBasicBlocks].noCopy);
    // Texts stays checked but no drive could be selected, so it keeps its stored Q:.
    EXPECT_TRUE(g[kGroupTexts].onOtherDrive);
    EXPECT_EQ(g[kGroupTexts].drive, "Q:");
    EXPECT_FALSE(g[kGroupShapes].onOtherDrive);
    EXPECT_EQ(g[kGroupShapes].drive, "");
    EXPECT_TRUE(g[kGroupShapes].noCopy);
    EXPECT_TRUE(g[kGroupSymbols].onOtherDrive);
    EXPECT_EQ(g[kGroupSymbols].drive, "N:");
    EXPECT_FALSE(g[kGroupMeasurementSystems].onOtherDrive);

    // Reopened, the unchecked group shows unchecked, its controls off.
    bool blocksChecked = true, blocksDriveOn = true;
    // A second opening reads back what the first Close wrote.
    driver.on(IDD_NETWORK, [&](HWND page) {
        blocksChecked = IsDlgButtonChecked(page, IDC_GROUP_BLOCKS) == BST_CHECKED;
        blocksDriveOn = IsWindowEnabled(GetDlgItem(page, IDC_DRIVE_BLOCKS));
        PageDriver::press(page, IDOK);
    });
    showNetworkDialog(nullptr);
    EXPECT_FALSE(blocksChecked);
    EXPECT_FALSE(blocksDriveOn);
    EXPECT_FALSE(installState.groups[kGroupBasicBlocks].onOtherDrive);
}

// ---- Dialog 140 ------------------------------------------------------------------------------

TEST(CommonFilesDialog, OpensInModernModeShowingTheCommonFolder) {
    // commonNoCopy is stored while commonElsewhere is not, so the page shows the no-copy box
    // checked but every control of the common folder disabled.
    modernMode();
    installState.commonNoCopy = true;
    std::string folder;
    bool elsewhere = true, fieldEnabled = true, findEnabled = true, noCopyEnabled = true,
         noCopyChecked = false;
    PageDriver driver;
    driver.on(IDD_NETWORK_MODERN, [&](HWND page) {
        folder = PageDriver::text(page, IDC_COMMON_FOLDER);
        elsewhere = isChecked(page, IDC_COMMON_ELSEWHERE);
        fieldEnabled = PageDriver::enabled(page, IDC_COMMON_FOLDER);
        findEnabled = PageDriver::enabled(page, IDC_COMMON_FIND);
        noCopyEnabled = PageDriver::enabled(page, IDC_COMMON_NOCOPY);
        noCopyChecked = isChecked(page, IDC_COMMON_NOCOPY);
        PageDriver::press(page, IDOK);
    });
    EXPECT_EQ(showNetworkDialog(nullptr), 0);

    ASSERT_EQ(driver.opened().size(), 1u);
    EXPECT_EQ(driver.opened()[0].id, IDD_NETWORK_MODERN);
    EXPECT_EQ(folder, "C:\\users\\Public\\Quilno\\");
    EXPECT_FALSE(elsewhere || fieldEnabled || findEnabled || noCopyEnabled);
    EXPECT_TRUE(noCopyChecked);
    // Closed with the box off: the field's text is kept, and files that exist in no other
    // folder are copied after all.
    EXPECT_FALSE(installState.commonElsewhere);
    EXPECT_FALSE(installState.commonNoCopy);
    EXPECT_EQ(installState.commonFolderChoice, "C:\\users\\Public\\Quilno\\");
}

TEST(CommonFilesDialog, ReopeningShowsTheStoredFolderWithItsControlsEnabled) {
    modernMode();
    installState.commonElsewhere = true;
    // Stored without a trailing backslash and shown exactly as stored.
    installState.commonFolderChoice = "N:\\Shared\\Quilno";
    std::string folder;
    bool elsewhere = false, enabled = false;
    PageDriver driver;
    driver.on(IDD_NETWORK_MODERN, [&](HWND page) {
        folder = PageDriver::text(page, IDC_COMMON_FOLDER);
        elsewhere = isChecked(page, IDC_COMMON_ELSEWHERE);
        enabled = PageDriver::enabled(page, IDC_COMMON_FOLDER) &&
                  PageDriver::enabled(page, IDC_COMMON_FIND) &&
                  PageDriver::enabled(page, IDC_COMMON_NOCOPY);
        PageDriver::press(page, IDOK);
    });
    showNetworkDialog(nullptr);
    EXPECT_EQ(folder, "N:\\Shared\\Quilno");
    EXPECT_TRUE(elsewhere);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(installState.commonElsewhere);
    EXPECT_EQ(installState.commonFolderChoice, "N:\\Shared\\Quilno");
}

namespace {

struct FindCase {
    const char* name;
    plat::BrowseAnswer answer;
    const char* field;
};

// Only a picked folder replaces the field; a cancelled browser and a folder without a file-system
// path both leave the earlier "D:\Alt".
const FindCase kFindCases[] = {
    {"Picked", {plat::BrowseAnswerKind::picked, "N:\\Daten\\Quilno"}, "N:\\Daten\\Quilno"},
    {"Cancelled", {plat::BrowseAnswerKind::cancelled, ""}, "D:\\Alt"},
    {"VirtualFolder", {plat::BrowseAnswerKind::noFileSystemPath, ""}, "D:\\Alt"},
};

class Find : public ::testing::TestWithParam<FindCase> {};

}  // namespace

TEST_P(Find, FillsTheFieldOnlyWithAConfirmedFolder) {
    const FindCase& c = GetParam();
    modernMode();
    installState.commonElsewhere = true;
    installState.commonFolderChoice = "D:\\Alt";
    // One scripted answer for the single browse the test makes.
    plat::scriptFolderBrowser({c.answer});
    std::string field;
    HWND dialog = nullptr;
    PageDriver driver;
    driver.on(IDD_NETWORK_MODERN, [&](HWND page) {
        dialog = page;
        // Find is handled at once, so the field can be read before OK closes the page, and OK
        // stores whatever the field then holds.
        pressNow(page, IDC_COMMON_FIND);
        field = PageDriver::text(page, IDC_COMMON_FOLDER);
        PageDriver::press(page, IDOK);
    });
    showNetworkDialog(nullptr);

    EXPECT_EQ(field, c.field);
    EXPECT_EQ(installState.commonFolderChoice, c.field);
    ASSERT_EQ(plat::folderBrowserLog().size(), 1u);
    const plat::FolderBrowserRecord& asked = plat::folderBrowserLog()[0];
    // The browser is owned by the dialog, not by the desktop.
    EXPECT_EQ(asked.owner, dialog);
    EXPECT_EQ(asked.title, "!QUILNO - Select folder...");
    EXPECT_EQ(asked.flags, 65u);
    // The browser starts from the field's current text.
    EXPECT_EQ(asked.displayName, "D:\\Alt");
}

INSTANTIATE_TEST_SUITE_P(Answers, Find, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommonFilesDialog, UncheckingClearsThePlacementButKeepsTheText) {
    modernMode();
    installState.commonElsewhere = true;
    installState.commonNoCopy = true;
    installState.commonFolderChoice = "N:\\Shared\\Quilno";
    bool disabled = false;
    PageDriver driver;
    driver.on(IDD_NETWORK_MODERN, [&](HWND page) {
        // Unchecking disables the field, Find and the no-copy box together; closing then clears
        // both flags while the choice keeps its text.
        click(page, IDC_COMMON_ELSEWHERE);
        disabled = !PageDriver::enabled(page, IDC_COMMON_FOLDER) &&
                   !PageDriver::enabled(page, IDC_COMMON_FIND) &&
                   !PageDriver::enabled(page, IDC_COMMON_NOCOPY);
        PageDriver::press(page, IDCANCEL);  // the window's close command
    });
    showNetworkDialog(nullptr);
    EXPECT_TRUE(disabled);
    EXPECT_FALSE(installState.commonElsewhere);
    EXPECT_FALSE(installState.commonNoCopy);
    EXPECT_EQ(installState.commonFolderChoice, "N:\\Shared\\Quilno");
}

// ---- Dialog 140: what a typed folder may be ----------------------------------------------

namespace {

// Program files, public and application-data folders inside the test's folder, so that
// finishLayout can create the installation's folders there.
void scratchMachine() {
    // The x86 program-files variable is set but that folder is not created here.
    std::string root = testenv::scratch();
    testenv::makeFolder(root + "pf64");
    testenv::makeFolder(root + "public");
    testenv::makeFolder(root + "appdata");
    testenv::setEnv("ProgramW6432", (root + "pf64").c_str());
    testenv::setEnv("ProgramFiles(x86)", (root + "pf32").c_str());
    testenv::setEnv("PUBLIC", (root + "public").c_str());
    testenv::setEnv("APPDATA", (root + "appdata").c_str());
    installState.x64Variant = true;
}

struct AcceptedCase {
    const char* name;
    const char* typed;
    const char* stored;  // commonFolderChoice
    const char* common;  // commonFolder after finishLayout
};

const AcceptedCase kAccepted[] = {
    {"ForwardSlashes", "D:/Shared/Quilno", "D:\\Shared\\Quilno", "D:\\Shared\\Quilno\\"},
    {"Backslashes", "D:\\Shared\\Quilno", "D:\\Shared\\Quilno", "D:\\Shared\\Quilno\\"},
    {"TrailingBackslashAndBlanks", "N:\\Quilno\\   ", "N:\\Quilno\\", "N:\\Quilno\\"},
    {"NetworkName", "\\\\srv\\data\\Quilno", "\\\\srv\\data\\Quilno", "\\\\srv\\data\\Quilno\\"},
    {"NetworkNameWithSlashes", "//srv/data", "\\\\srv\\data", "\\\\srv\\data\\"},
    {"DriveRoot", "N:\\", "N:\\", "N:\\"},
};

class AcceptedFolder : public ::testing::TestWithParam<AcceptedCase> {};

}  // namespace

TEST_P(AcceptedFolder, IsStoredWithBackslashesAndBecomesTheCommonFolder) {
    const AcceptedCase& c = GetParam();
    scratchMachine();
    modernMode();
    // The modern layout is worked out first, so that finishLayout has a public common folder to
    // replace with the typed one.
    ASSERT_TRUE(modernLayout("Quilno", TargetName::typed));
    PageDriver driver;
    driver.on(IDD_NETWORK_MODERN, [&](HWND page) {
        // The field is enabled only once the box is checked; the text is then set directly, and OK
        // reads it.
        click(page, IDC_COMMON_ELSEWHERE);
        SetDlgItemTextA(page, IDC_COMMON_FOLDER, c.typed);
        PageDriver::press(page, IDOK);
    });
    showNetworkDialog(nullptr);

    // An accepted folder raises no message box; shownMessages() describes any that appeared.
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_TRUE(installState.commonElsewhere);
    EXPECT_EQ(installState.commonFolderChoice, c.stored);
    // finishLayout turns the stored choice into the common folder and marks it as relocated.
    ASSERT_TRUE(finishLayout());
    EXPECT_EQ(installState.commonFolder, c.common);
    EXPECT_TRUE(installState.relocatedCommon);
}

INSTANTIATE_TEST_SUITE_P(Texts, AcceptedFolder, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Three characters of drive and backslash plus 300 more, longer than the usual 260-character path
// limit.
const std::string kOverlong = "D:\\" + std::string(300, 'x');

struct RefusedCase {
    const char* name;
    std::string typed;
};

// Each text is refused both by the dialog and by the final layout: empty, relative,
// drive-relative, a character not allowed in names, a parent-folder step, a name ending in a full
// stop, a server without a share, and an overlong path.
const RefusedCase kRefused[] = {
    {"Empty", ""},
    {"Relative", "Shared\\Quilno"},
    {"DriveRelative", "D:Shared"},
    {"ForbiddenCharacter", "D:\\Sha|red"},
    {"ParentFolder", "D:\\Shared\\..\\Windows"},
    {"NameEndingInAFullStop", "D:\\Shared.\\Quilno"},
    {"ServerWithoutShare", "\\\\srv"},
    {"Overlong", kOverlong},
};

class RefusedFolder : public ::testing::TestWithParam<RefusedCase> {};

}  // namespace

// The dialog stays open with the message; nothing is stored until the folder is usable, and
// the final layout would not have taken it either.
TEST_P(RefusedFolder, KeepsTheDialogOpenWithAMessage) {
    const RefusedCase& c = GetParam();
    scratchMachine();
    modernMode();
    ASSERT_TRUE(modernLayout("Quilno", TargetName::typed));
    // The public common folder that modernLayout chose, which finishLayout must keep when the
    // choice is refused.
    const std::string publicCommon = installState.commonFolder;
    // The one scripted answer dismisses the refusal message, so the page stays open afterwards.
    plat::scriptMessageBoxes({IDOK});
    std::string message;
    bool storedMeanwhile = true;
    HWND dialog = nullptr;
    PageDriver driver;
    driver.on(IDD_NETWORK_MODERN, [&](HWND page) {
        dialog = page;
        // The refusal's wording comes from a hidden text of the template, so the message box text
        // is checked against each language's own words.
        message = PageDriver::text(page, IDC_MSG_COMMON_FOLDER_INVALID);
        click(page, IDC_COMMON_ELSEWHERE);
        // The no-copy box is checked before the refused Close, so the final commonNoCopy shows
        // that the corrected Close read it, not the refused one.
        CheckDlgButton(page, IDC_COMMON_NOCOPY, BST_CHECKED);
        SetDlgItemTextA(page, IDC_COMMON_FOLDER, c.typed.c_str());
        // Close with the refused text: the message appears and nothing is written to installState.
        pressNow(page, IDOK);
        storedMeanwhile = installState.commonElsewhere || installState.commonNoCopy ||
                          !installState.commonFolderChoice.empty();
        // Corrected, the same Close goes through: the page was still open.
        SetDlgItemTextA(page, IDC_COMMON_FOLDER, "N:\\Quilno");
        // With a usable folder the same Close now ends the dialog and writes the choice and the
        // no-copy value.
        PageDriver::press(page, IDOK);
    });
    showNetworkDialog(nullptr);

    EXPECT_FALSE(storedMeanwhile);
    ASSERT_FALSE(message.empty());
    ASSERT_EQ(plat::messageBoxLog().size(), 1u);
    const plat::MessageBoxRecord& box = plat::messageBoxLog()[0];
    EXPECT_EQ(box.owner, dialog);
    EXPECT_EQ(box.caption, "Installation QUILNO CAD 23.0");
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    // The message box text begins with the template's hidden text; anything after it is not
    // checked.
    EXPECT_EQ(box.text.substr(0, message.size()), message);
    EXPECT_EQ(installState.commonFolderChoice, "N:\\Quilno");
    EXPECT_TRUE(installState.commonNoCopy);

    // The layout agrees: the refused text would have been dropped there.
    EXPECT_EQ(commonFolderOfChoice(c.typed), "");
    installState.commonFolderChoice = c.typed;
    ASSERT_TRUE(finishLayout());
    EXPECT_EQ(installState.commonFolder, publicCommon);
    EXPECT_FALSE(installState.relocatedCommon);
}

INSTANTIATE_TEST_SUITE_P(Texts, RefusedFolder, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {
// Returning TRUE only for WM_INITDIALOG lets the system give the default focus; every other
// message gets the default dialog handling, which is all a template read needs.
INT_PTR CALLBACK inert(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }
}  // namespace

// The message exists, hidden, in every language of the dialog, each in its own words.
TEST(CommonFilesDialog, InvalidFolderMessageInEveryLanguage) {
    PageDriver driver;
    driver.on(0, [](HWND) {});  // templates created directly, past the installer's pages
    HMODULE module = GetModuleHandleA(nullptr);
    std::set<std::string> texts;
    // Every language that has a template of the dialog is created in turn, straight from its
    // resource, without an owner.
    for (LANGID language : plat::dialogLanguages(module, IDD_NETWORK_MODERN)) {
        HRSRC found = FindResourceExA(module, RT_DIALOG, MAKEINTRESOURCEA(IDD_NETWORK_MODERN),
                                      language);
        ASSERT_TRUE(found);
        const DLGTEMPLATE* dialog =
            static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found)));
        HWND window = CreateDialogIndirectParamA(module, dialog, nullptr, inert, 0);
        ASSERT_TRUE(window);
        std::string text = PageDriver::text(window, IDC_MSG_COMMON_FOLDER_INVALID);
        // The message text is present but hidden, and each language's wording carries the example
        // folder "N:\Quilno".
        EXPECT_FALSE(PageDriver::visible(window, IDC_MSG_COMMON_FOLDER_INVALID));
        EXPECT_NE(text.find("N:\\Quilno"), std::string::npos) << text;
        texts.insert(text);
        // Each window is destroyed before the next language is created.
        DestroyWindow(window);
    }
    // Four distinct texts: the wordings differ from language to language.
    EXPECT_EQ(texts.size(), 4u);
}
