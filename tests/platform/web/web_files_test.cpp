#include "console/durable_file.h"
#include "console/update_lock.h"
#include "platform/web/web_page.h"
#include "tests/support/game_fixture.h"

#include <cerrno>
#include <chrono>
#include <emscripten.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace vorna {
namespace {

using vorna::testing::TemporaryFolder;

constexpr std::chrono::milliseconds wait{1000};

// The page's rewrite, its lock and the browser's storage behind them (node's stand-in for it,
// emptied at each test).
class PageFiles : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::filesystem::path best = folder.path() / "VORNA.TOP";
};

// A rewrite is stored, and another tab's update reads it back into its own folder in memory,
// whatever that folder held.
TEST_F(PageFiles, AnUpdateReadsBackWhatTheLastRewriteStored) {
    folder.writeFile("VORNA.TOP", "0\r\n");
    {
        const UpdateLock lock = takeUpdateLock(best, wait);
        EXPECT_TRUE(lock.held());
        writeWholeFile(best, "31000\r\n");
    }
    EXPECT_EQ(folder.readFile("VORNA.TOP"), "31000\r\n");
    folder.writeFile("VORNA.TOP", "0\r\n");
    const UpdateLock lock = takeUpdateLock(best, wait);
    EXPECT_EQ(folder.readFile("VORNA.TOP"), "31000\r\n");
}

// A browser that refuses to store (a full quota, storage turned off) leaves the stored file
// and the one in memory as they were, and says so under the file's name.
TEST_F(PageFiles, ARefusedStoreChangesNeitherCopy) {
    folder.writeFile("VORNA.TOP", "0\r\n");
    writeWholeFile(best, "25000\r\n");
    const std::pair<const char*, int> refusals[] = {{"QuotaExceededError", ENOSPC},
                                                    {"UnknownError", EACCES}};
    for (const auto& [refusal, number] : refusals) {
        SCOPED_TRACE(refusal);
        emscripten_run_script(
            ("globalThis.vornaStandIns.refusal = '" + std::string(refusal) + "'").c_str());
        std::optional<std::filesystem::filesystem_error> failure;
        try {
            writeWholeFile(best, "31000\r\n");
        } catch (const std::filesystem::filesystem_error& error) {
            failure = error;
        }
        ASSERT_TRUE(failure) << "a refused store succeeded";
        EXPECT_EQ(failure->code().value(), number);
        EXPECT_EQ(failure->path1(), best);
        EXPECT_EQ(folder.readFile("VORNA.TOP"), "25000\r\n");
        emscripten_run_script("globalThis.vornaStandIns.refusal = null");
        folder.writeFile("VORNA.TOP", "0\r\n");
        { const UpdateLock lock = takeUpdateLock(best, wait); }
        EXPECT_EQ(folder.readFile("VORNA.TOP"), "25000\r\n") << "the stored file changed";
    }
}

// Two tabs take turns: a second update waits for the first and, still locked after its wait,
// gives up (EWOULDBLOCK); once the first has let go, it has its turn.
TEST_F(PageFiles, TabsTakeTurnsAtTheLock) {
    folder.writeFile("VORNA.TOP", "0\r\n");
    std::optional<UpdateLock> first(takeUpdateLock(best, wait));
    ASSERT_TRUE(first->held());
    std::optional<int> refusal;
    try {
        [[maybe_unused]] const UpdateLock second =
            takeUpdateLock(best, std::chrono::milliseconds(20));
    } catch (const std::filesystem::filesystem_error& error) {
        refusal = error.code().value();
    }
    EXPECT_EQ(refusal, EWOULDBLOCK);
    first.reset();
    EXPECT_TRUE(takeUpdateLock(best, std::chrono::milliseconds(20)).held());
}

// A replay's game rewrites its best-game file in the replay's folder alone: the stored file, the
// player's, stays as it was, and the replay's update takes no lock and reads nothing back.
TEST_F(PageFiles, AReplaysFolderIsNeverStored) {
    folder.writeFile("VORNA.TOP", "0\r\n");
    writeWholeFile(best, "25000\r\n");
    const std::filesystem::path replay = pageReplayFolder;
    std::filesystem::create_directories(replay);
    const std::filesystem::path replayed = replay / "VORNA.TOP";
    writeWholeFile(replayed, "1\r\n");
    {
        const UpdateLock lock = takeUpdateLock(replayed, wait);
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(testing::readWholeFile(replayed), "1\r\n");
        writeWholeFile(replayed, "999999\r\n");
    }
    EXPECT_EQ(testing::readWholeFile(replayed), "999999\r\n");
    folder.writeFile("VORNA.TOP", "0\r\n");
    { const UpdateLock lock = takeUpdateLock(best, wait); }
    EXPECT_EQ(folder.readFile("VORNA.TOP"), "25000\r\n") << "the replay's best was stored";
    std::filesystem::remove_all(replay);
}

} // namespace
} // namespace vorna
