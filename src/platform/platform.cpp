/*
 * Wraps Win32, shell, COM and LZ calls in namespace plat so a test can steer them; most wrappers
 * forward unchanged. Many first ask injectedError whether a fault added by injectFault matches the
 * api name and a lower-cased substring of a subject, usually a path or key path, and if so they
 * fail with that error. Others follow state set beforehand: scripted message-box and
 * folder-browser answers, recorded process starts and reboot moves, and fixed version, drive,
 * free-space, registry-text and module-name answers. The state lives in function-local statics
 * shared by all calls, so the set, script or record call must come before the calls it steers, and
 * the matching clear or end call restores real behaviour. Handle-to-path maps filled by
 * CreateFileA and the registry open calls let later calls on a handle be matched by path;
 * CloseHandle and RegCloseKey drop the entries.
 */
#include "platform/platform.h"

#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace plat {

namespace {

// One planned failure. It matches only calls whose api name is equal and whose lower-cased subject
// contains subjectContains.
struct Fault {
    std::string api;
    std::string subjectContains;  // lower-cased
    DWORD error;
    int times;  // -1: every call
    int after;  // matching calls still to let through
    // Failures this fault has actually produced. faultHits sums them per api, and exhausted faults
    // still count.
    int hits;
};

// Faults are checked in the order they were added, and only the first one that takes a call counts
// it.
std::vector<Fault>& faults() {
    static std::vector<Fault> list;
    return list;
}

std::string lowerAscii(std::string text) {
    // The byte is cast to unsigned char before tolower, because passing a negative char to it is
    // undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Null becomes an empty string, so subjects can be built from optional pointers.
std::string str(LPCSTR text) { return text ? std::string(text) : std::string(); }

// Returns true (with the last error set) when a fault of this api matches the subject.
bool failsHere(const char* api, const std::string& subject) {
    DWORD error = injectedError(api, subject);
    if (error == 0) return false;
    ::SetLastError(error);
    return true;
}

// Answers are used in order through next. Every box shown while active is logged, and boxes beyond
// the list are counted in unexpected.
struct MessageBoxScript {
    bool active = false;
    std::vector<int> answers;
    size_t next = 0;
    std::vector<MessageBoxRecord> log;
    int unexpected = 0;
};

MessageBoxScript& boxes() {
    static MessageBoxScript script;
    return script;
}

// Picks the declining button of the box type. MB_TYPEMASK strips icon and default-button bits, so
// MB_YESNO|MB_ICONQUESTION gives IDNO. MB_OKCANCEL, MB_YESNOCANCEL, MB_RETRYCANCEL and other types
// give IDCANCEL.
int defaultAnswer(UINT style) {
    switch (style & MB_TYPEMASK) {
        case MB_OK: return IDOK;
        case MB_YESNO: return IDNO;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDCANCEL;
    }
}

// processHandles keys are the event handles given out as process handles. Each maps to its log
// entry, so the wait calls can mark that entry waited.
struct Launches {
    bool recording = false;
    std::vector<LaunchRecord> log;
    std::map<HANDLE, size_t> processHandles;  // recorded process handle -> log index
};

Launches& launches() {
    static Launches state;
    return state;
}

// A stack of template ids for dialogs being created or run, so a dialog opened from inside another
// pushes on top.
std::vector<int>& dialogIds() {
    static std::vector<int> ids;
    return ids;
}

// Text path of each key opened through these wrappers. It is used as the fault subject and for
// override lookup. Predefined roots are never stored here.
std::map<HKEY, std::string>& keyPaths() {
    static std::map<HKEY, std::string> paths;
    return paths;
}

// Path of each handle opened by CreateFileA, so ReadFile and WriteFile faults can be matched by
// file path.
std::map<HANDLE, std::string>& filePaths() {
    static std::map<HANDLE, std::string> paths;
    return paths;
}

const char* predefinedKeyName(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS) return "HKEY_USERS";
    if (key == HKEY_CURRENT_CONFIG) return "HKEY_CURRENT_CONFIG";
    return nullptr;
}

// For example, HKEY_LOCAL_MACHINE with "Software\X" gives "HKEY_LOCAL_MACHINE\Software\X", and a
// null or empty subKey gives the parent's path. A parent not known here gives "" plus
// "\Software\X".
std::string childKeyPath(HKEY parent, LPCSTR subKey) {
    std::string path = keyPathOf(parent);
    if (subKey && *subKey) path += std::string("\\") + subKey;
    return path;
}

}  // namespace

// ---- Fault injection -----------------------------------------------------------------

void injectFault(const std::string& api, DWORD error, const std::string& subjectContains,
                 int times, int after) {
    // Faults pile up until clearFaults, and hits starts at zero.
    faults().push_back({api, lowerAscii(subjectContains), error, times, after, 0});
}

void clearFaults() { faults().clear(); }

// For example, injectFault("DeleteFileA", 5, "Temp", 2, 1) stores "temp". The first matching call
// only uses up after and may still be taken by a later fault. The second and third return 5 as
// times falls 2, 1, 0. The fourth and later pass, because a fault whose times is 0 is skipped.
DWORD injectedError(const char* api, const std::string& subject) {
    // With no faults the common path skips lower-casing the subject.
    if (faults().empty()) return 0;
    std::string lowered = lowerAscii(subject);
    for (Fault& f : faults()) {
        if (f.api != api || f.times == 0) continue;
        // An empty subjectContains matches any subject, including the empty subjects some wrappers
        // pass.
        if (!f.subjectContains.empty() && lowered.find(f.subjectContains) == std::string::npos)
            continue;
        if (f.after > 0) {
            --f.after;
            continue;
        }
        // A times of -1 is never decremented, so it never reaches the exhausted value 0.
        if (f.times > 0) --f.times;
        ++f.hits;
        return f.error;
    }
    return 0;
}

int faultHits(const std::string& api) {
    int hits = 0;
    for (const Fault& f : faults())
        if (f.api == api) hits += f.hits;
    return hits;
}

// ---- Message boxes -------------------------------------------------------------------

void scriptMessageBoxes(const std::vector<int>& answers) {
    // Scripting again drops the earlier log and count, so each script is checked on its own.
    MessageBoxScript& s = boxes();
    s.active = true;
    s.answers = answers;
    s.next = 0;
    s.log.clear();
    s.unexpected = 0;
}

// Resetting clears active, so MessageBoxA shows real boxes again, and it also empties the log;
// read messageBoxLog first.
void endMessageBoxScript() { boxes() = MessageBoxScript(); }

bool messageBoxScriptActive() { return boxes().active; }

const std::vector<MessageBoxRecord>& messageBoxLog() { return boxes().log; }

int unexpectedMessageBoxes() { return boxes().unexpected; }

// While scripted no window appears, and the answer is taken as given, without checking it against
// the box's buttons. With answers {IDYES}, a second MB_YESNO box gets IDNO and unexpected becomes
// 1.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    MessageBoxScript& s = boxes();
    if (!s.active) return ::MessageBoxA(owner, text, caption, style);
    int answer;
    if (s.next < s.answers.size()) {
        answer = s.answers[s.next++];
    } else {
        answer = defaultAnswer(style);
        ++s.unexpected;
    }
    // Unexpected boxes are logged too, with the default answer they got.
    s.log.push_back({owner, str(text), str(caption), style, answer});
    return answer;
}

// ---- Program starts ------------------------------------------------------------------

void recordLaunches(bool on) {
    // Any change of the setting closes the events still held from earlier recorded starts and
    // empties the log.
    Launches& l = launches();
    // The events are closed with the Windows call directly, so plat::CloseHandle does not erase
    // from the map while it is being walked.
    for (auto& [handle, index] : l.processHandles) ::CloseHandle(handle);
    l = Launches();
    l.recording = on;
}

const std::vector<LaunchRecord>& launchLog() { return launches().log; }

// The fault subject is the application name, or the command line when that is null. While
// recording, nothing starts; the caller gets events already signalled in place of process and
// thread handles.
BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES process,
                    LPSECURITY_ATTRIBUTES thread, BOOL inherit, DWORD flags, LPVOID environment,
                    LPCSTR currentDirectory, LPSTARTUPINFOA startup,
                    LPPROCESS_INFORMATION info) {
    std::string subject = application ? str(application) : str(commandLine);
    if (failsHere("CreateProcessA", subject)) return FALSE;
    Launches& l = launches();
    if (!l.recording)
        return ::CreateProcessA(application, commandLine, process, thread, inherit, flags,
                                environment, currentDirectory, startup, info);
    // A show of -1 means the caller set no STARTF_USESHOWWINDOW.
    int show = (startup && (startup->dwFlags & STARTF_USESHOWWINDOW)) ? startup->wShowWindow : -1;
    std::string line = application ? str(application) : std::string();
    // Application "C:\a.exe" with command line "a.exe /s" logs "C:\a.exe a.exe /s". A null
    // application logs just the command line.
    if (commandLine) line = application ? line + " " + commandLine : str(commandLine);
    l.log.push_back({"CreateProcessA", line, str(currentDirectory), show, false});
    // A process that has already ended: waiting on it returns at once.
    HANDLE done = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
    // Only the process event is tracked; the thread event is left for the caller to close.
    HANDLE threadDone = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
    // This index is that of the entry just pushed, kept so later waits can mark it.
    l.processHandles[done] = l.log.size() - 1;
    if (info) {
        info->hProcess = done;
        info->hThread = threadDone;
        info->dwProcessId = 0;
        info->dwThreadId = 0;
    }
    return TRUE;
}

// A recorded handle is an event, not a process, so the wrapper answers 0, meaning input idle,
// instead of asking Windows.
DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds) {
    if (launches().processHandles.count(process)) return 0;
    return ::WaitForInputIdle(process, milliseconds);
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    Launches& l = launches();
    auto it = l.processHandles.find(process);
    if (it != l.processHandles.end()) {
        // A recorded start has ended at once with exit code 0.
        l.log[it->second].waited = true;
        if (exitCode) *exitCode = 0;
        return TRUE;
    }
    return ::GetExitCodeProcess(process, exitCode);
}

// The event is manual-reset and signalled, so the real wait that follows returns at once.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    Launches& l = launches();
    auto it = l.processHandles.find(handle);
    if (it != l.processHandles.end()) l.log[it->second].waited = true;
    return ::WaitForSingleObject(handle, milliseconds);
}

// Every recorded handle in the array is marked waited, even if the wait ends on another handle or
// on a message.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask) {
    Launches& l = launches();
    for (DWORD i = 0; i < count; ++i) {
        auto it = l.processHandles.find(handles[i]);
        if (it != l.processHandles.end()) l.log[it->second].waited = true;
    }
    return ::MsgWaitForMultipleObjects(count, handles, waitAll, milliseconds, wakeMask);
}

// A fault returns ERROR_FILE_NOT_FOUND (2), below 32 and so a failure by WinExec's convention. A
// recorded start returns 33, the lowest success value.
UINT WinExec(LPCSTR commandLine, UINT show) {
    if (failsHere("WinExec", str(commandLine))) return ERROR_FILE_NOT_FOUND;
    Launches& l = launches();
    if (!l.recording) return ::WinExec(commandLine, show);
    // WinExec has no directory, so the log entry's directory is empty.
    l.log.push_back({"WinExec", str(commandLine), "", static_cast<int>(show), false});
    return 33;
}

// Only file is the fault subject. A recorded call logs file plus parameters and directory, but not
// owner or operation, and returns 42, above 32 and so a success.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, INT show) {
    if (failsHere("ShellExecuteA", str(file)))
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_FNF));
    Launches& l = launches();
    if (!l.recording) return ::ShellExecuteA(owner, operation, file, parameters, directory, show);
    std::string line = str(file);
    // Parameters are appended only when non-empty, so a bare file logs without a trailing space.
    if (parameters && *parameters) line += std::string(" ") + parameters;
    l.log.push_back({"ShellExecuteA", line, str(directory), show, false});
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// ---- Dialogs and windows -------------------------------------------------------------

int currentDialogId() { return dialogIds().empty() ? 0 : dialogIds().back(); }

namespace {

// Each language found is added to the vector passed through param; returning TRUE keeps the
// enumeration going.
BOOL CALLBACK collectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param) {
    reinterpret_cast<std::vector<LANGID>*>(param)->push_back(language);
    return TRUE;
}

// Returns null if the template is missing in the chosen language or cannot be loaded. The locked
// memory belongs to the module and is not freed.
const DLGTEMPLATE* dialogTemplate(HINSTANCE instance, int templateId) {
    LANGID language = dialogLanguage(instance, templateId);
    HRSRC found = ::FindResourceExA(instance, RT_DIALOG, MAKEINTRESOURCEA(templateId), language);
    HGLOBAL loaded = found ? ::LoadResource(instance, found) : nullptr;
    return loaded ? static_cast<const DLGTEMPLATE*>(::LockResource(loaded)) : nullptr;
}

}  // namespace

// Left empty when the module has no such dialog, since the callback never runs.
std::vector<LANGID> dialogLanguages(HINSTANCE instance, int templateId) {
    std::vector<LANGID> languages;
    ::EnumResourceLanguagesA(instance, RT_DIALOG, MAKEINTRESOURCEA(templateId), collectLanguage,
                             reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

// With user UI language 0x0807 (primary 0x07) and templates {0x0409, 0x0C07}: 0x0807 is absent,
// 0x0007 is absent, and samePrimary finds 0x0C07. With UI 0x040C and templates {0x0409, 0x0000},
// US English 0x0409 wins.
LANGID dialogLanguage(HINSTANCE instance, int templateId) {
    std::vector<LANGID> available = dialogLanguages(instance, templateId);
    // With no template the result is 0, and dialogTemplate then looks it up under language 0.
    if (available.empty()) return 0;
    LANGID ui = ::GetUserDefaultUILanguage();
    auto has = [&](LANGID l) {
        for (LANGID a : available)
            if (a == l) return true;
        return false;
    };
    // Returns the first template, in enumeration order, sharing want's primary language, or 0 when
    // none does.
    auto samePrimary = [&](LANGID want) -> LANGID {
        for (LANGID a : available)
            if (PRIMARYLANGID(a) == PRIMARYLANGID(want)) return a;
        return 0;
    };
    // The user's own language (exact, then the language as such, then any of its regional
    // variants), then US English, then the language-neutral template.
    if (has(ui)) return ui;
    if (has(MAKELANGID(PRIMARYLANGID(ui), SUBLANG_NEUTRAL)))
        return MAKELANGID(PRIMARYLANGID(ui), SUBLANG_NEUTRAL);
    // A neutral UI language is not matched by primary here; neutral templates are taken by the
    // later steps.
    if (PRIMARYLANGID(ui) != LANG_NEUTRAL)
        if (LANGID l = samePrimary(ui)) return l;
    if (has(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)))
        return MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    if (has(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL))) return MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    // Any English variant, such as 0x0809 when US English is absent.
    if (LANGID l = samePrimary(MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL))) return l;
    // Last resort: the first language the enumeration reported.
    return available.front();
}

// The fault subject is the decimal id, so a fault on "10" also hits templates 101 and 210. The id
// stays pushed for the whole modal run, so currentDialogId reports it inside the dialog procedure.
// It returns -1 on a fault or a missing template, as the real call does on failure.
INT_PTR DialogBoxParamA(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc,
                        LPARAM param) {
    if (failsHere("DialogBoxParamA", std::to_string(templateId))) return -1;
    const DLGTEMPLATE* dialog = dialogTemplate(instance, templateId);
    if (!dialog) return -1;
    dialogIds().push_back(templateId);
    INT_PTR result = ::DialogBoxIndirectParamA(instance, dialog, owner, proc, param);
    dialogIds().pop_back();
    return result;
}

// The id is pushed only while the dialog is being created, so currentDialogId sees it during
// WM_INITDIALOG but not in the modeless dialog's later messages.
HWND CreateDialogParamA(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc,
                        LPARAM param) {
    if (failsHere("CreateDialogParamA", std::to_string(templateId))) return nullptr;
    const DLGTEMPLATE* dialog = dialogTemplate(instance, templateId);
    if (!dialog) return nullptr;
    dialogIds().push_back(templateId);
    HWND window = ::CreateDialogIndirectParamA(instance, dialog, owner, proc, param);
    dialogIds().pop_back();
    return window;
}

// From here to InitCommonControlsEx the wrappers forward unchanged, except that CreateFontA and
// CreateWindowExA check faults first.
BOOL EndDialog(HWND dialog, INT_PTR result) { return ::EndDialog(dialog, result); }
BOOL DestroyWindow(HWND window) { return ::DestroyWindow(window); }
BOOL IsWindow(HWND window) { return ::IsWindow(window); }
HWND GetDlgItem(HWND dialog, int id) { return ::GetDlgItem(dialog, id); }
BOOL ShowWindow(HWND window, int show) { return ::ShowWindow(window, show); }
BOOL EnableWindow(HWND window, BOOL enable) { return ::EnableWindow(window, enable); }
BOOL IsWindowEnabled(HWND window) { return ::IsWindowEnabled(window); }
BOOL SetWindowTextA(HWND window, LPCSTR text) { return ::SetWindowTextA(window, text); }
int GetWindowTextA(HWND window, LPSTR buffer, int size) {
    return ::GetWindowTextA(window, buffer, size);
}
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    return ::GetDlgItemTextA(dialog, id, buffer, size);
}
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    return ::SetDlgItemTextA(dialog, id, text);
}
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    return ::GetDlgItemInt(dialog, id, translated, isSigned);
}
LRESULT SendMessageA(HWND window, UINT message, WPARAM w, LPARAM l) {
    return ::SendMessageA(window, message, w, l);
}
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM w, LPARAM l) {
    return ::SendDlgItemMessageA(dialog, id, message, w, l);
}
BOOL PostMessageA(HWND window, UINT message, WPARAM w, LPARAM l) {
    return ::PostMessageA(window, message, w, l);
}
BOOL PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
    return ::PeekMessageA(msg, window, first, last, remove);
}
void PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }
BOOL TranslateMessage(const MSG* msg) { return ::TranslateMessage(msg); }
LRESULT DispatchMessageA(const MSG* msg) { return ::DispatchMessageA(msg); }
BOOL IsDlgButtonChecked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id); }
BOOL CheckDlgButton(HWND dialog, int id, UINT check) { return ::CheckDlgButton(dialog, id, check); }
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    return ::CheckRadioButton(dialog, first, last, check);
}
// Takes a numeric resource id and turns it into the resource-name form.
HICON LoadIconA(HINSTANCE instance, int id) {
    return ::LoadIconA(instance, MAKEINTRESOURCEA(id));
}
DWORD SetClassLongA(HWND window, int index, LONG value) {
    return ::SetClassLongA(window, index, value);
}
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                  LPCSTR face) {
    // The fault subject is the face name.
    if (failsHere("CreateFontA", str(face))) return nullptr;
    return ::CreateFontA(height, width, escapement, orientation, weight, italic, underline,
                         strikeOut, charSet, outPrecision, clipPrecision, quality,
                         pitchAndFamily, face);
}
BOOL DeleteObject(HGDIOBJ object) { return ::DeleteObject(object); }
HDC GetDC(HWND window) { return ::GetDC(window); }
int ReleaseDC(HWND window, HDC dc) { return ::ReleaseDC(window, dc); }
int GetDeviceCaps(HDC dc, int index) { return ::GetDeviceCaps(dc, index); }
BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase) {
    return ::InvalidateRgn(window, region, erase);
}
BOOL UpdateWindow(HWND window) { return ::UpdateWindow(window); }
BOOL SetForegroundWindow(HWND window) { return ::SetForegroundWindow(window); }
HWND SetFocus(HWND window) { return ::SetFocus(window); }
BOOL GetClientRect(HWND window, LPRECT rect) { return ::GetClientRect(window, rect); }
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    return ::GetObjectA(object, size, buffer);
}
HDC CreateCompatibleDC(HDC dc) { return ::CreateCompatibleDC(dc); }
BOOL DeleteDC(HDC dc) { return ::DeleteDC(dc); }
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    return ::CreateCompatibleBitmap(dc, width, height);
}
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) { return ::SelectObject(dc, object); }
int SetStretchBltMode(HDC dc, int mode) { return ::SetStretchBltMode(dc, mode); }
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    return ::SetBrushOrgEx(dc, x, y, previous);
}
BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, DWORD rop) {
    return ::StretchBlt(target, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                        sourceHeight, rop);
}
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    // The fault subject is the class name.
    if (failsHere("CreateWindowExA", str(className))) return nullptr;
    return ::CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent,
                             menu, instance, param);
}
BOOL GetWindowRect(HWND window, LPRECT rect) { return ::GetWindowRect(window, rect); }
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    return ::MapWindowPoints(from, to, points, count);
}
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    return ::MoveWindow(window, x, y, width, height, repaint);
}
LONG GetWindowLongA(HWND window, int index) { return ::GetWindowLongA(window, index); }
HWND GetWindow(HWND window, UINT relation) { return ::GetWindow(window, relation); }
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    return ::SetWindowPos(window, insertAfter, x, y, width, height, flags);
}
BOOL MapDialogRect(HWND dialog, LPRECT rect) { return ::MapDialogRect(dialog, rect); }
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls) {
    return ::InitCommonControlsEx(controls);
}

// ---- Modules and environment ---------------------------------------------------------

HMODULE LoadLibraryA(LPCSTR name) {
    // The fault subject is the library name as passed, before any path search.
    if (failsHere("LoadLibraryA", str(name))) return nullptr;
    return ::LoadLibraryA(name);
}

BOOL FreeLibrary(HMODULE module) { return ::FreeLibrary(module); }

namespace {
// An empty path means no override.
std::string& moduleFileOverride() {
    static std::string path;
    return path;
}
}  // namespace

void setModuleFileName(const std::string& path) { moduleFileOverride() = path; }

// Only module nullptr, the program's own file, is overridden. With a forced "C:\setup\a.exe" (14
// chars): size 15 returns 14; size 14 copies 13 chars plus NUL, sets ERROR_INSUFFICIENT_BUFFER and
// returns 14, as Windows does on truncation.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    const std::string& forced = moduleFileOverride();
    if (module == nullptr && !forced.empty()) {
        // A zero-size buffer gets nothing written, not even a NUL.
        if (size == 0) return 0;
        DWORD n = static_cast<DWORD>(std::min<size_t>(forced.size(), size - 1));
        forced.copy(buffer, n);
        buffer[n] = '\0';
        if (forced.size() >= size) {
            ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return size;
        }
        return n;
    }
    return ::GetModuleFileNameA(module, buffer, size);
}

LPSTR GetCommandLineA() { return ::GetCommandLineA(); }

// Splits by CommandLineToArgvW rules, so setup.exe "C:\My Dir" /q gives three arguments with the
// quotes removed.
std::vector<std::string> CommandLineToArgvA(const std::string& commandLine) {
    std::vector<std::string> args;
    // An empty line yields no arguments; CommandLineToArgvW given an empty string would report the
    // program path instead.
    if (commandLine.empty()) return args;
    // The ANSI text is converted to UTF-16 and back with the same code page, so every byte
    // the user typed comes back unchanged.
    int wideLength = ::MultiByteToWideChar(CP_ACP, 0, commandLine.c_str(), -1, nullptr, 0);
    // With length -1 the count includes the NUL, so the buffer fits the whole text.
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, commandLine.c_str(), -1, wide.data(), wideLength);
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(wide.c_str(), &count);
    // argv is one block from Windows, freed by LocalFree once every argument is copied.
    if (!argv) return args;
    for (int i = 0; i < count; ++i) {
        int length = ::WideCharToMultiByte(CP_ACP, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        // The count includes the NUL, which resize then drops: "abc" gives 4 and ends as 3. The
        // buffer is at least one byte, so the size never goes below zero.
        std::string arg(static_cast<size_t>(length > 0 ? length : 1), '\0');
        ::WideCharToMultiByte(CP_ACP, 0, argv[i], -1, arg.data(), length, nullptr, nullptr);
        arg.resize(arg.size() - 1);
        args.push_back(arg);
    }
    ::LocalFree(argv);
    return args;
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    return ::GetEnvironmentVariableA(name, buffer, size);
}
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
    return ::SetEnvironmentVariableA(name, value);
}
DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR buffer, DWORD size) {
    return ::ExpandEnvironmentStringsA(source, buffer, size);
}
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    return ::GetCurrentDirectoryA(size, buffer);
}
BOOL SetCurrentDirectoryA(LPCSTR path) {
    // The fault subject is the target folder.
    if (failsHere("SetCurrentDirectoryA", str(path))) return FALSE;
    return ::SetCurrentDirectoryA(path);
}
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return ::GetWindowsDirectoryA(buffer, size); }
namespace {
// While set is false, GetVersionExA asks Windows.
struct VersionAnswer {
    bool set = false;
    DWORD major = 0, minor = 0, build = 0, platformId = 0;
};
VersionAnswer& versionAnswer() {
    static VersionAnswer answer;
    return answer;
}
}  // namespace

void setVersionAnswer(DWORD major, DWORD minor, DWORD build, DWORD platformId) {
    versionAnswer() = {true, major, minor, build, platformId};
}
void clearVersionAnswer() { versionAnswer() = VersionAnswer(); }

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    // The subject is empty, so only faults with an empty subjectContains can fail this call; the
    // same holds for FindNextFileA, LZInit, LZCopy and OleInitialize.
    if (failsHere("GetVersionExA", "")) return FALSE;
    const VersionAnswer& answer = versionAnswer();
    if (!answer.set) return ::GetVersionExA(info);
    // As Windows: a record whose size field is not that of a known record is refused.
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
        ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    DWORD size = info->dwOSVersionInfoSize;
    // Everything after the size field is zeroed, so the service-pack text and any extended fields
    // come back empty or zero.
    std::memset(reinterpret_cast<char*>(info) + sizeof size, 0, size - sizeof size);
    info->dwMajorVersion = answer.major;
    info->dwMinorVersion = answer.minor;
    info->dwBuildNumber = answer.build;
    info->dwPlatformId = answer.platformId;
    return TRUE;
}
void GetLocalTime(LPSYSTEMTIME time) { ::GetLocalTime(time); }
DWORD GetTickCount() { return ::GetTickCount(); }
DWORD GetLastError() { return ::GetLastError(); }
void SetLastError(DWORD error) { ::SetLastError(error); }

// ---- Text case -----------------------------------------------------------------------

DWORD CharUpperBuffA(LPSTR text, DWORD length) { return ::CharUpperBuffA(text, length); }
DWORD CharLowerBuffA(LPSTR text, DWORD length) { return ::CharLowerBuffA(text, length); }

// ---- Files and directories -----------------------------------------------------------

DWORD GetFileAttributesA(LPCSTR path) {
    // A fault returns the value Windows uses for a failed query, with the injected error as last
    // error.
    if (failsHere("GetFileAttributesA", str(path))) return INVALID_FILE_ATTRIBUTES;
    return ::GetFileAttributesA(path);
}
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
    if (failsHere("SetFileAttributesA", str(path))) return FALSE;
    return ::SetFileAttributesA(path, attributes);
}
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
    if (failsHere("CreateDirectoryA", str(path))) return FALSE;
    return ::CreateDirectoryA(path, security);
}
BOOL RemoveDirectoryA(LPCSTR path) {
    if (failsHere("RemoveDirectoryA", str(path))) return FALSE;
    return ::RemoveDirectoryA(path);
}
namespace {
// Off by default; refuseReadOnlyTargets switches it.
bool readOnlyRefused = false;
// Refuses only an existing read-only file; a missing path or a folder gives false and leaves the
// decision to the real call. It reads attributes directly, so GetFileAttributesA faults do not
// affect the check.
bool refusedAsReadOnly(LPCSTR path) {
    if (!readOnlyRefused || !path) return false;
    DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY) ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    ::SetLastError(ERROR_ACCESS_DENIED);
    return true;
}
}  // namespace

void refuseReadOnlyTargets(bool on) { readOnlyRefused = on; }

namespace {
bool cutTargetsLeft = false;

// What a copy that ran out of room leaves under Wine: the first half of the source.
void leaveCutTarget(LPCSTR existing, LPCSTR target) {
    // Acts only when the injected error was ERROR_DISK_FULL, which failsHere has just set as last
    // error.
    if (!cutTargetsLeft || !existing || !target || ::GetLastError() != ERROR_DISK_FULL) return;
    HANDLE in = ::CreateFileA(existing, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    // The disk-full error is set again, because the failed open replaced it.
    if (in == INVALID_HANDLE_VALUE) {
        ::SetLastError(ERROR_DISK_FULL);
        return;
    }
    // Half the source's low size word, rounded down: a 1001-byte source leaves 500 bytes, and a 0-
    // or 1-byte source leaves an empty target.
    std::string bytes(::GetFileSize(in, nullptr) / 2, '\0');
    DWORD got = 0;
    if (!bytes.empty()) ::ReadFile(in, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    ::CloseHandle(in);
    // CREATE_ALWAYS replaces any file already at the target.
    HANDLE out = ::CreateFileA(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        if (got) ::WriteFile(out, bytes.data(), got, &written, nullptr);
        ::CloseHandle(out);
    }
    ::SetLastError(ERROR_DISK_FULL);
}
}  // namespace

void leaveCutTargets(bool on) { cutTargetsLeft = on; }

BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL failIfExists) {
    // The subject is source and target joined by a newline, so a fault naming part of either path
    // can match.
    if (failsHere("CopyFileA", str(existing) + "\n" + str(target))) {
        leaveCutTarget(existing, target);
        return FALSE;
    }
    // Fault injection is checked before the read-only refusal; only the target is tested for
    // read-only.
    if (refusedAsReadOnly(target)) return FALSE;
    return ::CopyFileA(existing, target, failIfExists);
}
BOOL DeleteFileA(LPCSTR path) {
    if (failsHere("DeleteFileA", str(path))) return FALSE;
    if (refusedAsReadOnly(path)) return FALSE;
    return ::DeleteFileA(path);
}
// Unlike CopyFileA, a move has no read-only refusal.
BOOL MoveFileA(LPCSTR existing, LPCSTR target) {
    if (failsHere("MoveFileA", str(existing) + "\n" + str(target))) {
        leaveCutTarget(existing, target);
        return FALSE;
    }
    return ::MoveFileA(existing, target);
}
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile) {
    if (failsHere("CreateFileA", str(path))) return INVALID_HANDLE_VALUE;
    HANDLE file = ::CreateFileA(path, access, share, security, disposition, flags, templateFile);
    // Only successful opens are tracked; the entry lasts until plat::CloseHandle.
    if (file != INVALID_HANDLE_VALUE) filePaths()[file] = str(path);
    return file;
}
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
    // The map lookup is skipped when no faults exist. A handle not opened through
    // plat::CreateFileA gets an empty subject.
    if (!faults().empty()) {
        auto it = filePaths().find(file);
        if (failsHere("ReadFile", it == filePaths().end() ? "" : it->second)) {
            // The count is zeroed as after a real failed read.
            if (read) *read = 0;
            return FALSE;
        }
    }
    return ::ReadFile(file, buffer, toRead, read, overlapped);
}
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED overlapped) {
    if (!faults().empty()) {
        auto it = filePaths().find(file);
        if (failsHere("WriteFile", it == filePaths().end() ? "" : it->second)) {
            if (written) *written = 0;
            return FALSE;
        }
    }
    return ::WriteFile(file, buffer, toWrite, written, overlapped);
}
BOOL CloseHandle(HANDLE handle) {
    // The path is dropped so a later handle with the same value does not inherit it.
    filePaths().erase(handle);
    // A recorded start's process handle, closed by its starter, is no longer looked up (its
    // value may be handed out again) nor closed a second time when recording ends.
    launches().processHandles.erase(handle);
    return ::CloseHandle(handle);
}
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    if (failsHere("FindFirstFileA", str(pattern))) return INVALID_HANDLE_VALUE;
    return ::FindFirstFileA(pattern, data);
}
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA data) {
    // The search handle has no recorded path, so the subject is empty.
    if (failsHere("FindNextFileA", "")) return FALSE;
    return ::FindNextFileA(search, data);
}
BOOL FindClose(HANDLE search) { return ::FindClose(search); }
namespace {
// Reboot-time moves taken while recording, each as source and target joined by a newline.
struct DelayedMoves {
    bool recording = false;
    std::vector<std::string> log;
};
DelayedMoves& delayed() {
    static DelayedMoves moves;
    return moves;
}
}  // namespace

// The log is emptied whether recording is switched on or off.
void recordDelayedMoves(bool on) {
    delayed().recording = on;
    delayed().log.clear();
}
const std::vector<std::string>& delayedMoves() { return delayed().log; }

// Only calls with MOVEFILE_DELAY_UNTIL_REBOOT are captured while recording; the others run for
// real. A null target, delete at reboot, logs the source followed by a newline.
BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
    std::string subject = str(existing) + "\n" + str(target);
    if (failsHere("MoveFileExA", subject)) return FALSE;
    if (delayed().recording && (flags & MOVEFILE_DELAY_UNTIL_REBOOT)) {
        delayed().log.push_back(subject);
        return TRUE;
    }
    return ::MoveFileExA(existing, target, flags);
}
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size) {
    return ::GetShortPathNameA(longPath, shortPath, size);
}
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localTime) {
    return ::FileTimeToLocalFileTime(fileTime, localTime);
}
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    return ::FileTimeToSystemTime(fileTime, systemTime);
}

// ---- Drives --------------------------------------------------------------------------

namespace {
// While set is false, the drive calls ask Windows.
struct DriveAnswer {
    bool set = false;
    std::vector<std::pair<char, UINT>> drives;  // upper-case letter, drive type
};
DriveAnswer& driveAnswer() {
    static DriveAnswer answer;
    return answer;
}
}  // namespace

// Letters are upper-cased and kept in order. Duplicates are kept, and GetDriveTypeA uses the
// first.
void setDriveAnswer(const std::vector<std::pair<char, UINT>>& drives) {
    DriveAnswer& answer = driveAnswer();
    answer.set = true;
    answer.drives.clear();
    for (const auto& drive : drives)
        answer.drives.push_back({static_cast<char>(::toupper(static_cast<unsigned char>(drive.first))),
                                 drive.second});
}
void clearDriveAnswer() { driveAnswer() = DriveAnswer(); }

DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer) {
    const DriveAnswer& answer = driveAnswer();
    if (!answer.set) return ::GetLogicalDriveStringsA(size, buffer);
    // As Windows: "C:\<NUL>D:\<NUL><NUL>"; the length without the last NUL, or the size
    // needed when the buffer is too small.
    std::string roots;
    for (const auto& drive : answer.drives) {
        roots += drive.first;
        roots += ":\\";
        roots += '\0';
    }
    // For drives C and D, roots is "C:\", NUL, "D:\", NUL, 8 bytes: size 9 or more writes 9 bytes
    // and returns 8, while size 8 returns 9. An empty list writes one NUL and returns 0.
    DWORD needed = static_cast<DWORD>(roots.size());
    if (size < needed + 1 || !buffer) return needed + 1;
    std::memcpy(buffer, roots.data(), roots.size());
    buffer[roots.size()] = '\0';
    return needed;
}
// Only a root starting with a drive letter and colon is answered from the list; other letters and
// other forms go to Windows.
UINT GetDriveTypeA(LPCSTR root) {
    const DriveAnswer& answer = driveAnswer();
    if (answer.set && root && root[0] && root[1] == ':') {
        char letter = static_cast<char>(::toupper(static_cast<unsigned char>(root[0])));
        for (const auto& drive : answer.drives)
            if (drive.first == letter) return drive.second;
    }
    return ::GetDriveTypeA(root);
}
BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD freeClusters, LPDWORD totalClusters) {
    if (failsHere("GetDiskFreeSpaceA", str(root))) return FALSE;
    return ::GetDiskFreeSpaceA(root, sectorsPerCluster, bytesPerSector, freeClusters,
                               totalClusters);
}
namespace {
// Upper-case drive letter and the bytes to report as available to the caller; at most one entry
// per letter.
std::vector<std::pair<char, ULONGLONG>>& freeSpaceAnswers() {
    static std::vector<std::pair<char, ULONGLONG>> answers;
    return answers;
}
}  // namespace

// Setting a letter again replaces its earlier value.
void setFreeSpaceAnswer(char drive, ULONGLONG availableBytes) {
    char letter = static_cast<char>(::toupper(static_cast<unsigned char>(drive)));
    for (auto& answer : freeSpaceAnswers())
        if (answer.first == letter) {
            answer.second = availableBytes;
            return;
        }
    freeSpaceAnswers().push_back({letter, availableBytes});
}
void clearFreeSpaceAnswer() { freeSpaceAnswers().clear(); }

// The real call must succeed first; then only the caller's available bytes are replaced, so total
// and free stay real and available may exceed them. "d:\x" reads drive D, while UNC paths are
// never overridden.
BOOL GetDiskFreeSpaceExA(LPCSTR folder, PULARGE_INTEGER availableToCaller,
                         PULARGE_INTEGER totalBytes, PULARGE_INTEGER freeBytes) {
    if (failsHere("GetDiskFreeSpaceExA", str(folder))) return FALSE;
    if (!::GetDiskFreeSpaceExA(folder, availableToCaller, totalBytes, freeBytes)) return FALSE;
    if (folder && folder[0] && folder[1] == ':' && availableToCaller) {
        char letter = static_cast<char>(::toupper(static_cast<unsigned char>(folder[0])));
        for (const auto& answer : freeSpaceAnswers())
            if (answer.first == letter) availableToCaller->QuadPart = answer.second;
    }
    return TRUE;
}
BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                           LPDWORD maxComponent, LPDWORD flags, LPSTR fileSystemName,
                           DWORD fileSystemNameSize) {
    if (failsHere("GetVolumeInformationA", str(root))) return FALSE;
    return ::GetVolumeInformationA(root, volumeName, volumeNameSize, serial, maxComponent, flags,
                                   fileSystemName, fileSystemNameSize);
}

// ---- Profile files -------------------------------------------------------------------

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                               DWORD size, LPCSTR file) {
    return ::GetPrivateProfileStringA(section, key, defaultText, buffer, size, file);
}
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) {
    return ::GetPrivateProfileIntA(section, key, defaultValue, file);
}
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    // The fault subject is the profile file path; the reads forward unchanged.
    if (failsHere("WritePrivateProfileStringA", str(file))) return FALSE;
    return ::WritePrivateProfileStringA(section, key, value, file);
}
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file) {
    return ::GetPrivateProfileSectionA(section, buffer, size, file);
}

// ---- LZ expansion --------------------------------------------------------------------

INT LZOpenFileA(LPSTR path, LPOFSTRUCT info, WORD style) {
    // A fault returns LZERROR_BADINHANDLE, a negative value, as the LZ calls do on failure.
    if (failsHere("LZOpenFileA", str(path))) return LZERROR_BADINHANDLE;
    return ::LZOpenFileA(path, info, style);
}
INT LZInit(INT source) {
    if (failsHere("LZInit", "")) return LZERROR_BADINHANDLE;
    return ::LZInit(source);
}
LONG LZCopy(INT source, INT target) {
    // A fault makes the copy report a write error.
    if (failsHere("LZCopy", "")) return LZERROR_WRITE;
    return ::LZCopy(source, target);
}
void LZClose(INT file) { ::LZClose(file); }

// ---- Memory --------------------------------------------------------------------------

bool allocationRefused(const std::string& what) { return injectedError("allocate", what) != 0; }

// ---- Time ----------------------------------------------------------------------------

namespace {
struct Sleeps {
    bool skip = false;
    DWORD total = 0;
};
Sleeps& sleeps() {
    static Sleeps s;
    return s;
}
}  // namespace

// The total counts every request even when skipped, so a test can see the delays asked for. It
// wraps past 4294967295 ms.
void Sleep(DWORD milliseconds) {
    sleeps().total += milliseconds;
    if (!sleeps().skip) ::Sleep(milliseconds);
}
// Switching either way restarts the total at zero.
void skipSleeps(bool on) {
    sleeps().skip = on;
    sleeps().total = 0;
}
DWORD sleptMilliseconds() { return sleeps().total; }

// ---- Registry ------------------------------------------------------------------------

std::string keyPathOf(HKEY key) {
    // A key opened outside these wrappers, or already closed, gives an empty path.
    if (const char* name = predefinedKeyName(key)) return name;
    auto it = keyPaths().find(key);
    return it == keyPaths().end() ? std::string() : it->second;
}

// Counts keys opened here and not yet closed through RegCloseKey. A handle value opened twice
// counts once.
int openKeyCount() { return static_cast<int>(keyPaths().size()); }

LONG RegCreateKeyExA(HKEY parent, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition) {
    // The path is built before the call so a fault can refuse the create, matched
    // case-insensitively against, for example, "hkey_current_user\software\x".
    std::string path = childKeyPath(parent, subKey);
    if (DWORD error = injectedError("RegCreateKeyExA", path)) return static_cast<LONG>(error);
    LONG status = ::RegCreateKeyExA(parent, subKey, reserved, keyClass, options, access, security,
                                    result, disposition);
    // The path is remembered only for a key actually returned.
    if (status == ERROR_SUCCESS && result) keyPaths()[*result] = path;
    return status;
}
LONG RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    std::string path = childKeyPath(parent, subKey);
    if (DWORD error = injectedError("RegOpenKeyExA", path)) return static_cast<LONG>(error);
    LONG status = ::RegOpenKeyExA(parent, subKey, options, access, result);
    if (status == ERROR_SUCCESS && result) keyPaths()[*result] = path;
    return status;
}
LONG RegOpenKeyA(HKEY parent, LPCSTR subKey, PHKEY result) {
    std::string path = childKeyPath(parent, subKey);
    if (DWORD error = injectedError("RegOpenKeyA", path)) return static_cast<LONG>(error);
    LONG status = ::RegOpenKeyA(parent, subKey, result);
    if (status == ERROR_SUCCESS && result) keyPaths()[*result] = path;
    return status;
}
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size) {
    // The subject is key path, colon, value name, as in "HKEY_CURRENT_USER\Software\X:Version". A
    // null name gives the path and a colon.
    if (DWORD error = injectedError("RegSetValueExA", keyPathOf(key) + ":" + str(valueName)))
        return static_cast<LONG>(error);
    return ::RegSetValueExA(key, valueName, reserved, type, data, size);
}
namespace {
// Text to hand back in place of a stored value. When terminated is false, the reported size leaves
// out the NUL.
struct OverriddenText {
    std::string text;
    bool terminated = true;  // stored with its NUL
};
// (lower-cased key path, lower-cased value name) -> text read instead of the stored value
std::map<std::pair<std::string, std::string>, OverriddenText>& registryOverrides() {
    static std::map<std::pair<std::string, std::string>, OverriddenText> texts;
    return texts;
}
}  // namespace

// Matching ignores ASCII case, but the path must be spelled as keyPathOf builds it: the root name,
// then backslash-joined subkeys. Setting the same pair again replaces it.
void overrideRegistryText(const std::string& keyPath, const std::string& valueName,
                          const std::string& text, bool storedWithNul) {
    registryOverrides()[{lowerAscii(keyPath), lowerAscii(valueName)}] = {text, storedWithNul};
}

void clearRegistryOverrides() { registryOverrides().clear(); }

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
    if (DWORD error = injectedError("RegQueryValueExA", keyPathOf(key) + ":" + str(valueName)))
        return static_cast<LONG>(error);
    if (!registryOverrides().empty()) {
        auto it = registryOverrides().find({lowerAscii(keyPathOf(key)), lowerAscii(str(valueName))});
        if (it != registryOverrides().end()) {
            // Answered as Windows answers for a REG_SZ value: the text and its NUL. A text
            // stored without a NUL is counted without one, and gets one only where the
            // caller's buffer has room for it.
            const OverriddenText& answer = it->second;
            // Text "abc" stored with NUL needs 4: room 4 copies "abc" and a NUL, and room 3 gets
            // ERROR_MORE_DATA. Stored without NUL it needs 3: room 3 gets no NUL, and room 10 gets
            // one at byte 3.
            DWORD needed = static_cast<DWORD>(answer.text.size() + (answer.terminated ? 1 : 0));
            if (type) *type = REG_SZ;
            // Data with no size pointer is refused; with neither, the call only confirms the value
            // exists.
            if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
            DWORD room = *size;
            *size = needed;
            // A null data pointer asks only for the size, which is now stored.
            if (!data) return ERROR_SUCCESS;
            if (room < needed) return ERROR_MORE_DATA;
            std::memcpy(data, answer.text.data(), answer.text.size());
            if (room > answer.text.size()) data[answer.text.size()] = '\0';
            return ERROR_SUCCESS;
        }
    }
    return ::RegQueryValueExA(key, valueName, reserved, type, data, size);
}
LONG RegDeleteKeyA(HKEY parent, LPCSTR subKey) {
    if (DWORD error = injectedError("RegDeleteKeyA", childKeyPath(parent, subKey)))
        return static_cast<LONG>(error);
    return ::RegDeleteKeyA(parent, subKey);
}
// The path is dropped before the close, so openKeyCount falls.
LONG RegCloseKey(HKEY key) {
    keyPaths().erase(key);
    return ::RegCloseKey(key);
}

// ---- Shell folder browser ------------------------------------------------------------

namespace {

// Scripted picks for SHBrowseForFolderA. Each returned item list maps to its log entry and answer,
// so SHGetPathFromIDListA can answer for it and CoTaskMemFree can mark it freed.
struct FolderBrowserScript {
    bool active = false;
    std::vector<BrowseAnswer> answers;
    size_t next = 0;
    std::vector<FolderBrowserRecord> log;
    int unexpected = 0;
    struct ItemList {
        size_t record;  // index in the log
        BrowseAnswer answer;
    };
    std::map<const void*, ItemList> itemLists;  // scripted item lists not yet released
};

FolderBrowserScript& browser() {
    static FolderBrowserScript script;
    return script;
}

// Successful initializations minus uninitializations; S_FALSE counts as success because it also
// needs an uninitialize.
int& oleBalance() {
    static int balance = 0;
    return balance;
}

}  // namespace

HRESULT OleInitialize(LPVOID reserved) {
    // The Win32 fault code is wrapped as an HRESULT.
    if (DWORD error = injectedError("OleInitialize", "")) return HRESULT_FROM_WIN32(error);
    HRESULT result = ::OleInitialize(reserved);
    if (SUCCEEDED(result)) ++oleBalance();
    return result;
}
void OleUninitialize() {
    // Decremented on every call, so unmatched uninitializes drive the balance negative.
    --oleBalance();
    ::OleUninitialize();
}
int oleInitializeBalance() { return oleBalance(); }

// Ending first frees lists still held from an earlier script and clears its log and counts.
void scriptFolderBrowser(const std::vector<BrowseAnswer>& answers) {
    endFolderBrowserScript();
    FolderBrowserScript& s = browser();
    s.active = true;
    s.answers = answers;
}

// Frees item lists the caller never released. It uses the COM call directly, so the map is not
// changed while it is walked.
void endFolderBrowserScript() {
    FolderBrowserScript& s = browser();
    for (auto& [list, unused] : s.itemLists) ::CoTaskMemFree(const_cast<void*>(list));
    s = FolderBrowserScript();
}

const std::vector<FolderBrowserRecord>& folderBrowserLog() { return browser().log; }

int unexpectedFolderBrowsers() { return browser().unexpected; }

// While scripted no dialog appears. The call is logged, reading at most MAX_PATH bytes of the
// display-name buffer, and answered from the script.
PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA info) {
    FolderBrowserScript& s = browser();
    if (!s.active) return ::SHBrowseForFolderA(info);
    FolderBrowserRecord record;
    if (info) {
        record.owner = info->hwndOwner;
        record.title = str(info->lpszTitle);
        record.flags = info->ulFlags;
        if (info->pszDisplayName)
            record.displayName.assign(info->pszDisplayName,
                                      strnlen(info->pszDisplayName, MAX_PATH));
        record.rootGiven = info->pidlRoot != nullptr;
        record.callbackGiven = info->lpfn != nullptr;
    }
    // A call past the end of the script gets a default-constructed answer and is counted as
    // unexpected.
    BrowseAnswer answer;
    if (s.next < s.answers.size())
        answer = s.answers[s.next++];
    else
        ++s.unexpected;
    s.log.push_back(record);
    // A cancel returns null with no item list, so nothing is left to free.
    if (answer.kind == BrowseAnswerKind::cancelled) return nullptr;
    // An empty item list (the desktop) stands for the pick; the script knows what it means.
    void* list = ::CoTaskMemAlloc(sizeof(USHORT));
    if (!list) return nullptr;
    *static_cast<USHORT*>(list) = 0;
    // Remembers the log entry and the answer for this item list.
    s.itemLists[list] = {s.log.size() - 1, answer};
    if (info && info->pszDisplayName && answer.kind == BrowseAnswerKind::picked) {
        // The shell gives the picked item's display name: the last folder name.
        std::string name = answer.path;
        while (name.size() > 3 && name.back() == '\\') name.pop_back();
        // "C:\Games\Foo\" loses its trailing backslash and gives "Foo". A root such as "C:\" keeps
        // all three characters, since names of 3 or fewer are left whole.
        size_t slash = name.rfind('\\');
        if (slash != std::string::npos && name.size() > 3) name = name.substr(slash + 1);
        lstrcpynA(info->pszDisplayName, name.c_str(), MAX_PATH);
    }
    return static_cast<PIDLIST_ABSOLUTE>(list);
}

// A list from the script but not a pick gives an empty path and FALSE; lists from elsewhere go to
// the shell.
BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE list, LPSTR path) {
    FolderBrowserScript& s = browser();
    auto it = s.itemLists.find(list);
    if (it == s.itemLists.end()) return ::SHGetPathFromIDListA(list, path);
    const BrowseAnswer& answer = it->second.answer;
    if (answer.kind != BrowseAnswerKind::picked) {
        if (path) path[0] = '\0';
        return FALSE;
    }
    // lstrcpynA keeps at most MAX_PATH-1 characters plus NUL.
    if (path) lstrcpynA(path, answer.path.c_str(), MAX_PATH);
    return TRUE;
}

// Scripted lists came from the COM allocator, so the real free below fits them as well as lists
// from the shell.
void CoTaskMemFree(LPVOID memory) {
    FolderBrowserScript& s = browser();
    auto it = s.itemLists.find(memory);
    if (it != s.itemLists.end()) {
        s.log[it->second.record].itemListFreed = true;
        s.itemLists.erase(it);
    }
    ::CoTaskMemFree(memory);
}

// ---- Shell links ---------------------------------------------------------------------

HRESULT createShellLink(const std::string& target, const std::string& linkPath,
                        const std::string& workingFolder, const std::string& iconPath,
                        int iconIndex) {
    // The fault subject is the link file path.
    if (DWORD error = injectedError("ShellLink", linkPath)) return HRESULT_FROM_WIN32(error);
    // COM is uninitialized only if this call succeeded, S_OK or S_FALSE; a failed initialize is
    // left alone.
    HRESULT init = ::CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IShellLinkA, reinterpret_cast<void**>(&link));
    if (SUCCEEDED(hr)) {
        // The setters' results are ignored; hr reports only creation, the interface query and the
        // save.
        link->SetPath(target.c_str());
        link->SetWorkingDirectory(workingFolder.c_str());
        link->SetIconLocation(iconPath.c_str(), iconIndex);
        IPersistFile* file = nullptr;
        hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (SUCCEEDED(hr)) {
            // IPersistFile takes the name in UTF-16; the ANSI code page converts it.
            int n = ::MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, nullptr, 0);
            // The count includes the NUL; the buffer is kept at least one wide character long even
            // if conversion fails.
            std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
            ::MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide.data(), n);
            // TRUE makes the saved file the link's current file.
            hr = file->Save(wide.c_str(), TRUE);
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init)) ::CoUninitialize();
    return hr;
}

}  // namespace plat
