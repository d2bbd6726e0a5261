// The Windows-facing layer. Every Windows service the installer uses is called through a
// function of this namespace with the same name and arguments as the ANSI Windows function,
// so that the rest of the program reads like plain Win32 and tests can:
//   - make a chosen call fail with a chosen Windows error (disk full, access denied, ...),
//   - answer message boxes from a script that records what was shown,
//   - record program starts instead of starting programs,
//   - see which dialog template is being opened.
// Nothing here decides anything for the installer: no messages, no retries, no defaults.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <lzexpand.h>
#include <shlobj.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plat {

// ---- Fault injection -----------------------------------------------------------------
// A wrapper asks for an injected error before it calls Windows. The subject is the path
// (file services), "old\nnew" (copy and move), the full key path (registry) or the file
// name (profile files); a fault matches when its api is equal and its text occurs in the
// subject (case-insensitive; an empty text matches every subject). The fault lets the first
// `after` matching calls through, then fails `times` calls (-1: all of them).
void injectFault(const std::string& api, DWORD error, const std::string& subjectContains = "",
                 int times = -1, int after = 0);
void clearFaults();
DWORD injectedError(const char* api, const std::string& subject);
int faultHits(const std::string& api);  // how often an injected fault of this api fired

// ---- Message boxes -------------------------------------------------------------------
struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
    int answer;
};
// Script mode: every MessageBoxA is recorded and answered with the next scripted answer
// instead of being shown. A box beyond the script is answered with IDCANCEL (IDNO for
// Yes/No boxes) and counted as unexpected.
void scriptMessageBoxes(const std::vector<int>& answers);
void endMessageBoxScript();
bool messageBoxScriptActive();
const std::vector<MessageBoxRecord>& messageBoxLog();
int unexpectedMessageBoxes();
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

// ---- Program starts ------------------------------------------------------------------
struct LaunchRecord {
    std::string api;          // "CreateProcessA", "WinExec", "ShellExecuteA"
    std::string commandLine;  // program and arguments as handed to Windows
    std::string workingFolder;
    int showState;
    bool waited;              // the caller waited for the end of the process
};
void recordLaunches(bool on);
const std::vector<LaunchRecord>& launchLog();

BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES process,
                    LPSECURITY_ATTRIBUTES thread, BOOL inherit, DWORD flags, LPVOID environment,
                    LPCSTR currentDirectory, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION info);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// A recorded start counts as waited for here too (it has ended at once).
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask);
DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
UINT WinExec(LPCSTR commandLine, UINT show);
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, INT show);

// ---- Dialogs and windows -------------------------------------------------------------
// The id of the dialog template being created (innermost first), so a test driver can
// tell which page has just opened. 0 when none.
int currentDialogId();

// Dialogs are created from the template of the user-interface language: the user's own
// language (exact, as such, or a regional variant of it), else US English, else the
// language-neutral template. (The resource loader's own choice would prefer a
// language-neutral template over the user's language.)
std::vector<LANGID> dialogLanguages(HINSTANCE instance, int templateId);
LANGID dialogLanguage(HINSTANCE instance, int templateId);

INT_PTR DialogBoxParamA(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc,
                        LPARAM param);
HWND CreateDialogParamA(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc,
                        LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetDlgItem(HWND dialog, int id);
BOOL ShowWindow(HWND window, int show);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR buffer, int size);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT SendMessageA(HWND window, UINT message, WPARAM w, LPARAM l);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM w, LPARAM l);
BOOL PostMessageA(HWND window, UINT message, WPARAM w, LPARAM l);
BOOL PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
void PostQuitMessage(int exitCode);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
HICON LoadIconA(HINSTANCE instance, int id);
DWORD SetClassLongA(HWND window, int index, LONG value);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                  LPCSTR face);
BOOL DeleteObject(HGDIOBJ object);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);
BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase);
BOOL UpdateWindow(HWND window);
BOOL SetForegroundWindow(HWND window);
HWND SetFocus(HWND window);
BOOL GetClientRect(HWND window, LPRECT rect);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
int SetStretchBltMode(HDC dc, int mode);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, DWORD rop);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
BOOL GetWindowRect(HWND window, LPRECT rect);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
LONG GetWindowLongA(HWND window, int index);
HWND GetWindow(HWND window, UINT relation);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls);

// ---- Modules and environment ---------------------------------------------------------
HMODULE LoadLibraryA(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// Tests can replace the program's own file name (what GetModuleFileNameA(nullptr) reports),
// to run the real entry function under another name; empty restores the real one.
void setModuleFileName(const std::string& path);
LPSTR GetCommandLineA();
// Splits a command line by the standard Windows rules (as CommandLineToArgvW does).
std::vector<std::string> CommandLineToArgvA(const std::string& commandLine);
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR buffer, DWORD size);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
BOOL GetVersionExA(LPOSVERSIONINFOA info);
// Tests can make GetVersionExA answer for another Windows (its answer depends on the program's
// compatibility manifest and on Wine's version setting, which a running test cannot change):
// the given version, build and platform id are reported until clearVersionAnswer().
void setVersionAnswer(DWORD major, DWORD minor, DWORD build, DWORD platformId = VER_PLATFORM_WIN32_NT);
void clearVersionAnswer();
void GetLocalTime(LPSYSTEMTIME time);
DWORD GetTickCount();
DWORD GetLastError();
void SetLastError(DWORD error);

// ---- Text case (ANSI code page) ------------------------------------------------------
DWORD CharUpperBuffA(LPSTR text, DWORD length);
DWORD CharLowerBuffA(LPSTR text, DWORD length);

// ---- Files and directories -----------------------------------------------------------
DWORD GetFileAttributesA(LPCSTR path);
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR path);
BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL failIfExists);
BOOL DeleteFileA(LPCSTR path);
BOOL MoveFileA(LPCSTR existing, LPCSTR target);
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED overlapped);
BOOL CloseHandle(HANDLE handle);
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE search);
BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags);
// Record mode: a MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT is recorded (as "old\nnew", new
// empty for a deletion) and reported done instead of being handed to Windows, so tests can
// see what would be left to the next restart. Turning it on or off clears the record.
void recordDelayedMoves(bool on);
const std::vector<std::string>& delayedMoves();
// Windows refuses to copy onto or delete a read-only file, even for an administrator; Wine
// running as root does not. With this on, CopyFileA and DeleteFileA refuse such a file with
// ERROR_ACCESS_DENIED as Windows does.
void refuseReadOnlyTargets(bool on);
// Wine keeps what it wrote of a copy or a cross-drive move that fails on a full drive (the
// target is left cut short); Windows removes it. With this on, an injected ERROR_DISK_FULL
// of CopyFileA or MoveFileA first writes the first half of the source to the target, as
// Wine does.
void leaveCutTargets(bool on);
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);

// ---- Drives --------------------------------------------------------------------------
DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer);
UINT GetDriveTypeA(LPCSTR root);
// Tests can make the machine look as if it had only the given drives: GetLogicalDriveStringsA
// reports just these roots ("X:\") and GetDriveTypeA answers the given type for them, until
// clearDriveAnswer(). Files on such a drive are still the real ones, so a drive that the test
// prefix has as removable can pass for a fixed one that no other test looks at.
void setDriveAnswer(const std::vector<std::pair<char, UINT>>& drives);
void clearDriveAnswer();
BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD freeClusters, LPDWORD totalClusters);
// Free space of the drive or share that holds `folder`. Tests can make a drive look full:
// setFreeSpaceAnswer gives the bytes available to the caller (total and free stay Windows'),
// until clearFreeSpaceAnswer().
BOOL GetDiskFreeSpaceExA(LPCSTR folder, PULARGE_INTEGER availableToCaller,
                         PULARGE_INTEGER totalBytes, PULARGE_INTEGER freeBytes);
void setFreeSpaceAnswer(char drive, ULONGLONG availableBytes);
void clearFreeSpaceAnswer();
BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize,
                           LPDWORD serial, LPDWORD maxComponent, LPDWORD flags,
                           LPSTR fileSystemName, DWORD fileSystemNameSize);

// ---- Profile (INI) files -------------------------------------------------------------
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                               DWORD size, LPCSTR file);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file);

// ---- LZ expansion --------------------------------------------------------------------
INT LZOpenFileA(LPSTR path, LPOFSTRUCT info, WORD style);
// Fault api "LZInit" (empty subject) returns LZERROR_BADINHANDLE.
INT LZInit(INT source);
LONG LZCopy(INT source, INT target);
void LZClose(INT file);

// ---- Memory --------------------------------------------------------------------------
// Asked before the installer obtains a large working list (subject: a name of the list, such
// as "fileList"); true when a test has injected a fault of api "allocate" for it, so that the
// caller takes its out-of-memory branch.
bool allocationRefused(const std::string& what);

// ---- Time ----------------------------------------------------------------------------
// Sleep waits as Windows does; tests may turn waits off (they are then only counted).
void Sleep(DWORD milliseconds);
void skipSleeps(bool on);
DWORD sleptMilliseconds();

// ---- Registry ------------------------------------------------------------------------
LONG RegCreateKeyExA(HKEY parent, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition);
LONG RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegOpenKeyA(HKEY parent, LPCSTR subKey, PHKEY result);
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
LONG RegDeleteKeyA(HKEY parent, LPCSTR subKey);
LONG RegCloseKey(HKEY key);
// Tests can make RegQueryValueExA read a stored value as if it held another text (REG_SZ),
// for keys that every test of a run shares and that no test may change, such as the Windows
// version facts under HKEY_LOCAL_MACHINE, or the shell folders (to point the start menu and
// the desktop into a scratch folder). keyPath is the full path as keyPathOf() gives it,
// compared letter case ignored; the key itself must exist. Reads of other values, and every
// write, reach the registry as usual. (A value can be made missing with injectFault.)
// Without storedWithNul the text is answered as a value some program stored without its
// terminating NUL.
void overrideRegistryText(const std::string& keyPath, const std::string& valueName,
                          const std::string& text, bool storedWithNul = true);
void clearRegistryOverrides();
// The key path a handle was opened under ("HKEY_CURRENT_USER\Software\..."), as far as this
// layer has seen it; used for fault subjects and by tests to check that handles are closed.
std::string keyPathOf(HKEY key);
int openKeyCount();

// ---- Shell folder browser ------------------------------------------------------------
// OleInitialize: fault api "OleInitialize" (empty subject) returns the error as an HRESULT.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA info);
BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE list, LPSTR path);
void CoTaskMemFree(LPVOID memory);

// Successful OleInitialize calls minus OleUninitialize calls so far (0 when balanced).
int oleInitializeBalance();

// Script mode for the shell's folder dialog, which cannot be driven without a desktop: every
// SHBrowseForFolderA is recorded with what it was asked and answered with the next scripted
// answer instead of being shown. A picked folder comes back as an item list that
// SHGetPathFromIDListA turns into the scripted path; an item without a file-system path (a
// virtual folder) makes that conversion fail; a cancel returns no item list. A call beyond
// the script is answered with a cancel and counted as unexpected.
enum class BrowseAnswerKind { picked, cancelled, noFileSystemPath };
struct BrowseAnswer {
    BrowseAnswerKind kind = BrowseAnswerKind::cancelled;
    std::string path;  // picked: the folder's path
};
struct FolderBrowserRecord {
    HWND owner = nullptr;
    std::string title;        // the instruction text
    UINT flags = 0;           // the BIF_ options
    std::string displayName;  // the display-name buffer as it was handed over
    bool rootGiven = false;     // browsing was to start below a root item
    bool callbackGiven = false;  // a notification function was given (it could preselect)
    bool itemListFreed = false;  // the returned item list was released (CoTaskMemFree)
};
void scriptFolderBrowser(const std::vector<BrowseAnswer>& answers);
void endFolderBrowserScript();
const std::vector<FolderBrowserRecord>& folderBrowserLog();
int unexpectedFolderBrowsers();

// ---- Shell links ---------------------------------------------------------------------
// Writes a shortcut file through the shell's link object (IShellLinkA + IPersistFile): link
// at linkPath to target, started in workingFolder, with the icon at iconIndex of iconPath.
// Returns S_OK or the failing step's HRESULT. Fault api "ShellLink", subject the link path.
HRESULT createShellLink(const std::string& target, const std::string& linkPath,
                        const std::string& workingFolder, const std::string& iconPath,
                        int iconIndex);

}  // namespace plat
