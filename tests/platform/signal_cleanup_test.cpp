#include "console/text_file.h"
#include "platform/signal_cleanup.h"
#include "platform/terminal/terminal_restore.h"
#include "tests/support/game_fixture.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace vorna {
namespace {

using vorna::testing::TemporaryFolder;

// The step at which the signal comes, and whether a terminal is armed (or, as for the window,
// the ending signals alone).
class SignalDuringARewrite : public ::testing::TestWithParam<std::tuple<CommitStep, bool>> {};

TEST_P(SignalDuringARewrite, EndsTheProcessAndTakesTheTemporaryFileWithIt) {
    TemporaryFolder folder;
    folder.writeFile("TOP", "25000\r\n");
    // Not structured bindings: older Clang refuses them in lambdas.
    const CommitStep signalAt = std::get<0>(GetParam());
    const bool withTerminal = std::get<1>(GetParam());
    const int status = vorna::testing::inChild([&] {
        if (withTerminal) {
            // The handler also gives a terminal back; here there is none, and its reset goes
            // nowhere.
            const int nowhere = ::open("/dev/null", O_RDWR);
            ::dup2(nowhere, STDOUT_FILENO);
            armTerminalRestore(nowhere);
        } else {
            armEndingSignals(nullptr);
        }
        Channels channels(folder.path());
        channels.setTemporaryFileHooks({markForRemovalOnSignal, unmarkForRemovalOnSignal});
        channels.setCommitObserver([signalAt](CommitStep step) {
            if (step == signalAt) {
                ::raise(SIGTERM);
            }
        });
        channels.openTextFile("TOP", 1, FileMode::writing);
        writeRecord(channels, 1, {31000.0F});
        channels.closeTextFile(1);
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(folder.readFile("TOP"), signalAt >= CommitStep::renamed ? "31000\r\n" : "25000\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "a temporary file stayed behind";
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, SignalDuringARewrite,
    ::testing::Combine(::testing::Values(CommitStep::created, CommitStep::written,
                                         CommitStep::synced, CommitStep::closed,
                                         CommitStep::renamed),
                       ::testing::Bool()));

// A marked folder goes with its files, however many there are (more than one read of the
// folder gives); one that holds a folder of its own loses its files and stays.
TEST(SignalCleanup, TakesAMarkedFolderWithItsFiles) {
    for (const bool inner : {false, true}) {
        TemporaryFolder root;
        const std::filesystem::path marked = root.path() / "replay";
        std::filesystem::create_directory(marked);
        for (int file = 0; file < 300; ++file) {
            root.writeFile("replay/a file with a long name to fill the folder's reads " +
                               std::to_string(file),
                           "bytes");
        }
        if (inner) {
            std::filesystem::create_directory(marked / "inner");
        }
        const int status = vorna::testing::inChild([&] {
            armEndingSignals(nullptr);
            markFolderForRemovalOnSignal(marked);
            ::raise(SIGTERM);
            return 0;
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        if (inner) {
            ASSERT_TRUE(std::filesystem::exists(marked));
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(marked),
                                    std::filesystem::directory_iterator()),
                      1);
        } else {
            EXPECT_FALSE(std::filesystem::exists(marked));
        }
    }
}

} // namespace
} // namespace vorna
