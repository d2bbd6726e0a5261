/*
 * Computes the folder layout of an installation into the shared installState. Base folders come
 * from environment variables with fixed fallbacks: program files (32 and 64 bit), the public
 * folder and the user folder. A classic layout puts system, common and local folders in one
 * drive-level folder. A modern layout builds them from the program-files, public and user folders
 * plus one home name. finishLayout checks the chosen target, creates the folders and applies a
 * relocated common folder. The list labels built here are read back by fixed character offsets, so
 * their formats and the parsers must change together.
 */
#include "target/layout.h"

#include "base/messages.h"
#include "base/primitives.h"
#include "base/state.h"
#include "platform/platform.h"
#include "settings/settingsfile.h"

#include <algorithm>

namespace {

// The target folder is limited to 256 characters; the other folders, which carry a trailing
// backslash, to kMaxPath.
constexpr size_t kTargetFolderLimit = 256;  // the destination page's path field
constexpr size_t kFolderLimit = static_cast<size_t>(kMaxPath);

constexpr const char kProgramFiles64Fallback[] = "C:\\Program Files";
constexpr const char kProgramFiles32Fallback[] = "C:\\Program Files (x86)";
constexpr const char kPublicFallback[] = "C:\\Users\\Public\\";
constexpr const char kHomeClassic[] = "Quilno";
constexpr const char kCollectTail[] = "\\_collect\\quilno";
constexpr const char kCollectFallback[] = "C:\\_collect\\quilno";

// Strips every trailing backslash: "C:\A\\" becomes "C:\A", and a drive root "C:\" becomes "C:".
std::string withoutBackslash(std::string_view folder) {
    std::string out(folder);
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

bool sameFolder(std::string_view a, std::string_view b) {
    return sameTextIgnoringCase(a, b, static_cast<int>(std::max(a.size(), b.size())));
}

// An environment variable naming an absolute folder that fits a 260-character field with its
// trailing backslash; empty otherwise (unset, empty, relative or too long).
std::string folderVariable(const char* name) {
    char buffer[kMaxPath + 1] = {};
    // The call returns 0 for an unset or empty variable, and the needed size (larger than the
    // buffer) when the value does not fit. Both cases count as no folder.
    DWORD n = plat::GetEnvironmentVariableA(name, buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return std::string();
    std::string value(buffer, n);
    if (!isAbsoluteFolder(value) || withBackslash(value).size() > kFolderLimit)
        return std::string();
    return value;
}

// A folder path below a base folder, as typed or registered: one or more folder names
// separated by single backslashes, none of them "." or "..", none ending in a blank or a
// full stop (Windows would drop those), no character that Windows refuses in a name.
bool isFolderName(std::string_view name) {
    if (name.empty()) return false;
    size_t start = 0;
    // A trailing or doubled backslash yields an empty part and is refused: "A\" and "A\\B" fail,
    // "A\B" passes. After the last part, start passes name.size() and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find('\\', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (part.back() == ' ' || part.back() == '.') return false;
        for (char c : part) {
            unsigned char u = static_cast<unsigned char>(c);
            // Control characters below 32 and the reserved characters are refused.
            if (u < 32 || std::string_view("<>:\"/|?*").find(c) != std::string_view::npos)
                return false;
        }
        start = end + 1;
    }
    return true;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The layouts build on the base folders; a page normally works them out when it opens.
void ensureBaseFolders() {
    // Each base folder is worked out only while still empty, so its environment read and any error
    // box happen once.
    if (installState.publicFolder.empty()) publicBaseFolder();
    if (installState.userFolder.empty()) userBaseFolder();
}

// Leaves no usable target behind after a refused layout.
bool refuseLayout() {
    // Returns false so that callers can refuse with a single return statement.
    InstallState& s = installState;
    s.targetFolder.clear();
    s.systemFolder.clear();
    s.commonFolder.clear();
    s.localFolder.clear();
    s.movedFromOtherVariant = false;
    s.previousSystemFolder.clear();
    return false;
}

bool applyClassic(std::string_view drive, std::string_view homeName) {
    InstallState& s = installState;
    // The classic home name must be a single folder name. For example, drive "D:\" and "Quilno"
    // give target "D:\Quilno", and all three folders become "D:\Quilno\".
    if (!isDriveText(drive) || !isFolderName(homeName) ||
        homeName.find('\\') != std::string_view::npos)
        return refuseLayout();
    std::string target = std::string(drive.substr(0, 2)) + "\\" + std::string(homeName);
    if (target.size() > kTargetFolderLimit) return refuseLayout();
    s.targetFolder = target;
    s.systemFolder = target + "\\";
    s.commonFolder = s.systemFolder;
    s.localFolder = s.systemFolder;
    s.movedFromOtherVariant = false;
    s.previousSystemFolder.clear();
    return true;
}

// Modern folders of `name` below the given program-files folder.
bool applyModern(const std::string& programFiles, const std::string& name) {
    InstallState& s = installState;
    // Unlike the classic case, the name may span several levels, e.g. "Quilno\23". The public and
    // user folders already end in a backslash.
    if (!isFolderName(name)) return refuseLayout();
    std::string target = programFiles + "\\" + name;
    std::string common = s.publicFolder + name + "\\";
    std::string local = s.userFolder + name + "\\";
    if (target.size() > kTargetFolderLimit || common.size() > kFolderLimit ||
        local.size() > kFolderLimit)
        return refuseLayout();
    s.targetFolder = target;
    s.systemFolder = target + "\\";
    s.commonFolder = common;
    s.localFolder = local;
    return true;
}

}  // namespace

std::string commonFolderChoiceText(std::string_view typed) {
    // Cuts the text at the first nul, trims it and turns forward slashes into backslashes.
    std::string text = trimmedText(beforeNul(typed));
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::string commonFolderOfChoice(std::string_view typed) {
    std::string folder = withoutBackslash(commonFolderChoiceText(typed));
    if (!isAbsoluteFolder(folder)) return std::string();
    // Below the drive ("X:") or the network name's leading backslashes, only folder names.
    std::string_view below = std::string_view(folder).substr(2);
    if (!below.empty() && below.front() == '\\' && isDriveText(folder)) below.remove_prefix(1);
    if (!below.empty() && !isFolderName(below)) return std::string();
    folder += '\\';
    // Too long with its trailing backslash gives an empty result, just as an invalid choice does.
    return folder.size() <= kFolderLimit ? folder : std::string();
}

// ---- Base folders ------------------------------------------------------------------------

void resolveProgramFilesFolder() {
    InstallState& s = installState;
    // A non-empty programFilesFolder marks the base folders as resolved. Later changes of
    // x64Variant therefore do not update it; only programFilesFolderOf follows the flag.
    if (!s.programFilesFolder.empty()) return;
    // A trailing backslash would double the one put between the folder and the name.
    s.programFiles32Folder = withoutBackslash(folderVariable("ProgramFiles(x86)"));
    s.programFiles64Folder = withoutBackslash(folderVariable("ProgramW6432"));
    s.programFilesFolder = programFilesFolderOf(s.x64Variant);
}

std::string programFilesFolderOf(bool x64) {
    const InstallState& s = installState;
    const std::string& value = x64 ? s.programFiles64Folder : s.programFiles32Folder;
    if (!value.empty()) return value;
    return x64 ? kProgramFiles64Fallback : kProgramFiles32Fallback;
}

void publicBaseFolder() {
    InstallState& s = installState;
    std::string value = folderVariable("PUBLIC");
    if (value.empty()) {
        // The fallback is used together with an error box. Every call also resets commonFolder to
        // the public folder.
        s.publicFolder = kPublicFallback;
        infoBox("Could not determine public folder!!!", MB_ICONERROR);
    } else {
        s.publicFolder = withBackslash(value);
    }
    s.commonFolder = s.publicFolder;
}

void userBaseFolder() {
    InstallState& s = installState;
    std::string value = folderVariable("APPDATA");
    if (value.empty()) {
        // Without APPDATA the user folder falls back to the public folder, which is worked out
        // first if needed.
        if (s.publicFolder.empty()) publicBaseFolder();
        s.userFolder = s.publicFolder;
        infoBox("Could not determine user folder!!!", MB_ICONERROR);
    } else {
        s.userFolder = withBackslash(value);
    }
    s.localFolder = s.userFolder;
}

// ---- Layouts -----------------------------------------------------------------------------

bool classicLayout(std::string_view drive) {
    return applyClassic(drive, installState.homeName);
}

bool modernLayout(std::string_view typed, TargetName from) {
    InstallState& s = installState;
    resolveProgramFilesFolder();
    ensureBaseFolders();
    std::string name = trimmedText(typed);
    // Only the update list names registered installations; a typed "Common Files (32b)"
    // must not move a folder of another program into the new one.
    bool moved = from == TargetName::updateEntry &&
                 (endsWith(name, kSuffix32) || endsWith(name, kSuffix64));
    // Six characters are cut as the suffix. The remaining name is taken as the registered
    // installation, whose old folder lies in the other variant's program-files folder.
    if (moved) name.resize(name.size() - 6);
    if (!applyModern(s.programFilesFolder, name)) return false;
    s.movedFromOtherVariant = moved;
    s.previousSystemFolder.clear();
    if (moved) {
        std::string previous = programFilesFolderOf(!s.x64Variant) + "\\" + name;
        // A too-long previous folder refuses the whole layout, clearing what applyModern has just
        // set.
        if (previous.size() > kTargetFolderLimit) return refuseLayout();
        s.previousSystemFolder = previous;
    }
    return true;
}

bool listedLayout(std::string_view label) {
    InstallState& s = installState;
    if (isClassicSourceLabel(label)) {
        // A classic label always resets the home name to "Quilno".
        s.homeName = kHomeClassic;
        return applyClassic(driveOfClassicSourceLabel(label), s.homeName);
    }
    resolveProgramFilesFolder();
    ensureBaseFolders();
    s.listedIs64 = modernSourceLabelIs64(label);
    return applyModern(programFilesFolderOf(s.listedIs64), nameOfModernSourceLabel(label));
}

bool finishLayout() {
    InstallState& s = installState;
    // Cleared on every call, so only this run's choice can set it.
    s.relocatedCommon = false;

    // Classic: the machine, common and local folders all equal the system folder.
    if (!s.modernPaths) {
        if (!isAbsoluteFolder(s.systemFolder) || s.systemFolder.size() > kFolderLimit)
            return false;
        s.machineFolder = s.commonFolder = s.localFolder = s.systemFolder;
        createPath(s.systemFolder);
        return true;
    }

    resolveProgramFilesFolder();
    ensureBaseFolders();
    // The home name is the target's path below the program-files folder.
    const std::string prefix = s.programFilesFolder + "\\";
    // The target must lie strictly below the program-files folder, compared ignoring case.
    // "C:\Program Files\Quilno 23" gives home "Quilno 23"; a target elsewhere fails.
    if (s.targetFolder.size() <= prefix.size() ||
        !sameTextIgnoringCase(s.targetFolder, prefix, static_cast<int>(prefix.size())))
        return false;
    std::string home = s.targetFolder.substr(prefix.size());
    if (!isFolderName(home)) return false;
    std::string common = s.publicFolder + home + "\\";
    std::string local = s.userFolder + home + "\\";
    // Every check is done before anything is created or stored, so a refused target leaves the
    // disk and the state unchanged.
    if (s.targetFolder.size() > kTargetFolderLimit || common.size() > kFolderLimit ||
        local.size() > kFolderLimit)
        return false;

    createPathBelow(s.targetFolder, 1);
    s.homeName = home;
    s.systemFolder = s.targetFolder + "\\";
    s.commonFolder = common;
    createPathBelow(s.commonFolder, 2);
    // machineFolder keeps the public-based folder even when the common folder is relocated below.
    s.machineFolder = s.commonFolder;

    if (s.updateType) {
        std::string storage;
        // An update takes the storage folder recorded in the machine folder's settings; it counts
        // as relocated only when it differs from the machine folder.
        if (settings::readStorageFolder(s.machineFolder, storage)) {
            s.commonFolder = storage;
            s.relocatedCommon = !sameFolder(s.machineFolder, s.commonFolder);
        }
    } else if (s.commonElsewhere) {
        // An invalid choice is silently ignored and the public-based common folder stays.
        std::string choice = commonFolderOfChoice(s.commonFolderChoice);
        if (!choice.empty()) {
            s.relocatedCommon = true;
            s.commonFolder = choice;
        }
    }

    s.localFolder = local;
    createPathBelow(s.localFolder, 2);
    return true;
}

void resolveCollectFolder() {
    InstallState& s = installState;
    std::string base = withoutBackslash(s.tempFolder);
    std::string folder = base + kCollectTail;
    // The collection folder is emptied and removed as a whole later, so it must never be
    // anything but this folder below an absolute temporary folder.
    if (base.empty() || !isAbsoluteFolder(s.tempFolder) || folder.size() + 1 > kFolderLimit)
        folder = kCollectFallback;
    s.collectFolder = folder;
}

// ---- List labels -------------------------------------------------------------------------

std::string classicDriveLabel(std::string_view drive) {
    // The drive sits at offsets 4 and 5, which is where driveOfClassicDriveLabel reads it.
    std::string label = "  [ " + std::string(drive.substr(0, 2)) + " ] ";
    KleGro(label);
    return label;
}

std::string driveOfClassicDriveLabel(std::string_view label) {
    return label.size() >= 6 ? std::string(label.substr(4, 2)) : std::string();
}

std::string registeredModernLabel(std::string_view homeName, bool entryIs64) {
    std::string label(homeName);
    // A suffix is added only when the entry's variant differs from the installer's own.
    if (entryIs64 != installState.x64Variant) label += entryIs64 ? kSuffix64 : kSuffix32;
    return label;
}

std::vector<std::string> suggestedFolderNames(std::string_view versionText) {
    // For "12.30", two is "12" and four is "12.3". Text without a dot at index 2 gets the fixed
    // list.
    if (versionText.size() >= 4 && versionText[2] == '.') {
        std::string two(versionText.substr(0, 2)), four(versionText.substr(0, 4));
        return {"Quilno", "Quilno " + two, "Quilno " + four, "Quilno\\" + two, "Quilno\\" + four};
    }
    return {"Quilno", "Quilno 23", "Quilno 23.0", "Quilno\\23", "Quilno\\23.0"};
}

std::string classicSourceLabel(std::string_view drive, std::string_view homeName) {
    // The folder is upper-cased, the tag is not: the pages recognise the tag "<cla".
    std::string folder = std::string(drive.substr(0, 2)) + "\\" + std::string(homeName);
    KleGro(folder);
    // The tag with its blank is ten characters, so the drive lies at offsets 10 and 11, where
    // driveOfClassicSourceLabel reads it.
    return "<classic> " + folder;
}

bool isClassicSourceLabel(std::string_view label) { return label.substr(0, 4) == "<cla"; }

std::string driveOfClassicSourceLabel(std::string_view label) {
    return label.size() >= 12 ? std::string(label.substr(10, 2)) : std::string();
}

std::string modernSourceLabel(std::string_view homeName, bool is64) {
    // Both tags are 14 characters with "32b" or "64b" at offsets 9 to 11, and the name starts at
    // offset 14. The two functions below rely on this.
    return std::string(is64 ? "<program 64b> " : "<program 32b> ") + std::string(homeName);
}

bool modernSourceLabelIs64(std::string_view label) {
    return label.size() >= 12 && label.substr(9, 3) == "64b";
}

std::string nameOfModernSourceLabel(std::string_view label) {
    return label.size() > 14 ? trimmedText(label.substr(14)) : std::string();
}

// ---- Drives ------------------------------------------------------------------------------

char packageRootDrive() {
    std::string folder = trimmedText(installState.packageFolder);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // Only a drive root such as "E:" or "E:\" yields a letter; any other package folder gives 0,
    // so no drive is skipped.
    if (folder.size() != 2 || folder[1] != ':') return 0;
    KleGro(folder);
    return folder[0];
}

std::vector<std::string> installableDriveRoots(bool classicTargetOnly) {
    const InstallState& s = installState;
    std::vector<std::string> candidates;
    // In classic-only mode with a target given, the only candidate is the target's own drive.
    if (classicTargetOnly && s.targetGiven && s.switchClassic) {
        std::string target = trimmedText(s.targetArgument);
        if (target.size() >= 2 && target[1] == ':') candidates.push_back(target.substr(0, 2) + "\\");
    } else {
        constexpr DWORD kSize = 1024;
        char buffer[kSize + 2] = {};
        DWORD n = plat::GetLogicalDriveStringsA(kSize, buffer);
        // A result above the buffer size is the size needed, so the list is dropped. Each root
        // ends in a nul, and the list ends at an empty string.
        if (n == 0 || n > kSize) return {};
        for (const char* root = buffer; *root; root += std::char_traits<char>::length(root) + 1)
            candidates.push_back(root);
    }
    const char skipped = packageRootDrive();
    std::vector<std::string> roots;
    for (std::string root : candidates) {
        KleGro(root);
        // The drive that holds the package root is never offered.
        if (skipped && root[0] == skipped) continue;
        switch (plat::GetDriveTypeA(root.c_str())) {
            case DRIVE_FIXED:
            case DRIVE_REMOTE:
                roots.push_back(root);
                break;
            default:  // unknown, no root, removable, CD-ROM, RAM disk
                break;
        }
    }
    return roots;
}
