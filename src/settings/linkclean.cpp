#include "settings/linkclean.h"

#include "base/filesearch.h"
#include "base/primitives.h"
#include "platform/platform.h"
#include "settings/linkparse.h"

#include <memory>
#include <new>
#include <vector>

namespace {

// The shortcut files of a folder, as full paths in the order the listing gives them. The
// names are taken first and the search is closed before any file is read or deleted, so the
// listing is never held open across the work on its entries.
std::vector<std::string> shortcutFilesIn(std::string_view folder) {
    std::vector<std::string> paths;
    std::string base(beforeNul(folder));
    if (base.empty()) return paths;
    if (base.back() != '\\') base += '\\';
    std::string pattern = base + "*.lnk";
    // A pattern the listing would have to cut could list something else than this folder.
    if (pattern.size() > 259) return paths;

    ListedEntry entry;
    for (int status = ftnfns4(kFindFirst, pattern, &entry); status == kFound;
         status = ftnfns4(kFindNext, "", &entry)) {
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // "*.lnk" can also match a longer extension through a short alias ("a.lnkx").
        const std::string& name = entry.name;
        if (name.size() < 4 || !sameTextIgnoringCase(name.substr(name.size() - 4), ".lnk", 4))
            continue;
        paths.push_back(base + name);
    }
    ftnfns4(kFindClose, "", nullptr);
    return paths;
}

size_t fileNameLength(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path.size() : path.size() - slash - 1;
}

}  // namespace

bool readLinkTarget(std::string_view linkPath, std::string& target) {
    target.clear();
    std::string path(beforeNul(linkPath));
    if (path.empty()) return false;
    int64_t size = fileSize(path);
    if (size < 0 || plat::allocationRefused("linkFile")) return false;

    size_t bytes = static_cast<size_t>(size);
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[bytes ? bytes : 1]);
    if (!buffer) return false;

    HANDLE file = plat::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The bytes actually read bound the parsing, should the file have shrunk meanwhile.
    size_t got = 0;
    while (got < bytes) {
        DWORD n = 0;
        if (!plat::ReadFile(file, buffer.get() + got, static_cast<DWORD>(bytes - got), &n,
                            nullptr) ||
            n == 0)
            break;
        got += n;
    }
    plat::CloseHandle(file);
    return linkfile::localBasePath(buffer.get(), got, target);
}

void removeShortcutsInto(std::string_view folder, std::string_view prefix) {
    std::string start(beforeNul(prefix));
    if (start.empty()) return;
    int n = static_cast<int>(start.size());
    for (const std::string& link : shortcutFilesIn(folder)) {
        std::string target;
        if (!readLinkTarget(link, target)) continue;
        if (target.size() > start.size() && target[start.size()] == '\\' &&
            sameTextIgnoringCase(target, start, n))
            FTNFDE(link);
    }
}

bool replaceShortcutsTo(std::string_view folder, std::string_view target, std::string& result) {
    std::string wanted(beforeNul(target));
    if (wanted.empty()) return false;
    size_t shortest = 9999;
    bool found = false;
    for (const std::string& link : shortcutFilesIn(folder)) {
        std::string stored;
        if (!readLinkTarget(link, stored)) continue;
        if (stored.size() != wanted.size() ||
            !sameTextIgnoringCase(stored, wanted, static_cast<int>(wanted.size())))
            continue;
        if (fileNameLength(link) < shortest) {
            shortest = fileNameLength(link);
            result = link;
            found = true;
        }
        FTNFDE(link);
    }
    return found;
}
