#include "settings/backup.h"

#include "base/primitives.h"
#include "settings/settingsfile.h"

#include <algorithm>

namespace {

constexpr int kLastGeneration = 9;
constexpr size_t kShortestPath = 7;
constexpr size_t kExtensionWindow = 6;

bool isSeparator(char c) { return c == '\\' || c == '/'; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The path up to and including the full stop that starts its extension (one added when it
// has none) and the generation of the new copy. False when no copy is to be made.
bool planBackup(std::string_view path, std::string& base, int& generation) {
    if (path.size() < kShortestPath || path.size() > static_cast<size_t>(kMaxPath)) return false;
    // A full stop in a folder name ("C:\Q\a.b\x") is no extension: cutting there would name a
    // file outside the folder.
    size_t nameStart = 0;
    for (size_t i = path.size(); i-- > 0;)
        if (isSeparator(path[i])) {
            nameStart = i + 1;
            break;
        }
    size_t dot = std::string_view::npos;
    for (size_t i = std::max(path.size() - kExtensionWindow, nameStart); i < path.size(); ++i)
        if (path[i] == '.') {
            dot = i;
            break;
        }

    generation = 0;
    if (dot == std::string_view::npos) {
        base = std::string(path) + ".";
    } else {
        base = std::string(path.substr(0, dot + 1));
        std::string_view extension = path.substr(dot + 1);
        if (extension.size() >= 3 && lowerAscii(extension[0]) == 'b' &&
            lowerAscii(extension[1]) == 'k' && extension[2] >= '0' && extension[2] <= '9')
            generation = extension[2] - '0' + 1;
    }
    if (generation > kLastGeneration) return false;
    return base.size() + 3 <= static_cast<size_t>(kMaxPath);
}

std::string generationName(const std::string& base, int generation) {
    return base + "bk" + static_cast<char>('0' + generation);
}

// Copies with replacement, but never onto the file that is being backed up. True when copied.
bool copyUnlessSelf(std::string_view path, const std::string& from, const std::string& to) {
    if (to.size() == path.size() && sameTextIgnoringCase(to, path, static_cast<int>(to.size())))
        return false;
    // A copy of a read-only file is read-only too, and Windows would refuse to replace it:
    // the file could then never get a new backup (nor be replaced after one).
    setReadOnly(to, false);
    return ftnfco(from, to) == 0;
}

bool backupGenerations(std::string_view path, int generations) {
    if (generations < 1) return false;
    std::string base;
    int n = 0;
    if (!planBackup(path, base, n)) return false;
    for (int k = n + generations - 1; k >= n + 1; --k)
        if (k <= kLastGeneration)
            copyUnlessSelf(path, generationName(base, k - 1), generationName(base, k));
    return copyUnlessSelf(path, std::string(path), generationName(base, n));
}

}  // namespace

std::string backupNameOf(std::string_view path) {
    std::string base;
    int n = 0;
    if (!planBackup(path, base, n)) return std::string();
    return generationName(base, n);
}

bool BackupFile(std::string_view path) { return backupGenerations(path, 1); }

bool BackupFileKeep(std::string_view path, int minimumGenerations) {
    int configured = 1;
    lookupOption(settings::kOptionsSection, settings::kBakMax, &configured);
    return backupGenerations(path, std::max(minimumGenerations, configured));
}
