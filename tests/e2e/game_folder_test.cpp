/*
 * Plays the real game binary against temporary folders and checks which files it makes, replaces,
 * keeps or refuses to write. The tests built on GameSessionTest prepare the files, drive a session
 * through game_, and compare the files on disk. FolderRefresh forks the binary itself on a
 * pseudo-terminal, since its tests need the process id to send a signal at a chosen moment. There
 * each start must be followed by a finish, and the folder is looked at once the process has gone.
 */
#include "tests/e2e/game_session.h"
#include "tests/e2e/unattended_run.h"
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vorna::e2e {
namespace {

namespace fs = std::filesystem;

// The game in the player's folder under a data home of its own (XDG_DATA_HOME), prepared by
// the game itself from the build tree's data.
class PlayerFolder : public GameSessionTest {
protected:
    PlayerFolder() : GameSessionTest(false) {}

    fs::path dataHome() const { return folder_.root() / "data"; }
    fs::path playerFolder() const { return dataHome() / "vorna"; }

    GameSession::Options inPlayerFolder(std::vector<std::string> environment = {}) const {
        environment.push_back("XDG_DATA_HOME=" + dataHome().string());
        return {.fixedSeed = false, .inGameFolder = false, .environment = environment};
    }

    // Expects a game that stands at the briefing. A failed ASSERT_TRUE leaves just this helper, so
    // the calling test goes on to its remaining checks.
    void endNormally() {
        startExpedition();
        game_->keys({"Escape"});
        ASSERT_TRUE(game_->waitForTextAt(6, 30, "THANKS FOR PLAYING!")) << screen();
        game_->keys({"Space"});
        EXPECT_EQ(game_->waitForExit(), 0);
    }
};

TEST_F(PlayerFolder, IsPreparedFromTheDataAndReplacesWhatWasPlantedThere) {
    const fs::path outside = folder_.root() / "outside";
    fs::create_directories(playerFolder());
    std::ofstream(outside, std::ios::binary) << "the player's own\n";
    // If the game opened this name for writing and followed the link, the text of `outside` would
    // change; it is read again below.
    fs::create_symlink(outside, playerFolder() / "VORNA.S1");
    // A plain open of a pipe waits for its other end, so a game that opened it instead of
    // replacing it would hang here.
    vorna::testing::makeSpecialFile(vorna::testing::SpecialFile::pipe,
                                    playerFolder() / "VORNA.SCR");
    std::ofstream(playerFolder() / "VORNA.TOP", std::ios::binary) << " 1\r\n";

    startAtBriefing(inPlayerFolder());

    const fs::path shipped = vorna::testing::sourceDirectory() / "data";
    for (const char* name : {"VORNA.S1", "VORNA.S2", "VORNA.S10", "VORNA.SCR"}) {
        // symlink_status looks at the name itself. Without it a link left in place, pointing at a
        // regular file with the right bytes, would pass.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(playerFolder() / name))) << name;
        EXPECT_EQ(vorna::testing::readWholeFile(playerFolder() / name),
                  vorna::testing::readWholeFile(shipped / name))
            << name;
    }
    EXPECT_EQ(vorna::testing::readWholeFile(outside), "the player's own\n");
    EXPECT_EQ(vorna::testing::readWholeFile(playerFolder() / "VORNA.TOP"), " 1\r\n");
    endNormally();
}

TEST_F(PlayerFolder, ANewOneIsMadeForThePlayerAlone) {
    startAtBriefing(inPlayerFolder());
    struct stat info {};
    ASSERT_EQ(::stat(playerFolder().c_str(), &info), 0);
    // A folder made with the usual mode 0777 under a umask of 022 would show 0755 here and fail.
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    EXPECT_EQ(vorna::testing::readWholeFile(playerFolder() / "VORNA.TOP"),
              vorna::testing::readWholeFile(vorna::testing::sourceDirectory() / "data/VORNA.TOP"));
    endNormally();
}

// --folder plays on the files as they stand: a template of the player's own shows, and no
// player's folder is made.
TEST_F(PlayerFolder, TheFolderOptionPlaysInThatFolderAsItStands) {
    std::string screenTemplate = folder_.readFile("VORNA.SCR");
    const std::size_t title = screenTemplate.find("DIGS ON TEN SITES");
    ASSERT_NE(title, std::string::npos);
    screenTemplate.replace(title, 4, "PITS");
    folder_.writeFile("VORNA.SCR", screenTemplate);
    GameSession::Options options = inPlayerFolder();
    // XDG_DATA_HOME is still set, so the last check shows that the folder option wins over it, not
    // merely that no data home was known.
    options.inGameFolder = true;
    startAtBriefing(options);
    EXPECT_TRUE(game_->waitFor("PITS ON TEN SITES")) << screen();
    endNormally();
    EXPECT_EQ(folder_.readFile("VORNA.SCR"), screenTemplate);
    EXPECT_FALSE(fs::exists(dataHome()));
}

TEST_F(PlayerFolder, WithoutOneTheGameDoesNotStartAndSaysWhy) {
    struct NoFolderCase {
        std::vector<std::string> environment;
        std::string errors;
    };
    // A file where the data home should be.
    std::ofstream(dataHome()) << "x";
    // The first case uses the option form of env, where -u NAME unsets a variable. In the second,
    // the data home is a plain file, so making a folder below it fails with ENOTDIR.
    const std::vector<NoFolderCase> cases = {
        {{"-u", "HOME", "-u", "XDG_DATA_HOME"},
         "vorna: neither XDG_DATA_HOME nor HOME is set, so there is no folder to play in; name "
         "one with --folder\n"},
        {{"XDG_DATA_HOME=" + dataHome().string()},
         "vorna: cannot make the folder " + playerFolder().string() + ": Not a directory\n"},
    };
    for (const NoFolderCase& entry : cases) {
        GameSession::Options options = inPlayerFolder();
        // Replaces the entries whole: the XDG_DATA_HOME that inPlayerFolder added would otherwise
        // give the first case a folder.
        options.environment = entry.environment;
        start(options);
        EXPECT_EQ(game_->waitForExit(), 1) << entry.errors;
        EXPECT_EQ(game_->errorOutput(), entry.errors);
        game_.reset();
        fs::remove(folder_.root() / "status");
    }
}

// The game in a fresh player's folder, on a terminal of its own that it cannot play on
// (TERM=dumb): it prepares the folder and then refuses the terminal, within milliseconds, unless
// a signal ends it first.
class FolderRefresh : public ::testing::Test {
protected:
    struct Run {
        pid_t pid;
        int terminal;
    };

    Run start(const fs::path& dataHome) {
        // The inherited values of these two are dropped below, since a name given twice leaves it
        // open which value a program reads: "TERM=xterm" is cut to "TERM" and skipped.
        std::vector<std::string> variables = {"XDG_DATA_HOME=" + dataHome.string(), "TERM=dumb"};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view text(*variable);
            const std::string_view name = text.substr(0, text.find('='));
            if (name != "XDG_DATA_HOME" && name != "TERM" && name != "DISPLAY" &&
                name != "WAYLAND_DISPLAY") {
                variables.emplace_back(text);
            }
        }
        // The pointers are taken once `variables` is complete. Adding to it later could move the
        // strings and leave the pointers dangling.
        std::vector<char*> environment;
        for (auto& variable : variables) {
            environment.push_back(variable.data());
        }
        environment.push_back(nullptr);
        const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(terminal, 0);
        ::grantpt(terminal);
        ::unlockpt(terminal);
        const std::string side = ::ptsname(terminal);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The terminal side becomes the controlling terminal of a session of its own.
            ::setsid();
            // On Linux a session leader without a controlling terminal gains one by opening it
            // without O_NOCTTY, so setsid has to come first.
            const int tty = ::open(side.c_str(), O_RDWR);
            const int nowhere = ::open("/dev/null", O_WRONLY);
            ::dup2(tty, STDIN_FILENO);
            ::dup2(tty, STDOUT_FILENO);
            ::dup2(nowhere, STDERR_FILENO);
            char* const arguments[] = {const_cast<char*>(VORNA_GAME_BINARY), nullptr};
            ::execve(VORNA_GAME_BINARY, arguments, environment.data());
            ::_exit(127);
        }
        return {pid, terminal};
    }

    // Waits before closing: closing this side first would hang up the terminal and could end the
    // game by SIGHUP. Returns the raw wait status, to be read with WIFEXITED and WEXITSTATUS.
    static int finish(const Run& run) {
        int status = 0;
        ::waitpid(run.pid, &status, 0);
        ::close(run.terminal);
        return status;
    }

    // A missing folder gives an empty list through `error` instead of an exception, as when a
    // signal ends the game before it has made one.
    static std::vector<std::string> hiddenIn(const fs::path& folder) {
        std::vector<std::string> hidden;
        std::error_code error;
        for (fs::directory_iterator entry(folder, error);
             !error && entry != fs::directory_iterator(); entry.increment(error)) {
            if (entry->path().filename().string().starts_with('.')) {
                hidden.push_back(entry->path().filename().string());
            }
        }
        return hidden;
    }

    // How long a whole run takes here, from its start to its refusal of the terminal.
    std::chrono::microseconds wholeRun() {
        const auto started = std::chrono::steady_clock::now();
        const int status = finish(start(root_.path() / "whole"));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
    }

    vorna::testing::TemporaryFolder root_;
};

// Signals that end the game at moments spread over its first run, the refresh among them: each
// takes the refresh's temporary file with it.
TEST_F(FolderRefresh, ASignalDuringItLeavesNothingBehind) {
    constexpr int runs = 60;
    const std::chrono::microseconds whole = wholeRun();
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        for (int run = 0; run < runs; ++run) {
            // Each run has a folder of its own, such as "15-0" for SIGTERM's first on Linux, so
            // each has the full copying to do.
            const fs::path dataHome =
                root_.path() / (std::to_string(signal) + "-" + std::to_string(run));
            const Run game = start(dataHome);
            // If a whole run takes 6000 us, run 0 sends its signal at once, run 30 after 3000 us
            // and run 59 after 5900 us. A game that has already exited stays unreaped until
            // finish, so its process id cannot have passed to another process.
            std::this_thread::sleep_for(whole * run / runs);
            ::kill(game.pid, signal);
            finish(game);
            EXPECT_EQ(hiddenIn(dataHome / "vorna"), std::vector<std::string>{})
                << "signal " << signal << " after " << (whole * run / runs).count() << " us";
        }
    }
}

// SIGKILL leaves what it finds; the next start in that folder removes it.
TEST_F(FolderRefresh, WhatAKillLeftGoesAtTheNextStart) {
    constexpr int runs = 60;
    const std::chrono::microseconds whole = wholeRun();
    // The runs share this folder, so what one kill leaves is there when the next run starts.
    const fs::path dataHome = root_.path() / "killed";
    const fs::path folder = dataHome / "vorna";
    std::size_t leftBehind = 0;
    for (int run = 0; run < runs; ++run) {
        // Every site is to be copied afresh.
        for (int site = 1; site <= 10; ++site) {
            const fs::path name = folder / ("VORNA.S" + std::to_string(site));
            if (fs::exists(name)) {
                std::ofstream(name, std::ios::binary) << "an old site\r\n";
            }
        }
        const Run game = start(dataHome);
        std::this_thread::sleep_for(whole * run / runs);
        ::kill(game.pid, SIGKILL);
        finish(game);
        leftBehind += hiddenIn(folder).size();
    }
    // Recorded, not asserted: whether a kill falls in the middle of a copy depends on timing, and
    // none may.
    RecordProperty("leftBehind", static_cast<int>(leftBehind));
    // This run is left to finish, so it can clear away what the last kill left.
    const int status = finish(start(dataHome));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(hiddenIn(folder), std::vector<std::string>{});
}

// A shared folder where anyone may make files, sticky as /tmp is, and a game played there
// without root: another user has planted the best-game file as a link to the player's own
// private file.
class SharedFolder : public GameSessionTest {
protected:
    SharedFolder() : GameSessionTest(false) {}

    static constexpr uid_t player = 65534;
    static constexpr uid_t planter = 65533;
};

TEST_F(SharedFolder, TheGameNeverWritesThroughALinkThatAnotherUserPlanted) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can play as two other users";
    }
    const OtherPlayer asPlayer(folder_, player);
    if (const auto why = asPlayer.unavailable()) {
        GTEST_SKIP() << *why;
    }
    const fs::path home = folder_.root() / "home";
    const fs::path precious = home / "best";
    fs::create_directory(home);
    std::ofstream(precious, std::ios::binary) << "the player's own\r\n";
    ASSERT_EQ(::chown(home.c_str(), player, player), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
    // The player may write this file, so its permissions alone would not stop a write through the
    // link.
    ASSERT_EQ(::chown(precious.c_str(), player, player), 0);
    ASSERT_EQ(::chmod(precious.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(folder_.game().c_str(), 01777), 0);
    folder_.removeFile("VORNA.TOP");
    fs::create_symlink(precious, folder_.game() / "VORNA.TOP");
    // lchown changes the link itself; chown would follow it and hand `precious` to the planter.
    ASSERT_EQ(::lchown((folder_.game() / "VORNA.TOP").c_str(), planter, planter), 0);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.game())) {
        names.push_back(entry.path().filename().string());
    }

    startAtBriefing(
        {.fixedSeed = false, .runner = asPlayer.runner(), .program = asPlayer.program()});
    startExpedition();
    game_->keys({"Escape"});
    ASSERT_TRUE(game_->waitFor("Path/File access error in module VORNA")) << screen();
    // Space is pressed until the game has gone, with up to 250 ms of waiting after each press: 40
    // tries give it about ten seconds.
    for (int attempt = 0; attempt < 40 && !game_->exited(); ++attempt) {
        game_->keys({"Space"});
        game_->pane().waitUntil([this] { return game_->exited(); }, 250ms);
    }
    EXPECT_EQ(game_->waitForExit(), 1);
    EXPECT_EQ(game_->errorOutput(),
              "vorna: VORNA.TOP in " + folder_.game().string() + ": path/file access error\n");
    EXPECT_EQ(vorna::testing::readWholeFile(precious), "the player's own\r\n");
    // Nothing is left in the shared folder but the player's own recordings folder.
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(folder_.game())) {
        after.push_back(entry.path().filename().string());
    }
    names.push_back("recordings");
    std::sort(names.begin(), names.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, names) << "something was left in the shared folder";
    struct stat recordings {};
    // lstat does not follow links, so a link to a folder would fail the next check.
    ASSERT_EQ(::lstat((folder_.game() / "recordings").c_str(), &recordings), 0);
    EXPECT_TRUE(S_ISDIR(recordings.st_mode));
    EXPECT_EQ(recordings.st_uid, player);
}

} // namespace
} // namespace vorna::e2e
