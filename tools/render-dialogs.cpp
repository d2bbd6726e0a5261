// render-dialogs: draws every dialog template of one language the way the user sees the page,
// saves each as a BMP file and checks that every text fits its control.
//
//   render-dialogs.exe LANGUAGE OUTPUT-FOLDER
//
// LANGUAGE is one of de es fr hu nl pl ru en zh. The template is picked explicitly with
// FindResourceExA, so the process language does not choose it; the process's ANSI code page
// still converts the texts (as it does for install.exe), so run it in a locale of that
// language (tools/screenshots.sh does). Each page gets sample content like a real run: the
// version in the welcome text, drives in the lists, a file on the progress page and so on.
//
// For every template, OUTPUT-FOLDER/<id>.bmp is written. Texts that do not fit their control,
// visible controls that overlap and controls outside the dialog are reported on standard
// output as lines beginning with "FIT"; the exit code is 1 when there was any.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resource.h"

namespace {

struct Language {
    const char* code;
    WORD primary;
};

const Language kLanguages[] = {
    {"de", LANG_GERMAN},    {"es", LANG_SPANISH}, {"fr", LANG_FRENCH},
    {"hu", LANG_HUNGARIAN}, {"nl", LANG_DUTCH},   {"pl", LANG_POLISH},
    {"ru", LANG_RUSSIAN},   {"en", LANG_ENGLISH}, {"zh", LANG_CHINESE},
};

// In the order of a run.
const int kDialogs[] = {IDD_WELCOME, IDD_LICENSE,    IDD_TYPE,           IDD_UPDATE_SOURCE,
                        IDD_MODE,    IDD_DESTINATION, IDD_NETWORK,       IDD_NETWORK_MODERN,
                        IDD_PROGRESS, IDD_FAILURES,  IDD_ERROR};

// Hidden in the template but shown by the installer at some moment: they need room too.
struct Control {
    int dialog;
    int id;
};
const Control kShownLater[] = {
    {IDD_ERROR, IDC_ERROR_PACKAGE},         {IDD_ERROR, IDC_ERROR_COPY},
    {IDD_PROGRESS, IDC_STATUS_COLLECTING},  {IDD_PROGRESS, IDC_STATUS_UPDATING},
    {IDD_PROGRESS, IDC_STATUS_REMOVING},    {IDD_UPDATE_SOURCE, IDC_COLLECT_STATUS},
};

std::string g_title;         // window title of the run, built from the welcome page's caption
std::vector<std::string> g_problems;
std::string g_language;
HFONT g_courier = nullptr;   // the drive lists' fixed-pitch font
HFONT g_headline = nullptr;  // the welcome headline's font

std::string text(HWND window) {
    char buffer[4096] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

void fillDrives(HWND page, int id, int selected) {
    HWND list = GetDlgItem(page, id);
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(g_courier), TRUE);
    for (const char* drive : {"  [ C: ] ", "  [ D: ] ", "  [ N: ] "})
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive));
    SendMessageA(list, CB_SETCURSEL, selected, 0);
}

void show(HWND page, int id, bool visible) { ShowWindow(GetDlgItem(page, id), visible ? SW_SHOW : SW_HIDE); }

// Sample content of each page, as a run would show it.
void prepare(HWND page, int dialog) {
    switch (dialog) {
        case IDD_WELCOME: {
            std::string version = text(GetDlgItem(page, IDC_WELCOME_VERSION));
            size_t at = version.find("00.0");
            if (at != std::string::npos) version.replace(at, 5, "23.0 ");
            SetDlgItemTextA(page, IDC_WELCOME_VERSION, version.c_str());
            SendDlgItemMessageA(page, IDC_WELCOME_HEADLINE, WM_SETFONT,
                                reinterpret_cast<WPARAM>(g_headline), TRUE);
            break;
        }
        case IDD_LICENSE: {
            const char* rtf =
                g_language == "de"
                    ? "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs18"
                      "{\\b Lizenzbedingungen f\\'fcr QUILNO CAD}\\par\\par "
                      "1. Gegenstand. Diese Bedingungen gelten f\\'fcr die Nutzung der Software "
                      "QUILNO CAD und ihrer Daten.\\par "
                      "2. Nutzungsrecht. Sie d\\'fcrfen die Software auf den Arbeitspl\\'e4tzen "
                      "nutzen, f\\'fcr die Sie eine Lizenz erworben haben.\\par}"
                    : "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs18"
                      "{\\b License terms of QUILNO CAD}\\par\\par "
                      "1. Scope. These terms apply to the use of the QUILNO CAD software and "
                      "its data.\\par "
                      "2. Right of use. You may use the software on the workstations for which "
                      "you have acquired a licence.\\par}";
            SetDlgItemTextA(page, IDC_LICENSE_TEXT, rtf);
            break;
        }
        case IDD_TYPE:
            CheckDlgButton(page, IDC_TYPE_UPDATE, BST_CHECKED);
            break;
        case IDD_MODE:
            CheckDlgButton(page, IDC_MODE_MODERN, BST_CHECKED);
            break;
        case IDD_UPDATE_SOURCE: {
            HWND list = GetDlgItem(page, IDC_SOURCE_LIST);
            for (const char* entry : {"<CLASSIC> C:\\QUILNO", "Quilno 22.1"})
                SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
            SendMessageA(list, CB_SETCURSEL, 0, 0);
            SetDlgItemTextA(page, IDC_COLLECT_FOLDER, "C:\\Users\\Maria\\AppData\\Local\\Temp\\_collect\\quilno");
            SendDlgItemMessageA(page, IDC_COLLECT_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
            SendDlgItemMessageA(page, IDC_COLLECT_PROGRESS, PBM_SETPOS, 35, 0);
            show(page, IDC_COLLECT_STATUS, true);  // shown while the files are collected
            break;
        }
        case IDD_DESTINATION: {
            fillDrives(page, IDC_TARGET_LIST, 0);
            SendDlgItemMessageA(page, IDC_TARGET_LIST, CB_DELETESTRING, 2, 0);
            SetDlgItemTextA(page, IDC_TARGET_PATH, "C:\\Quilno");
            // The network button is shown: the list ends before it.
            RECT list, button;
            GetWindowRect(GetDlgItem(page, IDC_TARGET_LIST), &list);
            GetWindowRect(GetDlgItem(page, IDC_NETWORK_BUTTON), &button);
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&list), 2);
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&button), 2);
            RECT gap = {0, 0, 4, 0};
            MapDialogRect(page, &gap);
            SetWindowPos(GetDlgItem(page, IDC_TARGET_LIST), nullptr, 0, 0,
                         button.left - gap.right - list.left, list.bottom - list.top,
                         SWP_NOMOVE | SWP_NOZORDER);
            break;
        }
        case IDD_NETWORK: {
            const int drives[] = {IDC_DRIVE_MEASUREMENT, IDC_DRIVE_SHAPES, IDC_DRIVE_BLOCKS,
                                  IDC_DRIVE_TEXTS, IDC_DRIVE_PLOTTER, IDC_DRIVE_SYMBOLS};
            for (int id : drives) fillDrives(page, id, 0);
            // The measurement systems are placed on the network drive N:.
            CheckDlgButton(page, IDC_GROUP_MEASUREMENT, BST_CHECKED);
            SendDlgItemMessageA(page, IDC_DRIVE_MEASUREMENT, CB_SETCURSEL, 2, 0);
            EnableWindow(GetDlgItem(page, IDC_DRIVE_MEASUREMENT), TRUE);
            EnableWindow(GetDlgItem(page, IDC_NOCOPY_MEASUREMENT), TRUE);
            break;
        }
        case IDD_NETWORK_MODERN:
            SetDlgItemTextA(page, IDC_COMMON_FOLDER, "C:\\Users\\Public\\Quilno\\");
            break;
        case IDD_PROGRESS:
            show(page, IDC_STATUS_UPDATING, true);
            SetDlgItemTextA(page, IDC_PROGRESS_FILE, "C:\\Program Files\\Quilno\\prog\\quilno.exe");
            SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 110));
            SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_SETPOS, 45, 0);
            break;
        case IDD_FAILURES: {
            HWND list = GetDlgItem(page, IDC_FAILURE_LIST);
            ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
            char header[2][128];
            GetDlgItemTextA(page, IDC_HEADER_NAME, header[0], sizeof header[0]);
            GetDlgItemTextA(page, IDC_HEADER_STATUS, header[1], sizeof header[1]);
            for (int c = 0; c < 2; ++c) {
                LVCOLUMNA column{};
                column.mask = LVCF_TEXT | LVCF_WIDTH;
                column.pszText = header[c];
                column.cx = 100;
                SendMessageA(list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
            }
            struct Row {
                const char* file;
                int status;
            };
            const Row rows[] = {{"C:\\Program Files\\Quilno\\prog\\quilno.exe", IDC_STATUS_STILL_RUNNING},
                                {"C:\\Users\\Public\\Quilno\\system\\quilno_s.kon", IDC_STATUS_READ_ONLY},
                                {"C:\\Users\\Public\\Quilno\\plotter\\plotter.ini", IDC_STATUS_EXISTS}};
            int n = 0;
            for (const Row& r : rows) {
                char status[512];
                GetDlgItemTextA(page, r.status, status, sizeof status);
                LVITEMA item{};
                item.mask = LVIF_TEXT;
                item.iItem = n;
                item.pszText = const_cast<char*>(r.file);
                SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
                item.iSubItem = 1;
                item.pszText = status;
                SendMessageA(list, LVM_SETITEMTEXTA, n, reinterpret_cast<LPARAM>(&item));
                ++n;
            }
            for (int c = 0; c < 2; ++c) ListView_SetColumnWidth(list, c, LVSCW_AUTOSIZE_USEHEADER);
            ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
            break;
        }
        case IDD_ERROR:  // the copy-error form
            show(page, IDC_ERROR_PACKAGE, false);
            break;
    }
}

INT_PTR CALLBACK pageProc(HWND page, UINT message, WPARAM, LPARAM param) {
    if (message == WM_INITDIALOG) {
        int dialog = static_cast<int>(param);
        // The welcome page makes the window title of the run from its caption and the
        // version; the other pages show it, except the network and failure dialogs.
        if (dialog == IDD_WELCOME) g_title = text(page) + " QUILNO CAD 23.0";
        if (dialog != IDD_NETWORK && dialog != IDD_NETWORK_MODERN && dialog != IDD_FAILURES)
            SetWindowTextA(page, g_title.c_str());
        prepare(page, dialog);
        if (dialog == IDD_LICENSE) {  // focus on Accept, so that the text is not selected
            SetFocus(GetDlgItem(page, IDOK));
            return FALSE;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL CALLBACK collectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param) {
    reinterpret_cast<std::vector<LANGID>*>(param)->push_back(language);
    return TRUE;
}

const DLGTEMPLATE* findTemplate(int dialog, WORD primary, LANGID* found) {
    // The language as such; for English the United States template. FindResourceExA falls
    // back to other languages, so the template must be one of the dialog's own languages.
    LANGID wanted = primary == LANG_ENGLISH ? MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)
                                            : MAKELANGID(primary, SUBLANG_NEUTRAL);
    std::vector<LANGID> languages;
    EnumResourceLanguagesA(nullptr, RT_DIALOG, MAKEINTRESOURCEA(dialog), collectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    bool exists = false;
    for (LANGID l : languages) exists = exists || l == wanted;
    if (!exists) return nullptr;
    HRSRC resource = FindResourceExA(nullptr, RT_DIALOG, MAKEINTRESOURCEA(dialog), wanted);
    if (!resource) return nullptr;
    *found = wanted;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    return loaded ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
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
    Child c{window, GetDlgCtrlID(window), "", GetWindowLongA(window, GWL_STYLE), {}};
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    c.cls = cls;
    GetWindowRect(window, &c.rect);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&c.rect), 2);
    children->list.push_back(c);
    return TRUE;
}

void problem(int dialog, const Child& c, const std::string& what) {
    char line[1200];
    std::snprintf(line, sizeof line, "FIT %s %d control %d (%s at %ld,%ld-%ld,%ld): %s",
                  g_language.c_str(), dialog, c.id, c.cls.c_str(), c.rect.left, c.rect.top,
                  c.rect.right, c.rect.bottom, what.c_str());
    g_problems.push_back(line);
    std::printf("%s\n", line);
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

void checkFit(HWND page, int dialog) {
    Children found{page, {}};
    EnumChildWindows(page, collectChild, reinterpret_cast<LPARAM>(&found));
    const std::vector<Child>& children = found.list;
    RECT client;
    GetClientRect(page, &client);
    std::vector<Child> shown;
    for (const Child& c : children) {
        bool visible = (c.style & WS_VISIBLE) != 0;
        if (!visible && !shownLater(dialog, c.id)) {
            // A hidden text: never shown, but kept inside the dialog.
            if (outside(c.rect, client)) problem(dialog, c, "hidden control lies outside the dialog");
            continue;
        }
        if (visible) shown.push_back(c);
        if (outside(c.rect, client)) problem(dialog, c, "lies outside the dialog");
        std::string s = text(c.window);
        if (s.empty()) continue;
        int w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
        LONG type = c.style & 0x1F;
        SIZE need{};
        int haveW = w, haveH = h;
        if (c.cls == "Static") {
            if (type == SS_BITMAP || type == SS_ETCHEDHORZ || (c.style & SS_PATHELLIPSIS)) continue;
            need = needed(c.window, s, w);
        } else if (c.cls == "Button") {
            if (type == BS_GROUPBOX) {
                need = needed(c.window, s, 0);
                haveW = w - 2 * 8;  // the frame's corner on both sides of the title
            } else if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON ||
                       type == BS_RADIOBUTTON) {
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
            problem(dialog, c, what);
        } else if (c.cls == "Static" ? needed(c.window, s, w * 9 / 10).cy > haveH
                                     : need.cx > haveW * 9 / 10) {
            // Fits, but with less than a tenth to spare: another font (the user's Windows
            // has other fonts than Wine) may clip it. Reported, not counted as a problem.
            std::printf("TIGHT %s %d control %d (%s): needs %ldx%ld of %dx%d: \"%s\"\n",
                        g_language.c_str(), dialog, c.id, c.cls.c_str(), need.cx, need.cy, haveW,
                        haveH, s.c_str());
        }
    }
    // Visible controls must not overlap, except the controls inside a group box.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Child& a = shown[i];
            const Child& b = shown[j];
            auto isGroup = [](const Child& c) { return c.cls == "Button" && (c.style & 0x1F) == BS_GROUPBOX; };
            if (isGroup(a) || isGroup(b)) continue;
            RECT overlap;
            if (IntersectRect(&overlap, &a.rect, &b.rect)) {
                char what[256];
                std::snprintf(what, sizeof what, "overlaps control %d (%s)", b.id, b.cls.c_str());
                problem(dialog, a, what);
            }
        }
}

bool writeBmp(HWND page, const std::string& path) {
    RECT r;
    GetWindowRect(page, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    HDC windowDc = GetWindowDC(page);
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
    BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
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
    ReleaseDC(page, windowDc);
    return ok;
}

HWND create(int dialog, WORD primary) {
    LANGID language = 0;
    const DLGTEMPLATE* dialogTemplate = findTemplate(dialog, primary, &language);
    if (!dialogTemplate) return nullptr;
    return CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialogTemplate, nullptr, pageProc,
                                      dialog);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: render-dialogs LANGUAGE OUTPUT-FOLDER\n");
        return 2;
    }
    g_language = argv[1];
    std::string folder = argv[2];
    WORD primary = 0;
    for (const Language& l : kLanguages)
        if (g_language == l.code) primary = l.primary;
    if (!primary) {
        std::fprintf(stderr, "render-dialogs: unknown language %s\n", argv[1]);
        return 2;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    LoadLibraryA("RICHED20.DLL");
    g_courier = CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN,
                            "Courier");
    g_headline = CreateFontA(22, 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY,
                             FF_SWISS, "Segoe UI");

    // A window shown and closed first: the process's first window is not activated.
    if (HWND first = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr,
                                     nullptr, nullptr, nullptr)) {
        pump(100);
        DestroyWindow(first);
    }

    int written = 0;
    for (int dialog : kDialogs) {
        HWND page = create(dialog, primary);
        if (!page) continue;
        SetWindowPos(page, HWND_TOPMOST, 10, 10, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        SetForegroundWindow(page);
        SetActiveWindow(page);
        RedrawWindow(page, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        pump(400);
        checkFit(page, dialog);
        std::string path = folder + "\\" + std::to_string(dialog) + ".bmp";
        if (writeBmp(page, path)) {
            ++written;
        } else {
            std::printf("render-dialogs: cannot write %s\n", path.c_str());
            g_problems.push_back("write");
        }
        DestroyWindow(page);
        pump(50);
    }
    std::printf("render-dialogs: %s: %d pages, %zu problems\n", g_language.c_str(), written,
                g_problems.size());
    return g_problems.empty() ? 0 : 1;
}
