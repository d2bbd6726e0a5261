// The error page (dialog 113) with its real templates: the two forms, their buttons and
// results, and the template of the user-interface language.
#include "run/errorpage.h"
#include "base/state.h"
#include "resources/resource.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <map>

using testenv::PageDriver;

namespace {

// What the error page showed at the moment its button was pressed: its caption, and whether the
// two texts and the OK and Cancel buttons were visible.
struct PageView {
    std::string caption;
    bool packageText, copyText, ok, cancel;
};

// Shows the error page in the given form with no owner. When the driver sees dialog IDD_ERROR, the
// hook records the view, then presses `button`. The value showErrorPage returns goes to *result,
// and exactly one opened page is expected per call.
PageView showAndPress(int form, int button, int* result) {
    PageDriver driver;
    PageView view{};
    driver.on(IDD_ERROR, [&](HWND page) {
        view = {PageDriver::caption(page), PageDriver::visible(page, IDC_ERROR_PACKAGE),
                PageDriver::visible(page, IDC_ERROR_COPY), PageDriver::visible(page, IDOK),
                PageDriver::visible(page, IDCANCEL)};
        // The view is read before the press, because the press ends the modal call.
        PageDriver::press(page, button);
    });
    *result = showErrorPage(nullptr, form);
    EXPECT_EQ(driver.opened().size(), 1u);
    return view;
}

}  // namespace

TEST(ErrorPage, PackageFormShowsPackageTextAndOkOnly) {
    // The caption comes from the shared installState, so each test sets its own title before
    // showing the page.
    installState.windowTitle = "QUILNO - Update";
    int result = 0;
    PageView view = showAndPress(kPackageError, IDOK, &result);
    // OK ends either form with 1.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(view.caption, "QUILNO - Update");
    EXPECT_TRUE(view.packageText);
    EXPECT_FALSE(view.copyText);
    EXPECT_TRUE(view.ok);
    EXPECT_FALSE(view.cancel);
}

TEST(ErrorPage, CopyFormShowsCopyTextWithOkAndCancel) {
    installState.windowTitle = "Installation QUILNO CAD 23.0";
    int result = 0;
    PageView view = showAndPress(kCopyError, IDOK, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(view.caption, "Installation QUILNO CAD 23.0");
    EXPECT_FALSE(view.packageText);
    EXPECT_TRUE(view.copyText);
    EXPECT_TRUE(view.ok);
    EXPECT_TRUE(view.cancel);

    // The same form closed with Cancel returns 2; its view is not checked a second time.
    showAndPress(kCopyError, IDCANCEL, &result);
    EXPECT_EQ(result, 2);
}

namespace {

// The expected texts of one language as UTF-8 literals. copyTextStart is only the beginning of the
// copy text and is compared as a prefix.
struct ErrorPageTexts {
    const char* packageText;  // UTF-8
    const char* copyTextStart;
    const char* ok;
    const char* cancel;
};

// Keyed by the code testenv::language() returns; a language with no entry fails at the ASSERT
// below.
const std::map<std::string, ErrorPageTexts> kTexts = {
    {"en", {"The installation package is possibly not complete or corrupted.",
            "An error occured during the copying process.", "OK", "Cancel"}},
    {"de", {"Das Installationspaket ist möglicherweise unvollständig oder beschädigt.",
            "Beim Kopieren ist ein Fehler aufgetreten.", "OK", "Abbrechen"}},
    {"es", {"Es posible que el paquete de instalación esté incompleto o dañado.",
            "Se ha producido un error durante la copia.", "Aceptar", "Cancelar"}},
    {"fr", {"Le package d'installation est peut-être incomplet ou endommagé.",
            "Une erreur s'est produite pendant la copie.", "OK", "Annuler"}},
    {"hu", {"Lehetséges, hogy a telepítőcsomag hiányos vagy sérült.",
            "Hiba történt a másolás közben.", "OK", "Mégse"}},
    {"nl", {"Het installatiepakket is mogelijk onvolledig of beschadigd.",
            "Er is een fout opgetreden tijdens het kopiëren.", "OK", "Annuleren"}},
    {"pl", {"Pakiet instalacyjny jest prawdopodobnie niekompletny lub uszkodzony.",
            "Podczas kopiowania wystąpił błąd.", "OK", "Anuluj"}},
    {"ru", {"Возможно, установочный пакет неполон или повреждён.",
            "Во время копирования произошла ошибка.", "OK", "Отмена"}},
    {"zh", {"安装包可能不完整或已损坏。", "复制过程中出错。", "确定", "取消"}},
};

}  // namespace

// Run once per user-interface language (CTest sets the language of the process).
TEST(Languages, ErrorPageComesInTheUserInterfaceLanguage) {
    auto expected = kTexts.find(testenv::language());
    ASSERT_NE(expected, kTexts.end()) << "no texts for " << testenv::language();
    const ErrorPageTexts& t = expected->second;
    PageDriver driver;
    std::string packageText, copyText, ok, cancel;
    driver.on(IDD_ERROR, [&](HWND page) {
        packageText = PageDriver::text(page, IDC_ERROR_PACKAGE);
        copyText = PageDriver::text(page, IDC_ERROR_COPY);
        ok = PageDriver::text(page, IDOK);
        cancel = PageDriver::text(page, IDCANCEL);
        // Cancel, so the call below must return 2.
        PageDriver::press(page, IDCANCEL);
    });

    EXPECT_EQ(showErrorPage(nullptr, kCopyError), 2);

    // The UTF-8 literals pass through testenv::ansi before they are compared with the texts read
    // from the page.
    EXPECT_EQ(packageText, testenv::ansi(t.packageText));
    // Only as many characters as the expected start has are compared. For English that is 44, so
    // any text after "process." is ignored. A shorter page text comes back whole and fails the
    // comparison.
    EXPECT_EQ(copyText.substr(0, testenv::ansi(t.copyTextStart).size()),
              testenv::ansi(t.copyTextStart));
    EXPECT_EQ(ok, testenv::ansi(t.ok));
    EXPECT_EQ(cancel, testenv::ansi(t.cancel));
}
