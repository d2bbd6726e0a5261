#include "target/browse.h"

#include "base/primitives.h"
#include "platform/platform.h"

#include <shlobj.h>

bool browseForFolder(HWND owner, std::string& folder, const std::string& title,
                     bool noNewFolderButton) {
    // The new dialog style needs COM on this thread.
    HRESULT ole = plat::OleInitialize(nullptr);
    auto releaseOle = [ole] {
        if (SUCCEEDED(ole)) plat::OleUninitialize();
    };

    // The shell writes the picked item's display name here, never into the caller's text.
    char displayName[kMaxPath] = {};
    std::string current(beforeNul(folder));
    current.copy(displayName, sizeof displayName - 1);

    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;  // start at the desktop
    info.pszDisplayName = displayName;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    if (noNewFolderButton) info.ulFlags |= BIF_NONEWFOLDERBUTTON;
    info.lpfn = nullptr;  // no notification function, so nothing is preselected

    PIDLIST_ABSOLUTE picked = plat::SHBrowseForFolderA(&info);
    if (!picked) {
        releaseOle();
        return false;
    }
    // Converted into a buffer of its own: a failed conversion leaves the caller's text alone.
    char path[MAX_PATH + 1] = {};
    BOOL converted = plat::SHGetPathFromIDListA(picked, path);
    plat::CoTaskMemFree(picked);
    releaseOle();
    if (!(converted & 1) || path[0] == '\0') return false;
    folder = std::string(beforeNul(std::string_view(path, sizeof path)));
    return true;
}
