/*
 * Opens a shortcut through the shell's CLSID_ShellLink object and its IPersistFile, then copies
 * out the stored target, working folder and icon location. Any field whose getter fails keeps its
 * default, and `loaded` stays false when the file cannot be loaded. COM is initialized for the
 * duration of each call.
 */
#include "support/linkread.h"

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

namespace testenv {

ShellLinkFields loadShellLink(const std::string& linkPath) {
    ShellLinkFields fields;
    HRESULT init = CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            int n = MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, nullptr, 0);
            // n counts the terminating NUL; if the conversion fails (n is 0), a one-character
            // buffer keeps wide.data() usable.
            std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
            MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide.data(), n);
            if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ))) {
                fields.loaded = true;
                char text[MAX_PATH + 1] = {};
                // SLGP_RAWPATH: the path as stored, not resolved against the file system.
                if (SUCCEEDED(link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH)))
                    fields.target = text;
                // Each getter starts from an emptied buffer; a field is assigned only when its own
                // getter succeeds.
                text[0] = '\0';
                if (SUCCEEDED(link->GetWorkingDirectory(text, sizeof text)))
                    fields.workingFolder = text;
                text[0] = '\0';
                int index = -1;
                if (SUCCEEDED(link->GetIconLocation(text, sizeof text, &index))) {
                    fields.iconPath = text;
                    fields.iconIndex = index;
                }
            }
            file->Release();
        }
        link->Release();
    }
    // CoInitialize returns S_FALSE when COM is already initialized on the thread, which SUCCEEDED
    // accepts, and that call also needs its CoUninitialize.
    if (SUCCEEDED(init)) CoUninitialize();
    return fields;
}

}  // namespace testenv
