// pagewalk: runs the installer on a package, in this process and on a real display, and walks
// it through its pages by a script: each page is checked when it opens (the expected page,
// its caption, its lists filled, its texts fitting their controls), captured into a BMP file
// when the script asks, and then left with the button the script names. It is the installer's
// own code and templates (linked like install.exe) with a driver in place of the user, so a
// walk is a real run: the pages show what the machine and the package give them.
//
//   pagewalk.exe [--shots=FOLDER] [--language=CODE] [--timeout=SECONDS] SCRIPT
//
// The run takes place in the current folder, which is the package folder: the installer
// believes itself started as <current folder>\install.exe. The script, one command a line
// ("#" begins a comment; texts with blanks in double quotes):
//
//   run ARGUMENTS...         the installer's arguments (switches); default none
//   lock PATH                keep PATH open without sharing for the whole run (a file in use)
//   page ID [ACTION...]      the next page to open is dialog ID; then the actions, in order
//   box [ACTION...]          the next window to open is a message box
//   end CODE                 the run's exit code
//
// Actions: "as NAME" (the name of the shot, default the dialog id), "shot" (capture and
// check the fit), "next", "back" (press 1 or 2), "press ID", "check ID" (click a check box or
// radio button), "checked ID" (the button is checked), "pick ID ENTRY" (select in a combo box
// as the user does: by position, or the first entry that contains ENTRY when it is a text),
// "drop ID" (drop a combo box's list down; it is in the next shot, which closes it again),
// "type ID TEXT" (put a text into an edit field or an editable combo box), "items ID MIN"
// (the list holds at least MIN entries), "has ID TEXT" (the control's text contains TEXT),
// "says TEXT" (a message box's text contains TEXT), "ok", "cancel", "yes", "no" (a message
// box's answer), "at PERCENT" (a page busy with a long operation, such as the progress page:
// act once its progress bar has reached that share). Several page lines may follow each
// other for the same page (it stays open after "press", "pick" ...); a page that a button
// opens is the next line's page.
//
// Every step waits for its window; a window that is not the expected one, or no window at all,
// fails the walk after the timeout (default 30 s). So do a page opening after the last step,
// a run that ends before it, an exit code other than the one of "end", a failed check, and
// every page whose caption or contents are not set as a run sets them. A failing walk prints
// "pagewalk: FAILED ..." and ends with exit code 3 at once; texts that do not fit and
// overlapping controls of the captured pages are printed as "FIT ..." lines (exit code 1);
// texts with less than a tenth of room to spare as "TIGHT ..." lines (no failure). Each shot
// is listed as "SHOT NAME DIALOG-ID TEMPLATE-LANGUAGE" (the language id, hexadecimal, of the
// template shown; 0 for a message box).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/state.h"
#include "platform/platform.h"
#include "resource.h"
#include "run/entry.h"

namespace {

// ---- The script ----------------------------------------------------------------------------

struct Action {
    std::string verb;
    int control = 0;
    int number = 0;
    std::string text;
};

struct Step {
    int line = 0;
    bool box = false;
    int page = 0;
    std::string name;
    std::vector<Action> actions;
    int at = -1;  // the progress page: act once its bar has reached this share (percent)
};

struct Script {
    std::string arguments;
    std::vector<std::string> locks;
    std::vector<Step> steps;
    int exitCode = -1;
};

std::string g_scriptName;
std::string g_shots;
std::string g_language = "xx";
DWORD g_timeout = 30000;

[[noreturn]] void fail(const std::string& what) {
    std::printf("pagewalk: FAILED %s\n", what.c_str());
    std::fflush(stdout);
    // Pages and message boxes may be open: end at once, the prefix is a throwaway.
    TerminateProcess(GetCurrentProcess(), 3);
    ExitProcess(3);
}

std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::string t;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) end = line.size();
            t = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') t += line[i++];
        }
        out.push_back(t);
    }
    return out;
}

int number(const std::string& text, int line) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end) fail(g_scriptName + ":" + std::to_string(line) + ": not a number: " + text);
    return static_cast<int>(value);
}

Script readScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot read the script " + path);
    Script script;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> t = tokens(line);
        if (t.empty()) continue;
        auto where = [&]() { return g_scriptName + ":" + std::to_string(lineNumber) + ": "; };
        auto need = [&](size_t i) -> const std::string& {
            if (i >= t.size()) fail(where() + "\"" + t[0] + "\" is missing its value");
            return t[i];
        };
        if (t[0] == "run") {
            size_t at = line.find("run") + 3;
            script.arguments = line.substr(at);
            while (!script.arguments.empty() && script.arguments.front() == ' ')
                script.arguments.erase(0, 1);
        } else if (t[0] == "lock") {
            script.locks.push_back(need(1));
        } else if (t[0] == "end") {
            script.exitCode = number(need(1), lineNumber);
        } else if (t[0] == "page" || t[0] == "box") {
            Step step;
            step.line = lineNumber;
            step.box = t[0] == "box";
            size_t i = 1;
            if (!step.box) step.page = number(need(i++), lineNumber);
            step.name = step.box ? "box" : std::to_string(step.page);
            for (; i < t.size(); ++i) {
                const std::string& v = t[i];
                Action a;
                a.verb = v;
                if (v == "as") {
                    step.name = need(++i);
                    continue;
                } else if (v == "at") {
                    step.at = number(need(++i), lineNumber);
                    continue;
                } else if (v == "next" || v == "ok" || v == "yes") {
                    a.verb = "press";
                    a.control = v == "yes" ? IDYES : IDOK;
                } else if (v == "back" || v == "cancel" || v == "no") {
                    a.verb = "press";
                    a.control = v == "no" ? IDNO : IDCANCEL;
                } else if (v == "press" || v == "check" || v == "checked" || v == "drop") {
                    a.control = number(need(++i), lineNumber);
                } else if (v == "items") {
                    a.control = number(need(++i), lineNumber);
                    a.number = number(need(++i), lineNumber);
                } else if (v == "pick") {
                    a.control = number(need(++i), lineNumber);
                    const std::string& entry = need(++i);
                    bool index = entry.find_first_not_of("0123456789") == std::string::npos;
                    a.number = index ? number(entry, lineNumber) : -1;
                    if (!index) a.text = entry;
                } else if (v == "type" || v == "has") {
                    a.control = number(need(++i), lineNumber);
                    a.text = need(++i);
                } else if (v == "says") {
                    a.text = need(++i);
                } else if (v != "shot") {
                    fail(where() + "unknown action \"" + v + "\"");
                }
                step.actions.push_back(a);
            }
            script.steps.push_back(step);
        } else {
            fail(where() + "unknown command \"" + t[0] + "\"");
        }
    }
    return script;
}

// ---- Windows of the run --------------------------------------------------------------------

struct Opened {
    HWND window;
    int id;  // dialog id; 0 for a message box
    DWORD seen;  // when it was first seen visible (0: not yet)
    int number;  // in the order of opening, from 1
};

std::vector<Opened> g_open;  // in the order of opening
Script g_script;
size_t g_step = 0;
size_t g_action = 0;
HWND g_acting = nullptr;   // the window the current step acts on
DWORD g_waitingSince = 0;  // since when the current step waits
bool g_runOver = false;
int g_opened = 0;       // windows opened so far
int g_openedAtEnd = 0;  // ... when the last step was done: the windows the script knew
int g_problems = 0;
std::set<std::string> g_shotNames;

std::string text(HWND window) {
    char buffer[8192] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

std::string className(HWND window) {
    char buffer[64] = {};
    GetClassNameA(window, buffer, sizeof buffer);
    return buffer;
}

std::string describe(const Opened& o) {
    std::string what = o.id ? "page " + std::to_string(o.id) : std::string("a message box");
    std::string caption = text(o.window);
    if (o.id == 0) {
        HWND message = GetDlgItem(o.window, 0xFFFF);
        if (message) caption += ": " + text(message);
    }
    for (char& c : caption)
        if (c == '\r' || c == '\n') c = ' ';
    return what + " [" + caption + "]";
}

std::string stepText(const Step& s) {
    return g_scriptName + ":" + std::to_string(s.line) + " (" +
           (s.box ? std::string("a message box") : "page " + std::to_string(s.page)) + ")";
}

// A dialog opening while a page of the same id is open, or while no page is being shown, is
// a message box; a message box of Wine also carries its icon as control 1088.
bool isMessageBox(HWND window, int currentId) {
    HWND icon = GetDlgItem(window, 1088);
    if (icon && className(icon) == "Static") return true;
    if (currentId == 0) return true;
    for (const Opened& o : g_open)
        if (o.id == currentId && IsWindow(o.window) && o.window != window) return true;
    return false;
}

// The open window the user would act on: the last one opened that is still shown.
Opened* topWindow() {
    for (size_t i = g_open.size(); i-- > 0;) {
        if (!IsWindow(g_open[i].window)) {
            g_open.erase(g_open.begin() + static_cast<long>(i));
            continue;
        }
        if (IsWindowVisible(g_open[i].window)) {
            if (!g_open[i].seen) g_open[i].seen = GetTickCount();
            return &g_open[i];
        }
    }
    return nullptr;
}

// ---- Fit of the texts ----------------------------------------------------------------------

// Hidden in the template but shown by the installer at some moment: they need room too.
struct Control {
    int dialog;
    int id;
};
const Control kShownLater[] = {
    {IDD_ERROR, IDC_ERROR_PACKAGE},        {IDD_ERROR, IDC_ERROR_COPY},
    {IDD_PROGRESS, IDC_STATUS_COLLECTING}, {IDD_PROGRESS, IDC_STATUS_UPDATING},
    {IDD_PROGRESS, IDC_STATUS_REMOVING},   {IDD_UPDATE_SOURCE, IDC_COLLECT_STATUS},
};

bool shownLater(int dialog, int id) {
    for (const Control& c : kShownLater)
        if (c.dialog == dialog && c.id == id) return true;
    return false;
}

struct Child {
    HWND window;
    int id;
    std::string cls;
    LONG style;
    RECT rect;  // in the dialog's client coordinates
};

struct Children {
    HWND page;
    std::vector<Child> list;
};

BOOL CALLBACK collectChild(HWND window, LPARAM param) {
    auto* children = reinterpret_cast<Children*>(param);
    if (GetParent(window) != children->page) return TRUE;  // only the page's own controls
    Child c{window, GetDlgCtrlID(window), className(window), GetWindowLongA(window, GWL_STYLE), {}};
    GetWindowRect(window, &c.rect);
    MapWindowPoints(nullptr, children->page, reinterpret_cast<POINT*>(&c.rect), 2);
    children->list.push_back(c);
    return TRUE;
}

void problem(const std::string& name, const Child& c, const std::string& what) {
    std::printf("FIT %s %s control %d (%s at %ld,%ld-%ld,%ld): %s\n", g_language.c_str(),
                name.c_str(), c.id, c.cls.c_str(), c.rect.left, c.rect.top, c.rect.right,
                c.rect.bottom, what.c_str());
    ++g_problems;
}

// The size a text needs in a control's font: single line, or wrapped at the given width.
SIZE needed(HWND control, const std::string& s, int wrapWidth) {
    HDC dc = GetDC(control);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    RECT r = {0, 0, wrapWidth > 0 ? wrapWidth : 10000, 0};
    UINT flags = DT_CALCRECT | DT_EXPANDTABS | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextA(dc, s.c_str(), -1, &r, flags);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {r.right - r.left, r.bottom - r.top};
}

// Outside the client area by more than the rounding of dialog units (a full-width line of
// 333 units may end a pixel or two beyond the client area).
bool outside(const RECT& r, const RECT& client) {
    const int slack = 2;
    return r.left < -slack || r.top < -slack || r.right > client.right + slack ||
           r.bottom > client.bottom + slack;
}

void checkFit(HWND page, int dialog, const std::string& name) {
    Children found{page, {}};
    EnumChildWindows(page, collectChild, reinterpret_cast<LPARAM>(&found));
    RECT client;
    GetClientRect(page, &client);
    std::vector<Child> shown;
    for (const Child& c : found.list) {
        bool visible = (c.style & WS_VISIBLE) != 0;
        if (!visible && !shownLater(dialog, c.id)) {
            // A hidden text: never shown, but kept inside the dialog.
            if (outside(c.rect, client)) problem(name, c, "hidden control lies outside the dialog");
            continue;
        }
        if (visible) shown.push_back(c);
        if (outside(c.rect, client)) problem(name, c, "lies outside the dialog");
        std::string s = text(c.window);
        if (s.empty()) continue;
        int w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
        LONG type = c.style & 0x1F;
        SIZE need{};
        int haveW = w, haveH = h;
        if (c.cls == "Static") {
            if (type == SS_BITMAP || type == SS_ICON || type == SS_ETCHEDHORZ ||
                (c.style & (SS_PATHELLIPSIS | SS_ENDELLIPSIS)))
                continue;
            need = needed(c.window, s, w);
        } else if (c.cls == "Button") {
            if (type == BS_GROUPBOX) {
                need = needed(c.window, s, 0);
                haveW = w - 2 * 8;  // the frame's corner on both sides of the title
            } else if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX ||
                       type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
                need = needed(c.window, s, (c.style & BS_MULTILINE) ? w - 18 : 0);
                haveW = w - 18;  // the box and the gap before the text
            } else {
                need = needed(c.window, s, 0);
                haveW = w - 8;  // the button's edges
                haveH = h - 2;
            }
        } else {
            continue;
        }
        if (need.cx > haveW || need.cy > haveH) {
            char what[1024];
            std::snprintf(what, sizeof what, "text needs %ldx%ld, has %dx%d: \"%s\"", need.cx,
                          need.cy, haveW, haveH, s.c_str());
            problem(name, c, what);
        } else if (c.cls == "Static" ? needed(c.window, s, w * 9 / 10).cy > haveH
                                     : need.cx > haveW * 9 / 10) {
            // Fits, but with less than a tenth to spare: another font (the user's Windows
            // has other fonts than Wine) may clip it. Reported, not counted as a problem.
            std::printf("TIGHT %s %s control %d (%s): needs %ldx%ld of %dx%d: \"%s\"\n",
                        g_language.c_str(), name.c_str(), c.id, c.cls.c_str(), need.cx, need.cy,
                        haveW, haveH, s.c_str());
        }
    }
    // Visible controls must not overlap, except the controls inside a group box.
    auto isGroup = [](const Child& c) {
        return c.cls == "Button" && (c.style & 0x1F) == BS_GROUPBOX;
    };
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Child& a = shown[i];
            const Child& b = shown[j];
            if (isGroup(a) || isGroup(b)) continue;
            RECT overlap;
            if (IntersectRect(&overlap, &a.rect, &b.rect)) {
                char what[256];
                std::snprintf(what, sizeof what, "overlaps control %d (%s)", b.id, b.cls.c_str());
                problem(name, a, what);
            }
        }
}

// ---- What a run fills in -------------------------------------------------------------------

int listCount(HWND control) {
    std::string cls = className(control);
    if (cls == "ComboBox") return static_cast<int>(SendMessageA(control, CB_GETCOUNT, 0, 0));
    if (cls == "ListBox") return static_cast<int>(SendMessageA(control, LB_GETCOUNT, 0, 0));
    if (cls == WC_LISTVIEWA) return static_cast<int>(SendMessageA(control, LVM_GETITEMCOUNT, 0, 0));
    return -1;
}

void checkFilled(HWND page, int dialog, const Step& step) {
    auto wrong = [&](const std::string& what) {
        fail("at " + stepText(step) + ": " + what);
    };
    const std::string& title = installState.windowTitle;
    std::string caption = text(page);
    // The welcome page's caption is the one the title is made from: it keeps the blank that
    // follows the version.
    if (dialog == IDD_WELCOME)
        while (!caption.empty() && caption.back() == ' ') caption.pop_back();
    // Every page shows the run's window title, except the network dialogs and the review.
    bool ownCaption = dialog == IDD_NETWORK || dialog == IDD_NETWORK_MODERN || dialog == IDD_FAILURES;
    if (!ownCaption && (title.empty() || caption != title))
        wrong("caption \"" + caption + "\" is not the window title \"" + title + "\"");
    if (ownCaption && caption.empty()) wrong("no caption");
    auto control = [&](int id) {
        HWND c = GetDlgItem(page, id);
        if (!c) wrong("no control " + std::to_string(id));
        return c;
    };
    auto filledList = [&](int id) {
        if (listCount(control(id)) < 1) wrong("list " + std::to_string(id) + " is empty");
    };
    switch (dialog) {
        case IDD_WELCOME: {
            std::string version = text(control(IDC_WELCOME_VERSION));
            std::string number = installState.versionText;
            while (!number.empty() && number.back() == ' ') number.pop_back();
            if (version.find("00.0") != std::string::npos || version.find(number) == std::string::npos)
                wrong("the version text has no version: \"" + version + "\"");
            if (title.find(number) == std::string::npos)
                wrong("the window title has no version: \"" + title + "\"");
            break;
        }
        case IDD_LICENSE:
            if (GetWindowTextLengthA(control(IDC_LICENSE_TEXT)) < 20) wrong("no licence text");
            break;
        case IDD_UPDATE_SOURCE:
            filledList(IDC_SOURCE_LIST);
            if (text(control(IDC_COLLECT_FOLDER)).empty()) wrong("no folder for the collected files");
            break;
        case IDD_DESTINATION:
            filledList(IDC_TARGET_LIST);
            if (text(control(IDC_TARGET_PATH)).empty()) wrong("no installation path");
            break;
        case IDD_NETWORK:
            for (int id : {IDC_DRIVE_MEASUREMENT, IDC_DRIVE_SHAPES, IDC_DRIVE_BLOCKS,
                           IDC_DRIVE_TEXTS, IDC_DRIVE_PLOTTER, IDC_DRIVE_SYMBOLS})
                filledList(id);
            break;
        case IDD_NETWORK_MODERN:
            if (text(control(IDC_COMMON_FOLDER)).empty()) wrong("no common folder");
            break;
        case IDD_FAILURES:
            filledList(IDC_FAILURE_LIST);
            break;
        case IDD_PROGRESS:
            if (text(control(IDC_PROGRESS_FILE)).empty()) wrong("no file name");
            break;
    }
}

// ---- Pictures ------------------------------------------------------------------------------

// The page's window; with a dropped-down list (a window of its own above the page) the part of
// the screen that shows both.
bool writeBmp(HWND page, const std::string& path, HWND droppedList) {
    RECT r;
    GetWindowRect(page, &r);
    int x = 0, y = 0;
    HWND source = page;
    HDC windowDc = nullptr;
    if (droppedList) {
        RECT list;
        GetWindowRect(droppedList, &list);
        UnionRect(&r, &r, &list);
        x = r.left;
        y = r.top;
        source = nullptr;
        windowDc = GetDC(nullptr);
    } else {
        windowDc = GetWindowDC(page);
    }
    int width = r.right - r.left, height = r.bottom - r.top;
    HDC memory = CreateCompatibleDC(windowDc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, windowDc, x, y, SRCCOPY);
    GdiFlush();
    DWORD rowBytes = ((width * 3 + 3) / 4) * 4;
    DWORD imageBytes = rowBytes * height;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + imageBytes;
    info.bmiHeader.biSizeImage = imageBytes;
    bool ok = false;
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        ok = std::fwrite(&file, sizeof file, 1, out) == 1 &&
             std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
             std::fwrite(bits, imageBytes, 1, out) == 1;
        ok = std::fclose(out) == 0 && ok;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(source, windowDc);
    return ok;
}

void shoot(const Opened& o, const Step& step) {
    HWND w = o.window;
    // The pointer out of the way: a control under it would be drawn hot.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    SetForegroundWindow(w);
    SetActiveWindow(w);
    RedrawWindow(w, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (o.id) checkFit(w, o.id, step.name);
    if (!g_shotNames.insert(step.name).second)
        fail("at " + stepText(step) + ": a second shot named " + step.name);
    LANGID language = o.id ? plat::dialogLanguage(installState.instance, o.id) : 0;
    // A list dropped down by "drop" is in the picture, and closed after it.
    HWND dropped = nullptr, combo = nullptr;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        if (className(c) == "ComboBox" && GetComboBoxInfo(c, &info) && IsWindowVisible(info.hwndList)) {
            dropped = info.hwndList;
            combo = c;
            RedrawWindow(dropped, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        }
    }
    if (!g_shots.empty()) {
        std::string path = g_shots + "\\" + step.name + ".bmp";
        if (!writeBmp(w, path, dropped)) fail("cannot write " + path);
    }
    if (combo) SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    std::printf("SHOT %s %d %04x\n", step.name.c_str(), o.id, language);
    std::fflush(stdout);
}

// ---- Acting ----------------------------------------------------------------------------------

void post(HWND window, int control, int notification) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(control, notification),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, control)));
}

// Runs one action; true when it posted something that the page handles later (the next
// action then waits for the next tick, when the page has done it).
bool act(const Opened& o, const Step& step, const Action& a) {
    HWND w = o.window;
    auto wrong = [&](const std::string& what) { fail("at " + stepText(step) + ": " + what); };
    auto control = [&](int id) {
        HWND c = GetDlgItem(w, id);
        if (!c) wrong("no control " + std::to_string(id));
        return c;
    };
    if (a.verb == "shot") {
        shoot(o, step);
        return false;
    }
    if (a.verb == "press") {
        if (o.id == 0) {
            // A message box has only the buttons of its style.
            if (!GetDlgItem(w, a.control)) wrong("the message box has no button " + std::to_string(a.control));
            PostMessageA(w, WM_COMMAND, MAKEWPARAM(a.control, BN_CLICKED), 0);
            return true;
        }
        HWND c = control(a.control);
        if (!IsWindowVisible(c) || !IsWindowEnabled(c))
            wrong("button " + std::to_string(a.control) + " cannot be pressed");
        post(w, a.control, BN_CLICKED);
        return true;
    }
    if (a.verb == "check") {
        HWND c = control(a.control);
        if (!IsWindowVisible(c) || !IsWindowEnabled(c))
            wrong("button " + std::to_string(a.control) + " cannot be clicked");
        PostMessageA(c, BM_CLICK, 0, 0);
        return true;
    }
    if (a.verb == "pick") {
        HWND c = control(a.control);
        int count = listCount(c);
        int entry = a.number;
        for (int i = 0; entry < 0 && i < count; ++i) {
            char label[512] = {};
            if (SendMessageA(c, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof label))
                SendMessageA(c, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(label));
            if (std::strstr(label, a.text.c_str())) entry = i;
        }
        if (entry < 0 && !a.text.empty())
            wrong("list " + std::to_string(a.control) + " has no entry \"" + a.text + "\"");
        if (entry < 0 || entry >= count)
            wrong("list " + std::to_string(a.control) + " has " + std::to_string(count) +
                  " entries, no entry " + std::to_string(entry));
        SendMessageA(c, CB_SETCURSEL, entry, 0);
        post(w, a.control, CBN_SELCHANGE);
        return true;
    }
    if (a.verb == "type") {
        HWND c = control(a.control);
        SetWindowTextA(c, a.text.c_str());
        post(w, a.control, className(c) == "ComboBox" ? CBN_EDITCHANGE : EN_CHANGE);
        return true;
    }
    if (a.verb == "drop") {
        HWND c = control(a.control);
        if (className(c) != "ComboBox") wrong("control " + std::to_string(a.control) + " drops no list");
        SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
        return true;  // drawn by the page's loop before the next action
    }
    if (a.verb == "checked") {
        if (SendMessageA(control(a.control), BM_GETCHECK, 0, 0) != BST_CHECKED)
            wrong("button " + std::to_string(a.control) + " is not checked");
        return false;
    }
    if (a.verb == "items") {
        int count = listCount(control(a.control));
        if (count < a.number)
            wrong("list " + std::to_string(a.control) + " has " + std::to_string(count) +
                  " entries, expected at least " + std::to_string(a.number));
        return false;
    }
    if (a.verb == "has") {
        std::string t = text(control(a.control));
        if (t.find(a.text) == std::string::npos)
            wrong("control " + std::to_string(a.control) + " shows \"" + t + "\", not \"" + a.text + "\"");
        return false;
    }
    if (a.verb == "says") {
        HWND message = GetDlgItem(w, 0xFFFF);
        std::string t = message ? text(message) : std::string();
        if (t.find(a.text) == std::string::npos) wrong("the message box says \"" + t + "\"");
        return false;
    }
    wrong("unknown action " + a.verb);
    return false;
}

// Settled: shown long enough to have drawn itself.
constexpr DWORD kSettle = 350;

bool matches(const Opened& o, const Step& s) {
    return s.box ? o.id == 0 : o.id == s.page;
}

// Runs the current step as far as it goes on this window.
void runStep(Opened& o) {
    Step& step = g_script.steps[g_step];
    if (g_action == 0) {
        if (o.id) checkFilled(o.window, o.id, step);
        else std::printf("BOX %s\n", describe(o).c_str());
        std::fflush(stdout);
        g_acting = o.window;
    }
    while (g_action < step.actions.size()) {
        const Action& a = step.actions[g_action++];
        // A posted action is handled by the page first; the next action waits for the
        // next tick.
        if (act(o, step, a) && g_action < step.actions.size()) return;
    }
    ++g_step;
    g_action = 0;
    g_acting = nullptr;
    g_waitingSince = GetTickCount();
    g_openedAtEnd = g_opened;
}

void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    static bool busy = false;
    if (busy || g_runOver) return;
    busy = true;
    Opened* top = topWindow();
    DWORD now = GetTickCount();
    if (g_step >= g_script.steps.size()) {
        // Pages open at the last step may still show (the progress page while the
        // configuration program runs); a window opened since is one the script does not know.
        if (top && top->number > g_openedAtEnd)
            fail("after the last step of " + g_scriptName + ", " + describe(*top) + " opened");
    } else {
        Step& step = g_script.steps[g_step];
        bool ready = top && matches(*top, step) && step.at < 0 && now - top->seen >= kSettle &&
                     (g_action == 0 || top->window == g_acting);
        if (ready) {
            runStep(*top);
        } else if (now - g_waitingSince > g_timeout) {
            fail("at " + stepText(step) + ": " +
                 (top ? describe(*top) + " is open instead" : std::string("nothing opened")) +
                 " after " + std::to_string(g_timeout / 1000) + " s");
        }
    }
    busy = false;
}

// A page busy with a long operation (the progress page while the files are copied, the
// update-source page while it collects) dispatches few messages: its step runs from the hook,
// when the page's progress bar reaches the step's share.
void progressMoved(HWND bar) {
    if (g_step >= g_script.steps.size()) return;
    Step& step = g_script.steps[g_step];
    if (step.box || step.at < 0) return;
    HWND page = GetParent(bar);
    Opened* o = nullptr;
    for (Opened& candidate : g_open)
        if (candidate.window == page) o = &candidate;
    if (!o || o->id != step.page) return;
    int high = static_cast<int>(SendMessageA(bar, PBM_GETRANGE, FALSE, 0));
    int low = static_cast<int>(SendMessageA(bar, PBM_GETRANGE, TRUE, 0));
    int position = static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0));
    if (high <= low || (position - low) * 100 < step.at * (high - low)) return;
    step.at = -1;
    if (!o->seen) o->seen = GetTickCount();
    runStep(*o);
}

LRESULT CALLBACK hook(int code, WPARAM w, LPARAM l) {
    if (code >= 0) {
        const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(l);
        if (m->message == WM_INITDIALOG) {
            int id = plat::currentDialogId();
            if (isMessageBox(m->hwnd, id)) id = 0;
            g_open.push_back({m->hwnd, id, 0, ++g_opened});
        } else if (m->message == PBM_SETPOS || m->message == PBM_DELTAPOS || m->message == PBM_STEPIT) {
            static bool inside = false;
            if (!inside) {
                inside = true;
                progressMoved(m->hwnd);
                inside = false;
            }
        }
    }
    return CallNextHookEx(nullptr, code, w, l);
}

void pump(DWORD milliseconds) {
    DWORD end = GetTickCount() + milliseconds;
    MSG msg;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--shots=", 0) == 0) {
            g_shots = a.substr(8);
        } else if (a.rfind("--language=", 0) == 0) {
            g_language = a.substr(11);
        } else if (a.rfind("--timeout=", 0) == 0) {
            g_timeout = static_cast<DWORD>(std::atoi(a.c_str() + 10)) * 1000;
        } else if (scriptPath.empty()) {
            scriptPath = a;
        } else {
            scriptPath.clear();
            break;
        }
    }
    if (scriptPath.empty()) {
        std::fprintf(stderr, "usage: pagewalk [--shots=FOLDER] [--language=CODE] "
                             "[--timeout=SECONDS] SCRIPT\n");
        return 2;
    }
    g_scriptName = scriptPath.substr(scriptPath.find_last_of("\\/") + 1);
    g_script = readScript(scriptPath);

    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    std::string program = std::string(folder) + (folder[std::strlen(folder) - 1] == '\\' ? "" : "\\") +
                          "install.exe";
    plat::setModuleFileName(program);

    std::vector<HANDLE> locks;
    for (const std::string& path : g_script.locks) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) fail("cannot lock " + path);
        locks.push_back(h);
    }

    // The first window of a process is not activated (no window manager does it): one is
    // shown and closed first, so the pages get the active caption.
    if (HWND first = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr,
                                     nullptr, nullptr, nullptr)) {
        pump(100);
        DestroyWindow(first);
    }

    SetWindowsHookExA(WH_CALLWNDPROCRET, hook, nullptr, GetCurrentThreadId());
    SetTimer(nullptr, 0, 100, tick);
    g_waitingSince = GetTickCount();

    std::string commandLine = "\"" + program + "\"";
    if (!g_script.arguments.empty()) commandLine += " " + g_script.arguments;
    std::printf("pagewalk: %s: %s\n", g_scriptName.c_str(), commandLine.c_str());
    std::fflush(stdout);
    int code = runInstaller(GetModuleHandleA(nullptr), commandLine);
    g_runOver = true;

    for (HANDLE h : locks) CloseHandle(h);
    if (g_step < g_script.steps.size())
        fail("the run ended (exit code " + std::to_string(code) + ") before " +
             stepText(g_script.steps[g_step]));
    if (g_script.exitCode >= 0 && code != g_script.exitCode)
        fail("the run ended with exit code " + std::to_string(code) + ", not " +
             std::to_string(g_script.exitCode));
    std::printf("pagewalk: %s: %zu steps walked, exit code %d, %d fit problems\n",
                g_scriptName.c_str(), g_script.steps.size(), code, g_problems);
    return g_problems ? 1 : 0;
}
