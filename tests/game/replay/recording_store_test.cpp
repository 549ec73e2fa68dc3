#include "game/replay/game_files.h"
#include "game/replay/recording_store.h"
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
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
        return RecordingStore(folder(), player.path() / "VORNA.TOP")
            .keep(recording, when, bestGame);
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

// Games ending in one second, let go together over a folder of 20 older runs and a best one,
// many times over: every new run is kept under a name of its own with its own bytes. Taking
// turns on the best-game file's lock, the folder then holds exactly the newest 20 runs and, as
// the best, the run with the most money, whichever game came last; without a file to lock
// (and so without a best run, which only a game whose tally went through has), the names alone
// must still keep every run.
using RecordingsOfGamesEndingTogether = RecordingStoreTest;
TEST_F(RecordingsOfGamesEndingTogether, KeepEveryRunAndTheNewestTwentyAndTheBest) {
    constexpr int games = 6;
    constexpr int rounds = 25;
    const std::time_t when = noonOfNewYear();
    const auto dayBefore = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    for (const bool turns : {true, false}) {
        for (int round = 0; round < rounds; ++round) {
            std::filesystem::remove_all(player.path());
            std::filesystem::create_directories(folder());
            if (turns) {
                player.writeFile("VORNA.TOP", "100\r\n");
            }
            std::set<std::string> older;
            for (int run = 0; run < 20; ++run) {
                const std::string name = "2025-12-31-1200" + std::string(run < 10 ? "0" : "") +
                                         std::to_string(run) + ".vorna";
                putFileState(folder() / name, FileState::readableWith("older run"));
                std::filesystem::last_write_time(folder() / name,
                                                 dayBefore + std::chrono::seconds(run));
                if (run >= games) {
                    older.insert(name);
                }
            }
            putFileState(folder() / "best.vorna",
                         FileState::readableWith(formatRecording(runWith(500))));
            // Each game's money and keys its own; the richest is a different game each round.
            std::vector<Recording> runs;
            for (int game = 0; game < games; ++game) {
                runs.push_back(runWith(1000.0F + 10.0F * static_cast<float>((game + round) % games),
                                       game + 1));
            }
            // The games wait on one pipe and are let go together when it closes.
            std::array<int, 2> start{};
            ASSERT_EQ(::pipe(start.data()), 0);
            std::vector<pid_t> children;
            for (const Recording& run : runs) {
                const pid_t child = ::fork();
                if (child == 0) {
                    ::close(start[1]);
                    char none = 0;
                    [[maybe_unused]] const ssize_t closed = ::read(start[0], &none, 1);
                    try {
                        keep(run, when, turns);
                    } catch (const std::exception& error) {
                        std::fprintf(stderr, "%s\n", error.what());
                        ::_exit(1);
                    }
                    ::_exit(0);
                }
                children.push_back(child);
            }
            ::close(start[0]);
            ::close(start[1]);
            for (const pid_t child : children) {
                int status = 0;
                ::waitpid(child, &status, 0);
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << (turns ? "with" : "without") << " turns, round " << round;
            }

            std::multiset<std::string> newRuns;
            std::set<std::string> olderLeft;
            std::size_t others = 0;
            for (const std::string& name : namesIn(folder())) {
                if (name.starts_with("2026-01-01-120000")) {
                    newRuns.insert(read(name));
                } else if (name.starts_with("2025-12-31-")) {
                    olderLeft.insert(name);
                } else if (name != "best.vorna") {
                    ++others;
                }
            }
            std::multiset<std::string> expected;
            for (const Recording& run : runs) {
                expected.insert(formatRecording(run));
            }
            ASSERT_EQ(newRuns, expected)
                << (turns ? "with" : "without") << " turns, round " << round;
            ASSERT_EQ(others, 0U) << "round " << round;
            if (turns) {
                ASSERT_EQ(olderLeft, older) << "round " << round;
                ASSERT_EQ(read("best.vorna"), formatRecording(runs[games - 1 - round % games]))
                    << "round " << round;
            }
        }
    }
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
