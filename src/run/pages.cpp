#include "run/pages.h"

#include "base/installlog.h"
#include "base/primitives.h"
#include "base/state.h"
#include "base/textfile.h"
#include "base/texts.h"
#include "integration/launcher.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "target/layout.h"
#include "target/register.h"

#include <richedit.h>

#include <vector>

namespace {

constexpr int kVersionTextCapacity = 256;   // control 1001 is read and written up to this
constexpr int kLastRegisterPosition = 9999;
// A licence file is RTF; a line is kept whole however long it is, since a cut line would
// break the markup and lose text of the terms.
constexpr size_t kLicenceLineLimit = 1 << 20;

void setPageIcon(HWND page) {
    HICON icon = plat::LoadIconA(installState.instance, IDI_INSTALLER);
    plat::SetClassLongA(page, GCL_HICON, static_cast<LONG>(reinterpret_cast<LONG_PTR>(icon)));
}

void setCaption(HWND page) { plat::SetWindowTextA(page, installState.windowTitle.c_str()); }

// ---- Banner --------------------------------------------------------------------------

// Banners made to the width of a page, one per width, kept for the run: every large page of
// one language has the same width, and a page shown again uses the one made before. Each page
// loads bitmap 141 anew, so a banner is known by the size it was made from, not its handle.
struct FittedBanner {
    LONG sourceWidth;
    LONG sourceHeight;
    int width;
    HBITMAP bitmap;
};
std::vector<FittedBanner> fittedBanners;

// The banner picture of the template: the static control that shows a bitmap.
HWND bannerControl(HWND page) {
    for (HWND child = plat::GetWindow(page, GW_CHILD); child;
         child = plat::GetWindow(child, GW_HWNDNEXT)) {
        if ((plat::GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP) continue;
        if (plat::SendMessageA(child, STM_GETIMAGE, IMAGE_BITMAP, 0)) return child;
    }
    return nullptr;
}

// The bitmap drawn anew at `width` pixels, its height in proportion, smoothed.
HBITMAP scaledBitmap(HBITMAP source, int sourceWidth, int sourceHeight, int width) {
    int height = (sourceHeight * width + sourceWidth / 2) / sourceWidth;
    HDC screen = plat::GetDC(nullptr);
    HDC from = plat::CreateCompatibleDC(screen);
    HDC to = plat::CreateCompatibleDC(screen);
    HBITMAP scaled = from && to ? plat::CreateCompatibleBitmap(screen, width, height) : nullptr;
    if (scaled) {
        HGDIOBJ oldFrom = plat::SelectObject(from, source);
        HGDIOBJ oldTo = plat::SelectObject(to, scaled);
        plat::SetStretchBltMode(to, HALFTONE);
        plat::SetBrushOrgEx(to, 0, 0, nullptr);
        bool drawn = plat::StretchBlt(to, 0, 0, width, height, from, 0, 0, sourceWidth,
                                      sourceHeight, SRCCOPY) != FALSE;
        plat::SelectObject(from, oldFrom);
        plat::SelectObject(to, oldTo);
        if (!drawn) {
            plat::DeleteObject(scaled);
            scaled = nullptr;
        }
    }
    if (from) plat::DeleteDC(from);
    if (to) plat::DeleteDC(to);
    plat::ReleaseDC(nullptr, screen);
    return scaled;
}

}  // namespace

void fitBanner(HWND page) {
    HWND banner = bannerControl(page);
    if (!banner) return;
    HBITMAP shown = reinterpret_cast<HBITMAP>(
        plat::SendMessageA(banner, STM_GETIMAGE, IMAGE_BITMAP, 0));
    RECT client{};
    plat::GetClientRect(page, &client);
    int width = client.right - client.left;
    BITMAP facts{};
    if (width <= 0 || !plat::GetObjectA(shown, sizeof facts, &facts) || facts.bmWidth <= 0 ||
        facts.bmHeight <= 0 || facts.bmWidth == width)
        return;
    HBITMAP fitted = nullptr;
    for (const FittedBanner& f : fittedBanners)
        if (f.sourceWidth == facts.bmWidth && f.sourceHeight == facts.bmHeight && f.width == width)
            fitted = f.bitmap;
    if (!fitted) {
        fitted = scaledBitmap(shown, facts.bmWidth, facts.bmHeight, width);
        // Without a drawn copy the page keeps the banner as it is.
        if (!fitted) return;
        fittedBanners.push_back({facts.bmWidth, facts.bmHeight, width, fitted});
    }
    // A static control takes the size of its bitmap.
    plat::SendMessageA(banner, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(fitted));
    plat::SetWindowPos(banner, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR pageResult(INT_PTR result, int templateId) {
    // A page shown after one that failed is the user's again: a Cancel there is his.
    installState.pageNotShown = result == -1;
    if (result != -1) return result;
    writeLogLine("Page could not be shown: " + std::to_string(templateId) + " (error " +
                 std::to_string(plat::GetLastError()) + ")");
    return 0;
}

void focusControl(HWND page, int id) {
    HWND control = plat::GetDlgItem(page, id);
    if (control) plat::SendMessageA(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

namespace {

// A page that Windows cannot create (-1) counts as Back/Cancel: the user is left where the
// wizard would lead after Back, never carried past a page that was not seen.
INT_PTR showModal(int templateId, DLGPROC procedure) {
    INT_PTR result = pageResult(
        plat::DialogBoxParamA(installState.instance, templateId, nullptr, procedure, 0),
        templateId);
    return result == 1 ? 1 : 0;
}

bool isGermanSpeaking(int languageCode) {
    return languageCode == 410 || languageCode == 430 || languageCode == 490;
}

void createHeadlineFont(HWND page) {
    InstallState& s = installState;
    // One font for the whole run: the page may be shown again after Back.
    if (!s.welcomeFont)
        s.welcomeFont = plat::CreateFontA(22, 0, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                                          FF_SWISS, "Segoe UI");
    if (s.welcomeFont)
        plat::SendDlgItemMessageA(page, IDC_WELCOME_HEADLINE, WM_SETFONT,
                                  reinterpret_cast<WPARAM>(s.welcomeFont), TRUE);
}

void openWelcome(HWND page) {
    readLanguageCode(page);
    if (installState.educationVersion) readEducationLabel(page);
    setPageIcon(page);
    buildWelcomeTitle(page);
    std::string text = dialogText(page, IDC_WELCOME_VERSION, kVersionTextCapacity);
    plat::SetDlgItemTextA(page, IDC_WELCOME_VERSION, welcomeVersionText(text).c_str());
    createHeadlineFont(page);
    fitBanner(page);
    focusControl(page, IDOK);
    if (installState.silent) plat::PostMessageA(page, WM_COMMAND, IDOK, 0);
}

void leaveWelcome(HWND page) {
    InstallState& s = installState;
    readWelcomeMessages(page);
    s.classicInstallationFound = classicInstallationPresent();
    // The education version never updates a modern installation.
    if (!s.educationVersion) s.registeredInstallationFound = registeredInstallationPresent();
}

void openLicence(HWND page) {
    setPageIcon(page);
    setCaption(page);
    std::string text;
    TextReader reader;
    if (openTextReader(reader, licenceFileName(installState.languageCode))) {
        std::string line;
        while (readTextLine(reader, line, kLicenceLineLimit)) {
            text += trimmedText(line);
            text += "\r\n";
        }
        closeTextReader(reader);
    }
    // A rich-edit control keeps only 32767 characters unless told otherwise.
    size_t limit = text.size() + 1 > 32767 ? text.size() + 1 : 32767;
    plat::SendDlgItemMessageA(page, IDC_LICENSE_TEXT, EM_EXLIMITTEXT, 0,
                              static_cast<LPARAM>(limit));
    plat::SetDlgItemTextA(page, IDC_LICENSE_TEXT, text.c_str());
    // The user reads the terms from their start and scrolls them with the keyboard; Enter
    // still accepts (the default button). Given the focus the usual way, the control would
    // select its whole text.
    HWND terms = plat::GetDlgItem(page, IDC_LICENSE_TEXT);
    if (terms) {
        plat::SetFocus(terms);
        plat::SendMessageA(terms, EM_SETSEL, 0, 0);
    }
}

void openType(HWND page) {
    const InstallState& s = installState;
    setCaption(page);
    int checked = IDC_TYPE_COMPLETE;
    if (s.typePageFirstVisit)
        checked = IDC_TYPE_UPDATE;
    else if (s.collectFromExisting)
        checked = IDC_TYPE_TRANSFER;
    else if (s.updateType)
        checked = IDC_TYPE_UPDATE;
    plat::CheckRadioButton(page, IDC_TYPE_COMPLETE, IDC_TYPE_TRANSFER, checked);
    fitBanner(page);
    focusControl(page, IDOK);
}

void leaveType(HWND page) {
    InstallState& s = installState;
    s.updateType = plat::IsDlgButtonChecked(page, IDC_TYPE_UPDATE) == BST_CHECKED;
    s.collectFromExisting = plat::IsDlgButtonChecked(page, IDC_TYPE_TRANSFER) == BST_CHECKED;
    s.typePageFirstVisit = false;
}

void openProgress(HWND page) {
    setCaption(page);
    int top = 100 * installState.diskCount + 10;
    plat::SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, top));
    plat::SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_SETPOS, 0, 0);
    setPageIcon(page);
    keepProgressTexts(page);
    fitBanner(page);
}

}  // namespace

// ---- Welcome (121) -------------------------------------------------------------------

std::string welcomeVersionText(const std::string& templateText) {
    const InstallState& s = installState;
    std::string text = templateText;
    size_t at = text.find("00.0");
    if (at != std::string::npos) {
        // The placeholder and the character after it give way to the five-character version.
        std::string version = s.versionText.substr(0, limits::versionText);
        if (s.educationVersion) version += " " + s.educationLabel + " ";
        size_t replaced = text.size() - at < 5 ? text.size() - at : 5;
        text.replace(at, replaced, version);
    }
    if (text.size() > static_cast<size_t>(kVersionTextCapacity - 1))
        text.resize(static_cast<size_t>(kVersionTextCapacity - 1));
    return text;
}

bool classicInstallationPresent() {
    // Fixed and network drives, but not the drive whose root the package was started from:
    // its Quilno folder is the package's own, not an installation.
    for (const std::string& root : installableDriveRoots(false)) {
        std::string folder = root.substr(0, 2) + "\\quilno\\";
        if (isInstallationFolder(folder, static_cast<int>(folder.size()))) return true;
    }
    return false;
}

bool registeredInstallationPresent() {
    for (int position = 1; position <= kLastRegisterPosition; ++position) {
        std::string home;
        bool modern = false, x64 = false;
        if (!listInstallation(position, home, modern, x64)) break;
        if (modern) {
            // An update of this installation without the mode page installs under its name.
            installState.homeName = home;
            return true;
        }
    }
    return false;
}

void deleteWelcomeFont() {
    if (installState.welcomeFont) plat::DeleteObject(installState.welcomeFont);
    installState.welcomeFont = nullptr;
}

INT_PTR CALLBACK welcomePageProc(HWND page, UINT message, WPARAM w, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            openWelcome(page);
            return FALSE;  // the page has set its focus
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK:
                    leaveWelcome(page);
                    plat::EndDialog(page, 1);
                    return TRUE;
                case IDCANCEL:
                    plat::EndDialog(page, 0);
                    return TRUE;
            }
            break;
    }
    return FALSE;
}

INT_PTR showWelcomePage() { return showModal(IDD_WELCOME, welcomePageProc); }

// ---- Licence terms (142) -------------------------------------------------------------

std::string licenceFileName(int languageCode) {
    // The package's own folder: the same as the current folder when the installer is started
    // from the package, and still the right one when a folder argument names the package.
    return installState.packageFolder + (isGermanSpeaking(languageCode)
                                             ? "\\Quilno\\DE_LicenseTerms.rtf"
                                             : "\\Quilno\\EN_LicenseTerms.rtf");
}

INT_PTR CALLBACK licencePageProc(HWND page, UINT message, WPARAM w, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            openLicence(page);
            return FALSE;  // the page has set its focus
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK:
                    plat::EndDialog(page, 1);
                    return TRUE;
                case IDCANCEL:
                    plat::EndDialog(page, 0);
                    return TRUE;
            }
            break;
    }
    return FALSE;
}

INT_PTR showLicencePage() { return showModal(IDD_LICENSE, licencePageProc); }

// ---- Installation type (118) and mode (136) ------------------------------------------

INT_PTR CALLBACK typePageProc(HWND page, UINT message, WPARAM w, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            openType(page);
            return FALSE;  // the page has set its focus
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK:
                    leaveType(page);
                    plat::EndDialog(page, 1);
                    return TRUE;
                case IDCANCEL:
                    plat::EndDialog(page, 0);
                    return TRUE;
                case IDC_HELP_BUTTON:
                    openInstallationHelp();
                    return TRUE;
            }
            break;
    }
    return FALSE;
}

INT_PTR showTypePage() { return showModal(IDD_TYPE, typePageProc); }

INT_PTR CALLBACK modePageProc(HWND page, UINT message, WPARAM w, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            setCaption(page);
            // Always the recommended mode, whatever was chosen before.
            plat::CheckRadioButton(page, IDC_MODE_MODERN, IDC_MODE_CLASSIC, IDC_MODE_MODERN);
            fitBanner(page);
            focusControl(page, IDOK);
            return FALSE;  // the page has set its focus
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK:
                    installState.modernPaths =
                        plat::IsDlgButtonChecked(page, IDC_MODE_MODERN) == BST_CHECKED;
                    plat::EndDialog(page, 1);
                    return TRUE;
                case IDCANCEL:
                    plat::EndDialog(page, 0);
                    return TRUE;
                case IDC_HELP_BUTTON:
                    openInstallationHelp();
                    return TRUE;
            }
            break;
    }
    return FALSE;
}

INT_PTR showModePage() { return showModal(IDD_MODE, modePageProc); }

// ---- Progress (123) ------------------------------------------------------------------

INT_PTR CALLBACK progressPageProc(HWND page, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_INITDIALOG:
            openProgress(page);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDC_PROGRESS_BAR:
                    plat::SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_SETPOS,
                                              static_cast<WPARAM>(l), 0);
                    return TRUE;
                case IDCANCEL:
                    // The window's close box asks too while the button is disabled (a started
                    // program is being waited for, which Cancel could not stop).
                    if (!plat::IsWindowEnabled(plat::GetDlgItem(page, IDCANCEL))) return TRUE;
                    plat::DestroyWindow(page);
                    if (installState.progressWindow == page) installState.progressWindow = nullptr;
                    installState.diskCount = 0;
                    return TRUE;
            }
            break;
    }
    return FALSE;
}

HWND createProgressPage() {
    HWND page = plat::CreateDialogParamA(installState.instance, IDD_PROGRESS, nullptr,
                                         progressPageProc, 0);
    installState.progressWindow = page;
    return page;
}

DWORD runProgramAndWait(std::string_view commandLine) {
    HWND page = installState.progressWindow;
    HWND cancel = page ? plat::GetDlgItem(page, IDCANCEL) : nullptr;
    bool wasEnabled = cancel && !plat::EnableWindow(cancel, FALSE);
    DWORD result = runProgram(commandLine, "", SW_SHOWNORMAL, true);
    if (wasEnabled && plat::IsWindow(cancel)) plat::EnableWindow(cancel, TRUE);
    return result;
}
