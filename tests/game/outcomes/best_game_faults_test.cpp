#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vorna::testing {
namespace {

constexpr char oldBest[] = "25000\r\n";
constexpr char newBest[] = "31000\r\n";
// The ten sites, the template and the best-game file.
constexpr long gameFileCount = 12;

long entriesIn(const TemporaryFolder& folder) {
    return std::distance(std::filesystem::directory_iterator(folder.path()),
                         std::filesystem::directory_iterator());
}

// A game at its end, with more money than the stored best, about to rewrite the file.
struct EndingGame {
    EndingGame() : fixture(25000) {
        fixture.startAtCommandLoop();
        fixture.game.state.wealth = 31000;
        fixture.device.answer(" ");
    }
    // Runs the closing tally in this process: 0 when it ended normally, without a report.
    int endGame() {
        const int status = runGame(fixture.game, Phase::showFinalTally);
        return status == 0 && fixture.game.stopReason.empty() ? 0 : 1;
    }
    GameFixture fixture;
};

struct KillCase {
    CommitStep step;
    bool inPlace; // in a folder the player cannot write, with the file itself writable
};

class KilledDuringTheRewrite : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledDuringTheRewrite, LeavesTheOldBestOrTheNewOneNeverABrokenFile) {
    const CommitStep killAt = GetParam().step;
    const bool inPlace = GetParam().inPlace;
    EndingGame ending;
    const TemporaryFolder& folder = ending.fixture.folder;
    const int status = inChild([&] {
        if (inPlace && !giveUpFolderWrites(folder, {"VORNA.TOP"})) {
            return 2;
        }
        ending.fixture.game.channels.setCommitObserver([killAt](CommitStep step) {
            if (step == killAt) {
                ::raise(SIGKILL);
            }
        });
        return ending.endGame();
    });
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "cannot make a read-only folder here";
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    const bool done = killAt >= (inPlace ? CommitStep::written : CommitStep::renamed);
    EXPECT_EQ(folder.readFile("VORNA.TOP"), done ? newBest : oldBest);
}

std::string killCaseName(const ::testing::TestParamInfo<KillCase>& info) {
    constexpr std::array<const char*, 6> steps = {"Created", "Written", "Synced",
                                                  "Closed",  "Renamed", "FolderSynced"};
    return std::string(info.param.inPlace ? "InPlace" : "Replaced") +
           steps.at(static_cast<std::size_t>(info.param.step));
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, KilledDuringTheRewrite,
    ::testing::Values(KillCase{CommitStep::created, false}, KillCase{CommitStep::written, false},
                      KillCase{CommitStep::synced, false}, KillCase{CommitStep::closed, false},
                      KillCase{CommitStep::renamed, false},
                      KillCase{CommitStep::folderSynced, false},
                      KillCase{CommitStep::created, true}, KillCase{CommitStep::written, true},
                      KillCase{CommitStep::synced, true}, KillCase{CommitStep::closed, true}),
    killCaseName);

TEST(BestGameRewrite, ALeftoverOfAKilledRewriteGoesAtTheNextOne) {
    EndingGame ending;
    const TemporaryFolder& folder = ending.fixture.folder;
    const int status = inChild([&] {
        ending.fixture.game.channels.setCommitObserver([](CommitStep step) {
            if (step == CommitStep::written) {
                ::raise(SIGKILL);
            }
        });
        return ending.endGame();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(entriesIn(folder), gameFileCount + 1) << "the killed rewrite left its file";
    ending.fixture.game.state.wealth = 32000;
    EXPECT_EQ(ending.endGame(), 0);
    EXPECT_EQ(folder.readFile("VORNA.TOP"), "32000\r\n");
    EXPECT_EQ(entriesIn(folder), gameFileCount);
}

// For a child process: every descriptor below a limit of 64 taken, but `free` of them; -1 where
// this cannot be arranged. The ones taken stay open until the process ends.
int leaveFreeDescriptors(int free) {
    const rlimit lowered{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) {
        return -1;
    }
    std::vector<int> taken;
    for (int descriptor = ::open("/", O_RDONLY); descriptor >= 0;
         descriptor = ::open("/", O_RDONLY)) {
        taken.push_back(descriptor);
    }
    if (static_cast<int>(taken.size()) < free) {
        return -1;
    }
    for (int i = 0; i < free; ++i) {
        ::close(taken.back());
        taken.pop_back();
    }
    return free;
}

// The descriptors the end needs are put by at the start: with one fewer free the run is
// refused, with them the result is kept however many descriptors play took meanwhile.
TEST(BestGameRewrite, TheDescriptorsOfTheEndArePutByAtTheStart) {
    EndingGame refused;
    const int refusal = inChild([&] {
        if (leaveFreeDescriptors(2) < 0) {
            return 2;
        }
        try {
            refused.fixture.game.channels.reserveForUpdate();
        } catch (const std::runtime_error& error) {
            // Nothing of the reserve stays taken.
            return std::string(error.what()).find("ulimit -n") != std::string::npos &&
                           leaveFreeDescriptors(2) == 2
                       ? 0
                       : 1;
        }
        return 1;
    });
    ASSERT_TRUE(WIFEXITED(refusal));
    ASSERT_NE(WEXITSTATUS(refusal), 2) << "cannot take the descriptors away here";
    EXPECT_EQ(WEXITSTATUS(refusal), 0) << "not refused, or not saying why";

    EndingGame kept;
    const int status = inChild([&] {
        if (leaveFreeDescriptors(3) < 0) {
            return 2;
        }
        kept.fixture.game.channels.reserveForUpdate();
        // Play takes every descriptor left.
        while (::open("/", O_RDONLY) >= 0) {
        }
        return kept.endGame();
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the game did not end normally";
    EXPECT_EQ(kept.fixture.folder.readFile("VORNA.TOP"), newBest);
}

TEST(BestGameRewrite, AReadOnlyFolderWithAWritableFileIsRewrittenInPlace) {
    EndingGame ending;
    const TemporaryFolder& folder = ending.fixture.folder;
    // More than the record and more than a buffer: all of it goes.
    folder.writeFile("VORNA.TOP", oldBest + std::string(600, 'x') + "\r\n");
    struct stat before {};
    ASSERT_EQ(::stat((folder.path() / "VORNA.TOP").c_str(), &before), 0);
    const int status =
        inChild([&] { return giveUpFolderWrites(folder, {"VORNA.TOP"}) ? ending.endGame() : 2; });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "cannot make a read-only folder here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the game did not end normally";
    EXPECT_EQ(folder.readFile("VORNA.TOP"), newBest);
    struct stat after {};
    ASSERT_EQ(::stat((folder.path() / "VORNA.TOP").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not written in place";
    EXPECT_EQ(entriesIn(folder), gameFileCount);
}

TEST(BestGameRewrite, AGameEndedByAnotherUserLeavesTheFileToThePlayer) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can end a game in another user's folder";
    }
    constexpr uid_t player = 65534;
    EndingGame ending;
    const TemporaryFolder& folder = ending.fixture.folder;
    const std::filesystem::path best = folder.path() / "VORNA.TOP";
    ASSERT_EQ(::chown(folder.path().c_str(), player, player), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(best.c_str(), player, player), 0);
    ASSERT_EQ(::chmod(best.c_str(), 0640), 0);

    ASSERT_EQ(ending.endGame(), 0);
    struct stat info {};
    ASSERT_EQ(::stat(best.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, player);
    EXPECT_EQ(info.st_gid, player);
    EXPECT_EQ(info.st_mode & 07777, 0640U);

    // The player's own next game can still rewrite it.
    ending.fixture.game.state.wealth = 40000;
    ending.fixture.device.answer(" ");
    const int status = inChild(
        [&] { return ::setgid(player) == 0 && ::setuid(player) == 0 ? ending.endGame() : 2; });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the player's game did not end normally";
    EXPECT_EQ(folder.readFile("VORNA.TOP"), "40000\r\n");
}

// How the games of a race are set up: `arrange` makes the folder what the race needs before
// each round, `prepare` runs in each game (by its number) before it ends; false from either:
// it cannot be arranged here.
struct RaceSetUp {
    std::function<bool(const TemporaryFolder&)> arrange = [](const TemporaryFolder&) {
        return true;
    };
    std::function<bool(const TemporaryFolder&, std::size_t)> prepare =
        [](const TemporaryFolder&, std::size_t) { return true; };
};

// Games end together with different money, a hundred times over; the highest result must
// stay every time, whichever game comes last.
void raceGames(const std::vector<float>& results, const RaceSetUp& setUp) {
    constexpr int rounds = 100;
    for (int round = 0; round < rounds; ++round) {
        GameFixture fixture(100);
        fixture.startAtCommandLoop();
        fixture.device.answer(" ");
        if (!setUp.arrange(fixture.folder)) {
            GTEST_SKIP() << "cannot arrange the folder here";
        }
        // The games wait on one pipe and are let go together when it closes.
        std::array<int, 2> start{};
        ASSERT_EQ(::pipe(start.data()), 0);
        std::vector<pid_t> games(results.size());
        for (std::size_t i = 0; i < games.size(); ++i) {
            games[i] = ::fork();
            if (games[i] == 0) {
                ::close(start[1]);
                if (!setUp.prepare(fixture.folder, i)) {
                    ::_exit(2);
                }
                char none = 0;
                [[maybe_unused]] const ssize_t closed = ::read(start[0], &none, 1);
                fixture.game.state.wealth =
                    results[(i + static_cast<std::size_t>(round)) % results.size()];
                const int status = runGame(fixture.game, Phase::showFinalTally);
                ::_exit(status == 0 && fixture.game.stopReason.empty() ? 0 : 1);
            }
        }
        ::close(start[0]);
        ::close(start[1]);
        for (const pid_t game : games) {
            int status = 0;
            ::waitpid(game, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
                GTEST_SKIP() << "cannot arrange the folder here";
            }
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "a game stopped with an error in round " << round;
        }
        ::chmod(fixture.folder.path().c_str(), 0700);
        ASSERT_EQ(fixture.folder.readFile("VORNA.TOP"), "25000\r\n") << "round " << round;
        ASSERT_EQ(entriesIn(fixture.folder), gameFileCount) << "round " << round;
    }
}

TEST(BestGameRewrite, TwoGamesEndingTogetherKeepTheHigherResult) {
    raceGames({25000, 24712}, {});
}

// A folder that its player may write in but not list: the lock cannot be the folder's.
TEST(BestGameRewrite, GamesEndingTogetherInAFolderTheyCannotListKeepTheHighestResult) {
    RaceSetUp unlisted;
    unlisted.prepare = [](const TemporaryFolder& folder, std::size_t) {
        constexpr uid_t player = 65534;
        // As root, the games give up root, or they could list the folder anyway.
        if (::geteuid() == 0 &&
            (::chown(folder.path().c_str(), player, player) != 0 ||
             ::chown((folder.path() / "VORNA.TOP").c_str(), player, player) != 0 ||
             ::setgid(player) != 0 || ::setuid(player) != 0)) {
            return false;
        }
        // Each game makes it so; the later ones find it done.
        ::chmod(folder.path().c_str(), 0333);
        return ::access(folder.path().c_str(), W_OK | X_OK) == 0 &&
               ::access(folder.path().c_str(), R_OK) != 0;
    };
    raceGames({25000, 24712, 24000}, unlisted);
}

// A score folder of the old shared kind: root's, where only root makes files, with a best-game
// file that the players may write, everyone's (mode 0666) or the player's own. Root's games and
// a player's games, one after the other by number, end together.
struct SharedScores {
    std::size_t games;
    bool playersOwnFile;
};

void PrintTo(const SharedScores& scores, std::ostream* out) {
    *out << scores.games << " games, " << (scores.playersOwnFile ? "the player's" : "everyone's")
         << " file";
}

class SharedScoreFolder : public ::testing::TestWithParam<SharedScores> {};

TEST_P(SharedScoreFolder, GamesOfRootAndOfAPlayerEndingTogetherKeepTheHighestResult) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can play as root and as a player";
    }
    constexpr uid_t player = 65534;
    std::vector<float> results;
    for (std::size_t game = 0; game < GetParam().games; ++game) {
        results.push_back(25000.0F - 100.0F * static_cast<float>(game));
    }
    RaceSetUp shared;
    shared.arrange = [](const TemporaryFolder& folder) {
        const std::filesystem::path best = folder.path() / "VORNA.TOP";
        const bool owned = GetParam().playersOwnFile ? ::chown(best.c_str(), player, player) == 0 &&
                                                           ::chmod(best.c_str(), 0644) == 0
                                                     : ::chmod(best.c_str(), 0666) == 0;
        return owned && ::chmod(folder.path().c_str(), 0755) == 0;
    };
    shared.prepare = [](const TemporaryFolder& folder, std::size_t game) {
        if (game % 2 == 0) {
            return true;
        }
        return ::setgid(player) == 0 && ::setuid(player) == 0 &&
               ::access(folder.path().c_str(), W_OK) != 0 &&
               ::access((folder.path() / "VORNA.TOP").c_str(), W_OK) == 0;
    };
    raceGames(results, shared);
}

INSTANTIATE_TEST_SUITE_P(, SharedScoreFolder,
                         ::testing::Values(SharedScores{2, false}, SharedScores{8, false},
                                           SharedScores{2, true}, SharedScores{8, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.games) + (info.param.playersOwnFile
                                                                            ? "GamesThePlayersFile"
                                                                            : "GamesEveryonesFile");
                         });

struct Fault {
    const char* name;
    // Takes away what the rewrite needs, in the child; false when it cannot be simulated.
    std::function<bool(const TemporaryFolder&)> impose;
    std::string message;
};

class BestGameFileFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(BestGameFileFaults, StopWithTheFatalErrorAndKeepTheOldBest) {
    const Fault& fault = GetParam();
    EndingGame ending;
    const TemporaryFolder& folder = ending.fixture.folder;
    const int status = inChild([&] {
        if (!fault.impose(folder)) {
            return 2;
        }
        const int exitStatus = runGame(ending.fixture.game, Phase::showFinalTally);
        const std::string& reason = ending.fixture.game.stopReason;
        const bool reported = reason.rfind(fault.message + " in module VORNA", 0) == 0;
        return exitStatus == 1 && reported ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "cannot simulate " << fault.name << " here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run did not stop with \"" << fault.message << "\"";
    ::chmod(folder.path().c_str(), 0700);
    EXPECT_EQ(folder.readFile("VORNA.TOP"), oldBest);
    EXPECT_EQ(entriesIn(folder), gameFileCount) << "something was left over";
}

// A folder and a best-game file that the player may read but not write.
bool readOnlyFolderAndFile(const TemporaryFolder& folder) {
    return giveUpFolderWrites(folder, {});
}

// A file-size limit that takes no byte, with its signal at the default action, which would end
// the process: every write comes up short, in place too.
bool noFileSize(const TemporaryFolder&) {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit none{0, RLIM_INFINITY};
    return ::setrlimit(RLIMIT_FSIZE, &none) == 0;
}

INSTANTIATE_TEST_SUITE_P(, BestGameFileFaults,
                         ::testing::Values(Fault{"ReadOnlyFolderAndFile", readOnlyFolderAndFile,
                                                 "Path/File access error"},
                                           Fault{"FileSizeLimit", noFileSize, "Disk full"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorna::testing

namespace vorna::testing {
namespace {

class FullDisk : public ::testing::TestWithParam<NoRoom> {};

// The small best-game file is rewritten in place, where its blocks are already, when a new file
// beside it finds no room.
TEST_P(FullDisk, KeepsTheResultByWritingTheFileInPlace) {
    EndingGame ending;
    const TemporaryFolder& folder = ending.fixture.folder;
    const auto namesNow = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const int status = inChild([&] {
        if (!fillUpOnTmpfs(folder.path(), GetParam())) {
            return 2;
        }
        const std::vector<std::string> before = namesNow();
        const int ended = ending.endGame();
        const std::string best = folder.readFile("VORNA.TOP");
        return (ended == 0 ? 0 : 4) | (best == newBest ? 0 : 8) | (namesNow() == before ? 0 : 16);
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "cannot mount a tmpfs here (it takes root)";
    }
    EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "the game did not end normally";
    EXPECT_EQ(WEXITSTATUS(status) & 8, 0) << "the new best was not stored";
    EXPECT_EQ(WEXITSTATUS(status) & 16, 0) << "the folder's names changed";
}

INSTANTIATE_TEST_SUITE_P(, FullDisk, ::testing::Values(NoRoom::forBytes, NoRoom::forFiles),
                         [](const auto& info) {
                             return info.param == NoRoom::forBytes ? "NoBlockLeft" : "NoInodeLeft";
                         });

} // namespace
} // namespace vorna::testing
