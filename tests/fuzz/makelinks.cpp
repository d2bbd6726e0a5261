// Writes seed shortcuts for fuzzing with the shell's link object (IShellLinkA + IPersistFile),
// as the installer writes its shortcuts (run under Wine by scripts/fuzz-lnk.sh).
//   makelinks <folder>
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Creates a shell link object, sets its target, working folder, icon and optional arguments and
// description, then saves it under `link` through IPersistFile. It returns true only when the save
// succeeds, and it needs COM initialized on the thread first.
bool save(const std::string& link, const std::string& target, const std::string& folder,
          const std::string& icon, int index, const char* arguments, const char* description) {
    IShellLinkA* shell = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shell))))
        return false;
    shell->SetPath(target.c_str());
    shell->SetWorkingDirectory(folder.c_str());
    shell->SetIconLocation(icon.c_str(), index);
    if (arguments) shell->SetArguments(arguments);
    if (description) shell->SetDescription(description);
    IPersistFile* file = nullptr;
    HRESULT hr = shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
        wchar_t wide[MAX_PATH * 2];
        // Save takes a wide name, so the path is converted using the active code page.
        MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH * 2);
        hr = file->Save(wide, TRUE);
        file->Release();
    }
    shell->Release();
    return SUCCEEDED(hr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string out = std::string(argv[1]) + "\\";
    CreateDirectoryA(argv[1], nullptr);
    // Creates a real file at the first seed's target, so that seed points at an existing program
    // while "missing" does not.
    CreateDirectoryA("C:\\seedprog", nullptr);
    HANDLE h = CreateFileA("C:\\seedprog\\Quilno.exe", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
    CloseHandle(h);
    CoInitialize(nullptr);
    // The folder is 204 characters: "C:\" is 3, the f's 200 and the backslash 1. The long seeds
    // pad it with x's to 256 and 259 characters.
    std::string longFolder = "C:\\" + std::string(200, 'f') + "\\";
    const struct {
        const char* name;
        std::string target;
        const char* arguments;
        const char* description;
    } seeds[] = {
        {"file", "C:\\seedprog\\Quilno.exe", nullptr, nullptr},
        {"missing", "C:\\Program Files\\Quilno\\QuilnoSB.exe", nullptr, nullptr},
        {"folder", "C:\\Program Files\\Quilno", nullptr, nullptr},
        {"root", "C:\\", nullptr, nullptr},
        {"unc", "\\\\server\\share\\Quilno\\Quilno.exe", nullptr, nullptr},
        {"umlaut",
         "C:\\Programme\\B\xFC"
         "cher\\Quilno.exe",
         nullptr, nullptr},
        {"long256", longFolder + std::string(256 - longFolder.size(), 'x'), nullptr, nullptr},
        {"long259", longFolder + std::string(259 - longFolder.size(), 'x'), nullptr, nullptr},
        {"strings", "C:\\seedprog\\Quilno.exe", "/open \"C:\\data\\model.mdl\"", "Quilno CAD 23.0"},
    };
    int made = 0;
    for (const auto& s : seeds) {
        // The working folder is the target up to its last backslash, so "C:\" yields "C:".
        std::string folder = s.target.substr(0, s.target.rfind('\\'));
        // The target itself serves as the icon file, at index 0.
        if (save(out + s.name + ".lnk", s.target, folder, s.target, 0, s.arguments, s.description))
            ++made;
        else
            std::fprintf(stderr, "makelinks: %s not written\n", s.name);
    }
    CoUninitialize();
    std::printf("makelinks: %d shortcuts written\n", made);
    // Exits with 0 when at least one shortcut was written.
    return made > 0 ? 0 : 1;
}
