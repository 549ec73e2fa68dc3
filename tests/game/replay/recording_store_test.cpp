#include "game/replay/game_files.h"
#include "game/replay/recording_store.h"
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vorna::testing {
namespace {

// Noon of 2026-01-01 in the local time of the test, so that names read as that day.
std::time_t noonOfNewYear() {
    std::tm local{};
    local.tm_year = 126;
    local.tm_mday = 1;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

Recording runWith(float wealth, int keys = 1) {
    Recording recording;
    recording.program = "1.0.0";
    recording.files = "0123456789abcdef";
    recording.wealth = wealth;
    recording.keys.assign(static_cast<std::size_t>(keys),
                          {KeyEvent::character('k'), std::chrono::milliseconds{5}});
    recording.endedByLastKey = true;
    return recording;
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class RecordingStoreTest : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return player.path() / "recordings"; }
    RecordingStore::Kept keep(const Recording& recording, std::time_t when, bool bestGame) {
        return RecordingStore(folder()).keep(recording, when, bestGame);
    }
    std::string read(const std::string& name) const { return readWholeFile(folder() / name); }

    TemporaryFolder player;
};

// 25 runs a second apart: the newest 20 stay under the times they ended, the player's own files
// are never touched.
TEST_F(RecordingStoreTest, KeepsTheNewestTwentyRunsUnderTheirTimes) {
    std::filesystem::create_directory(folder());
    putFileState(folder() / "friend.vorna", FileState::readableWith("a friend's game"));
    putFileState(folder() / "2025-13-99-999999.vorna.bak", FileState::readableWith("mine"));
    const std::time_t start = noonOfNewYear();
    for (int run = 0; run < 25; ++run) {
        keep(runWith(100, run + 1), start + run, false);
    }
    const std::set<std::string> names = namesIn(folder());
    EXPECT_EQ(names.size(), 22U);
    EXPECT_EQ(names.count("2026-01-01-120004.vorna"), 0U);
    EXPECT_EQ(names.count("2026-01-01-120005.vorna"), 1U);
    EXPECT_EQ(names.count("2026-01-01-120024.vorna"), 1U);
    EXPECT_EQ(read("friend.vorna"), "a friend's game");
    EXPECT_EQ(read("2025-13-99-999999.vorna.bak"), "mine");
    EXPECT_EQ(read("2026-01-01-120024.vorna"), formatRecording(runWith(100, 25)));
}

TEST_F(RecordingStoreTest, RunsOfOneSecondTakeNamesOfTheirOwnAndTheOldestGoFirst) {
    const std::time_t when = noonOfNewYear();
    std::vector<std::string> names;
    for (int run = 0; run < 22; ++run) {
        names.push_back(keep(runWith(100, run + 1), when, false).run.filename().string());
    }
    EXPECT_EQ(names[0], "2026-01-01-120000.vorna");
    EXPECT_EQ(names[1], "2026-01-01-120000-2.vorna");
    EXPECT_EQ(names[21], "2026-01-01-120000-22.vorna");
    const std::set<std::string> kept = namesIn(folder());
    EXPECT_EQ(kept.size(), 20U);
    EXPECT_EQ(kept.count(names[0]) + kept.count(names[1]), 0U);
    EXPECT_EQ(read(names[21]), formatRecording(runWith(100, 22)));
}

// The run that set the best result stays until one with more money; a run whose money is not
// the best game, one that only equals the kept one, or one without money leaves it.
TEST_F(RecordingStoreTest, KeepsTheBestRunUntilABetterOne) {
    const std::time_t when = noonOfNewYear();
    const struct {
        Recording run;
        bool bestGame;
        bool becomesBest;
    } runs[] = {
        {runWith(30000, 1), true, true},  {runWith(40000, 2), false, false},
        {runWith(30000, 3), true, false}, {runWith(29000, 4), true, false},
        {runWith(30001, 5), true, true},  {Recording{runWith(0, 6)}, true, false},
    };
    std::string best;
    for (const auto& entry : runs) {
        Recording run = entry.run;
        if (run.keys.size() == 6) {
            run.wealth.reset();
        }
        EXPECT_EQ(keep(run, when, entry.bestGame).best, entry.becomesBest) << run.keys.size();
        if (entry.becomesBest) {
            best = formatRecording(run);
        }
        EXPECT_EQ(read("best.vorna"), best);
    }
    // One that is no recording is beaten by any.
    putFileState(folder() / "best.vorna", FileState::readableWith("scribbles"));
    EXPECT_TRUE(keep(runWith(10, 7), when, true).best);
}

// On a full disk only the new recording is lost: the runs and the best one kept before stay as
// they were, and nothing is left behind.
using RecordingsOnAFullDisk = RecordingStoreTest;
TEST_F(RecordingsOnAFullDisk, OnlyTheNewRecordingIsLost) {
    const std::time_t when = noonOfNewYear();
    keep(runWith(500, 3), when, true);
    keep(runWith(100, 4), when + 1, false);
    for (const NoRoom kind : {NoRoom::forBytes, NoRoom::forFiles}) {
        const int status = inChild([&] {
            if (!fillUpOnTmpfs(folder(), kind)) {
                return 2;
            }
            const std::set<std::string> before = namesIn(folder());
            try {
                keep(runWith(900, 2000), when + 2, true);
                return 3;
            } catch (const std::filesystem::filesystem_error&) {
            }
            const bool same = namesIn(folder()) == before &&
                              read("best.vorna") == formatRecording(runWith(500, 3)) &&
                              read("2026-01-01-120001.vorna") == formatRecording(runWith(100, 4));
            return same ? 0 : 4;
        });
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2) {
            GTEST_SKIP() << "cannot mount a tmpfs here (it takes root)";
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << (kind == NoRoom::forBytes ? "no block" : "no inode");
    }
}

// Under the folder's name, another user's link or folder is refused before anything is written.
TEST_F(RecordingStoreTest, TakesNoFolderOfSomeoneElse) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can plant another user's files";
    }
    constexpr uid_t someoneElse = 65533;
    TemporaryFolder elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), folder());
    ASSERT_EQ(::lchown(folder().c_str(), someoneElse, someoneElse), 0);
    EXPECT_THROW(keep(runWith(1), noonOfNewYear(), true), std::filesystem::filesystem_error);
    EXPECT_TRUE(namesIn(elsewhere.path()).empty());
    // The player's own link to the player's own folder is followed.
    ASSERT_EQ(::lchown(folder().c_str(), 0, 0), 0);
    keep(runWith(1), noonOfNewYear(), true);
    EXPECT_EQ(namesIn(elsewhere.path()).size(), 2U);

    std::filesystem::remove(folder());
    std::filesystem::create_directory(folder());
    ASSERT_EQ(::chown(folder().c_str(), someoneElse, someoneElse), 0);
    EXPECT_THROW(keep(runWith(1), noonOfNewYear(), true), std::filesystem::filesystem_error);
    EXPECT_TRUE(namesIn(folder()).empty());
}

TEST(RunRecordingNames, AreTheStoresOwnAlone) {
    for (const char* name :
         {"2026-01-01-120000.vorna", "2026-01-01-120000-2.vorna", "1999-12-31-235959-117.vorna"}) {
        EXPECT_TRUE(isRunRecordingName(name)) << name;
    }
    for (const char* name : {"best.vorna", "2026-01-01-120000.txt", "2026-01-01-12000.vorna",
                             "2026-01-01-120000-.vorna", "2026-01-01-120000-x.vorna",
                             "2026_01-01-120000.vorna", "x2026-01-01-120000.vorna", ".vorna"}) {
        EXPECT_FALSE(isRunRecordingName(name)) << name;
    }
}

} // namespace
} // namespace vorna::testing
