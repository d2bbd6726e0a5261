// The one rule for message boxes in a silent run: nothing is shown, the text goes to the
// install log (kept until the log exists), and the answer is the button Enter would press,
// or the safe answer the caller names.
#include "base/installlog.h"
#include "base/messages.h"
#include "base/state.h"
#include "platform/platform.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DefaultCase {
    UINT style;
    int answer;
};

const DefaultCase kDefaults[] = {
    {MB_OK | MB_ICONERROR, IDOK},
    {MB_OKCANCEL, IDOK},
    {MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON2, IDCANCEL},
    {MB_YESNO | MB_ICONQUESTION, IDYES},
    {MB_YESNO | MB_DEFBUTTON2, IDNO},
    {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
    {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
    {MB_RETRYCANCEL, IDRETRY},
    {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
    // A fourth default button does not exist in a box of three: the first is the default.
    {MB_YESNOCANCEL | MB_DEFBUTTON4, IDYES},
};

}  // namespace

TEST(SilentMessages, AnswerWithTheDefaultButton) {
    for (const DefaultCase& c : kDefaults) EXPECT_EQ(defaultAnswer(c.style), c.answer) << c.style;
}

TEST(SilentMessages, LoggedAndAnsweredByDefault) {
    installState.silent = true;
    installState.tempFolder = testenv::scratch() + "Temp";
    testenv::makeFolder(installState.tempFolder);

    // Before the log exists: the lines wait for it.
    EXPECT_EQ(messageBox(nullptr, "Delete the folder?\r\nC:\\Quilno", "QUILNO",
                         MB_YESNO | MB_ICONQUESTION),
              IDYES);
    EXPECT_EQ(infoBox("Could not determine public folder!!!", MB_ICONERROR), IDOK);
    ASSERT_TRUE(openInstallLog());
    EXPECT_EQ(messageBox(nullptr, "Replace the file you changed?", "QUILNO",
                         MB_YESNO | MB_ICONQUESTION, IDNO),
              IDNO);
    EXPECT_EQ(messageBoxOwned(nullptr, "Go on with this version?", "QUILNO",
                              MB_OKCANCEL | MB_DEFBUTTON2),
              IDCANCEL);
    closeInstallLog(true);

    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
    EXPECT_EQ(testenv::readFile(installState.logFileName),
              "Delete the folder?  C:\\Quilno\r\n"
              "Could not determine public folder!!!\r\n"
              "Replace the file you changed?\r\n"
              "Go on with this version?\r\n");
}

TEST(SilentMessages, ShownInAnInteractiveRun) {
    installState.tempFolder = testenv::scratch() + "Temp";
    testenv::makeFolder(installState.tempFolder);
    plat::scriptMessageBoxes({IDNO});
    ASSERT_TRUE(openInstallLog());
    EXPECT_EQ(messageBox(nullptr, "Replace the file you changed?", "QUILNO", MB_YESNO, IDNO),
              IDNO);
    closeInstallLog(true);
    ASSERT_EQ(plat::messageBoxLog().size(), 1u);
    EXPECT_EQ(plat::messageBoxLog()[0].text, "Replace the file you changed?");
    EXPECT_EQ(testenv::readFile(installState.logFileName), "");
}
