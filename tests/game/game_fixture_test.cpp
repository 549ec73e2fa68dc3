#include "tests/support/game_fixture.h"

#include <filesystem>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>

namespace vorna::testing {
namespace {

// Where a run on the key script stopped: a game that waits for its briefing's key, one that
// waits at the report of a missing site file, and one played to its end.
TEST(GameFixtureRun, SaysWhetherTheGameEndedOrWhereItWaits) {
    GameFixture briefing;
    EXPECT_EQ(briefing.run(), waitingIn(Phase::drawExpeditionScreen));

    GameFixture report;
    std::filesystem::remove(report.folder.path() / "VORNA.S1");
    EXPECT_EQ(report.run(), waitingAtReport(Phase::beginExpedition));

    GameFixture whole;
    whole.device.answer(" ");
    whole.device.answer(KeyEvent::control(ControlCode::escape));
    whole.device.answer("k");
    EXPECT_EQ(whole.run(), endedWith(0));
}

TEST(TemporaryFolderWrite, FailsLoudlyWhereTheFileCannotBeWritten) {
    const TemporaryFolder folder;
    EXPECT_THROW(folder.writeFile("no-such-folder/file", "bytes"), std::runtime_error);
}

// What fails in the child fails the test: the parent reports the child's failed expectations
// and what the child threw.
TEST(InChild, CarriesTheChildsFailuresBackToTheTest) {
    ::testing::TestPartResultArray failures;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        const int expected = inChild([] {
            EXPECT_EQ(1 + 1, 3) << "in the child";
            return 0;
        });
        EXPECT_TRUE(WIFEXITED(expected) && WEXITSTATUS(expected) == 0);
        const int thrown =
            inChild([]() -> int { throw std::runtime_error("thrown in the child"); });
        EXPECT_TRUE(WIFEXITED(thrown) && WEXITSTATUS(thrown) != 0);
    }
    ASSERT_EQ(failures.size(), 2);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("in the child"),
              std::string::npos);
    EXPECT_NE(std::string(failures.GetTestPartResult(1).message()).find("thrown in the child"),
              std::string::npos);
}

TEST(GiveUpFolderWrites, RefusesOutsideAChild) {
    const TemporaryFolder folder;
    EXPECT_THROW(giveUpFolderWrites(folder, {}), std::logic_error);
}

} // namespace
} // namespace vorna::testing
