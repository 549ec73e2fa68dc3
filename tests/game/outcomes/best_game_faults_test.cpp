#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorna::testing {
namespace {

constexpr char oldBest[] = "25000\r\n";
constexpr char newBest[] = "31000\r\n";

// Runs `body` in a child process and returns how it ended, so a test can kill the child or
// change what it may do without touching the test program itself.
int inChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// A game at its end, with more money than the stored best, about to rewrite the file.
struct EndingGame {
    EndingGame() : fixture(25000) {
        fixture.startAtCommandLoop();
        fixture.game.state.wealth = 31000;
        fixture.device.answer(" ");
    }
    GameFixture fixture;
};

class KilledDuringTheRewrite : public ::testing::TestWithParam<CommitStep> {};

TEST_P(KilledDuringTheRewrite, LeavesTheOldBestOrTheNewOneNeverABrokenFile) {
    EndingGame ending;
    const CommitStep killAt = GetParam();
    const int status = inChild([&] {
        ending.fixture.game.channels.setCommitObserver([killAt](CommitStep step) {
            if (step == killAt) {
                ::raise(SIGKILL);
            }
        });
        runGame(ending.fixture.game, Phase::showFinalTally);
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    const bool renamed = killAt >= CommitStep::renamed;
    EXPECT_EQ(ending.fixture.folder.readFile("VORNA.TOP"), renamed ? newBest : oldBest);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, KilledDuringTheRewrite,
                         ::testing::Values(CommitStep::created, CommitStep::written,
                                           CommitStep::synced, CommitStep::closed,
                                           CommitStep::renamed, CommitStep::folderSynced));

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
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              12)
        << "the ten sites, the template and the best-game file, and nothing left over";
}

// A folder the player may read but not write; as root, the child gives up root first.
bool readOnlyFolder(const TemporaryFolder& folder) {
    if (::chmod(folder.path().c_str(), 0555) != 0) {
        return false;
    }
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        return false;
    }
    return ::access(folder.path().c_str(), R_OK | X_OK) == 0;
}

// A disk that takes no more bytes: the file-size limit makes every write come up short.
bool fullDisk(const TemporaryFolder&) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, RLIM_INFINITY};
    return ::setrlimit(RLIMIT_FSIZE, &none) == 0;
}

INSTANTIATE_TEST_SUITE_P(
    , BestGameFileFaults,
    ::testing::Values(Fault{"a read-only folder", readOnlyFolder, "Path/File access error"},
                      Fault{"a full disk", fullDisk, "Disk full"}),
    [](const auto& info) { return std::string(info.index == 0 ? "ReadOnlyFolder" : "FullDisk"); });

} // namespace
} // namespace vorna::testing
