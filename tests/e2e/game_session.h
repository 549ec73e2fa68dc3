#pragma once

#include "game/flow/game.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/game_fixture.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vorna::e2e {

using namespace std::chrono_literals;

// How long a test waits for the game to show something before it gives up: generous, as a
// loaded machine running the suites in parallel (the sanitizer build above all) can take seconds
// to start a game, and only a failing test waits that long.
inline constexpr auto screenTimeout = 30s;

// The frozen time of day under which a game runs with a fixed seed, and the same time as the
// game's clock sees it.
inline constexpr const char* frozenTime = "2026-01-01 12:00:00";
inline constexpr int frozenHours = 12;

// A fresh game folder in a temporary directory, filled from the shipped data; removed with the
// object. Files beside the game folder hold what a session records about its run.
class GameFolder {
public:
    GameFolder();

    const std::filesystem::path& root() const { return root_.path(); }
    std::filesystem::path game() const { return root() / "game"; }

    void writeFile(const std::string& name, const std::string& bytes) const {
        root_.writeFile("game/" + name, bytes);
    }
    std::string readFile(const std::string& name) const { return root_.readFile("game/" + name); }
    void removeFile(const std::string& name) const { std::filesystem::remove(game() / name); }

private:
    vorna::testing::TemporaryFolder root_;
};

// The vorna binary in a tmux pane, started in a game folder with LANG=C.UTF-8,
// TERM=xterm-256color and TZ=UTC; its stderr goes to a file.
class GameSession {
public:
    struct Options {
        int rows = 25;
        // Run under a frozen clock, so that the seed is the one of `frozenTime`.
        bool fixedSeed = true;
        // Play in the game folder as it stands (--folder); otherwise in the player's folder.
        bool inGameFolder = true;
        // Further words for the game's command line, after its options.
        std::vector<std::string> arguments{};
        // Words for env(1) before the game: "NAME=value", or "-u", "NAME" to unset one.
        std::vector<std::string> environment{};
        // A command that the game runs under, with its words (setpriv and another user's id).
        std::vector<std::string> runner{};
        // The game's program, if not the build's own (OtherPlayer's copy).
        std::string program{};
        // Redirections of the game's standard input or output, as the shell writes them.
        std::string redirections{};
        // The game runs in a session of its own, so without a controlling terminal.
        bool ownSession = false;
        // The game (and the shell that notes its status) ignore SIGHUP, so that a hang-up
        // reaches the game as the terminal's end rather than as a signal.
        bool hangUpIgnored = false;
        // The most files the game may have open (ulimit -n).
        std::optional<int> openFilesLimit{};
    };

    // Why the game cannot run here (no tmux, no libfaketime for a fixed seed), if it cannot.
    static std::optional<std::string> unavailable(bool fixedSeed = true);

    GameSession(const GameFolder& folder, Options options);
    explicit GameSession(const GameFolder& folder) : GameSession(folder, Options{}) {}

    TmuxSession& pane() { return *pane_; }

    void keys(const std::vector<std::string>& keys) { pane_->sendKeys(keys); }
    void type(std::string_view text) { pane_->sendLiteral(text); }
    bool waitFor(std::string_view text, std::chrono::milliseconds timeout = screenTimeout) {
        return pane_->waitForText(text, timeout);
    }
    // Waits until `length` glyphs at (row, column), counted from 1, read `expected`.
    bool waitForTextAt(int row, int column, std::string_view expected,
                       std::chrono::milliseconds timeout = screenTimeout);

    // Glyphs of the pane as UTF-8, from (row, column), counted from 1.
    std::string text(int row, int column, int length);
    // The whole pane as text, a line per row, for failure messages and snapshots.
    std::string screen();
    std::vector<std::vector<PaneCell>> cells() { return pane_->captureCells(); }

    pid_t gamePid();
    // The exit status of the game once its process has ended; std::nullopt on a time-out or
    // when a signal ended it.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = screenTimeout);
    // The signal that ended the game, once it has ended; 0 when it exited.
    int exitSignal();
    bool exited() const;

    // Closes the pane's terminal under the game, as a dropped connection does.
    void hangUp() { pane_->stop(); }
    // Bytes typed into the pane that the game has not read yet.
    int unreadInput();

    // `stty -g` of the pane's terminal, from outside; and as it was before the game started.
    std::string terminalSettings();
    std::string settingsBefore() const;
    std::string errorOutput() const;

private:
    // The shell reports a process ended by signal N as status 128 + N.
    static constexpr int signalStatusBase = 128;
    std::optional<int> shellStatus();

    const GameFolder& folder_;
    std::optional<TmuxSession> pane_;
};

// The game as another user plays it, through setpriv with that user's ids, from a copy of the
// program in the folder's root: the build tree can lie where only its owner may enter (a clone
// under a folder of mode 0700). The root is opened to every user; `unavailable` says why the
// user still cannot run the game here (a temporary folder under a closed one), if they cannot.
class OtherPlayer {
public:
    OtherPlayer(const GameFolder& folder, uid_t user);

    const std::vector<std::string>& runner() const { return runner_; }
    const std::string& program() const { return program_; }
    std::optional<std::string> unavailable() const;

private:
    uid_t user_;
    std::vector<std::string> runner_;
    std::string program_;
};

// What the shipped data shows at the first briefing, and the money of a new game.
inline constexpr const char* briefingTitle = "BRIEFING FOR THE EXPEDITION LEADER";
inline constexpr const char* openingMoney = "  $25,000";

// The base of the tests that play the real game: a fresh game folder, the game once started,
// its pane as text for failure messages, and a skip where the game cannot run here.
class GameSessionTest : public ::testing::Test {
protected:
    // Tests that need no particular seed run on the real clock, so also without libfaketime.
    explicit GameSessionTest(bool fixedSeed = true) : fixedSeed_(fixedSeed) {}

    void SetUp() override {
        if (const auto why = GameSession::unavailable(fixedSeed_)) {
            GTEST_SKIP() << *why;
        }
    }

    void start(GameSession::Options options) { game_.emplace(folder_, options); }
    void start() { start(defaultOptions()); }
    // Starts the game and waits for the first expedition's briefing.
    void startAtBriefing(GameSession::Options options) {
        start(options);
        ASSERT_TRUE(game_->waitFor(briefingTitle)) << screen();
    }
    void startAtBriefing() { startAtBriefing(defaultOptions()); }
    // Leaves the briefing for the first expedition's screen.
    void startExpedition() {
        game_->keys({"Space"});
        ASSERT_TRUE(game_->waitForTextAt(22, 71, openingMoney)) << screen();
    }

    // Esc in the command loop, then a key on the closing screen: the game ends with status 0.
    void quitFromTheCommandLoop() {
        game_->keys({"Escape"});
        ASSERT_TRUE(game_->waitForTextAt(6, 30, "THANKS FOR PLAYING!")) << screen();
        game_->keys({"Space"});
        EXPECT_EQ(game_->waitForExit(), 0);
    }

    std::string screen() { return game_ ? game_->screen() : std::string(); }

    GameFolder folder_;
    std::optional<GameSession> game_;

private:
    GameSession::Options defaultOptions() const {
        GameSession::Options options;
        options.fixedSeed = fixedSeed_;
        return options;
    }

    bool fixedSeed_;
};

// Glyphs as the terminal shows them: code page 437 bytes in UTF-8.
std::string glyphs(std::string_view bytes);

// The xterm-256 colour that a PC colour shows as.
int terminalColour(int pcColour);

// What the game library makes of the frozen time's seed for the shipped data: the state and
// the site fields of the expedition that is set up first, or, with `chosenSite`, of the one set
// up after J at the briefing and that site number.
struct PlannedExpedition {
    GameState state;
    std::array<std::string, 24> siteLines;
    SiteGrid siteGrid;

    // The glyph the window shows for a square once it is uncovered.
    std::string buried(int row, int column) const;
};
PlannedExpedition plannedExpedition(std::optional<int> chosenSite);

// Arrow keys that bring the marker from the start of an expedition onto a grid square.
std::vector<std::string> stepsTo(int row, int column);

} // namespace vorna::e2e
