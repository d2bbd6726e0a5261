// Runs before and after every test: start values of the installer, a message-box script in
// force (no box may block), program starts recorded instead of made.
#include "base/state.h"
#include "platform/platform.h"
#include "run/entry.h"
#include "support/pagedriver.h"
#include "support/testenv.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

class InstallerTestListener : public ::testing::EmptyTestEventListener {
    std::unique_ptr<testenv::PageDriver> fallback_;

    void OnTestStart(const ::testing::TestInfo&) override {
        fallback_ = std::make_unique<testenv::PageDriver>();
        testenv::PageDriver::resetUnexpectedTotal();
        resetRun();
        installState.instance = GetModuleHandleA(nullptr);
        plat::clearFaults();
        plat::scriptMessageBoxes({});
        plat::recordLaunches(true);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        EXPECT_EQ(plat::unexpectedMessageBoxes(), 0)
            << "message boxes beyond the script:\n" << testenv::shownMessages();
        EXPECT_EQ(testenv::PageDriver::unexpectedTotal(), 0)
            << "pages opened that the test did not expect (closed with Cancel)";
        fallback_.reset();
        plat::clearFaults();
    }
};

}  // namespace

int main(int argc, char** argv) {
    // A copy of a test program started this way stands in for a program that runs a while
    // (a runtime installer, a configuration program): it waits the given milliseconds, ends.
    if (argc == 3 && std::string(argv[1]) == "--wait-then-end") {
        Sleep(static_cast<DWORD>(std::stoul(argv[2])));
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new InstallerTestListener);
    return RUN_ALL_TESTS();
}
