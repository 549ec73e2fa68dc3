#include "console/fatal_error.h"
#include "game/site/screen_layout.h"
#include "tests/e2e/ending_signals.h"
#include "tests/e2e/game_session.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vorna::e2e {
namespace {

constexpr const char* anyKeyLine = "Hit any key to return to system";

// These tests need no particular seed, so they run on the real clock.
class GameTerminal : public GameSessionTest {
protected:
    GameTerminal() : GameSessionTest(false) {}

    void startToPlay() {
        startAtBriefing();
        startExpedition();
    }

    // The report empties the type-ahead queue after its pause, so a key is pressed until one
    // is taken.
    std::optional<int> answerUntilExit() {
        for (int attempt = 0; attempt < 40 && !game_->exited(); ++attempt) {
            game_->keys({"Space"});
            game_->pane().waitUntil([this] { return game_->exited(); }, 250ms);
        }
        return game_->waitForExit();
    }

    void expectTerminalGivenBack() {
        EXPECT_EQ(game_->terminalSettings(), game_->settingsBefore());
        EXPECT_EQ(game_->pane().query("#{alternate_on}"), "0");
        EXPECT_EQ(game_->pane().query("#{cursor_flag}"), "1");
    }

    // An interactive shell with job control in a pane, its prompt "ready$".
    static TmuxSession::Options interactiveShell() {
        TmuxSession::Options options;
        options.command = "exec bash --norc --noprofile -i";
        options.environment = {{"LANG", "C.UTF-8"}, {"TERM", "xterm-256color"}, {"PS1", "ready$ "}};
        return options;
    }

    // The game as the player types it at that shell.
    std::string gameCommand() const {
        return TmuxSession::shellQuote(VORNA_GAME_BINARY) + " --mute --folder " +
               TmuxSession::shellQuote(folder_.game().string());
    }

    // Ends a game at its command loop with Esc and leaves the closing screen.
    void endNormally() {
        game_->keys({"Escape"});
        ASSERT_TRUE(game_->waitForTextAt(6, 30, "THANKS FOR PLAYING!")) << screen();
        game_->keys({"Space"});
        EXPECT_EQ(game_->waitForExit(), 0);
    }
};

TEST_F(GameTerminal, ANormalEndGivesTheTerminalBack) {
    startToPlay();
    endNormally();
    expectTerminalGivenBack();
}

// 200 moves that are refused at the start, each with its tone, then Esc, typed in one go: the
// type-ahead queue holds only 15 of them and the Esc is lost with the rest, so the game is
// still for Esc again within two seconds, where all 200 tones would have taken 22. The Esc
// counts once the escape wait is over, so that wait is shorter than the first tone here, as it
// was by default: with the default wait the Esc would come after two tones, when the queue has
// room again.
TEST_F(GameTerminal, RefusedKeysTypedAheadHoldUpTheGameOnlyForAQueueOfTones) {
    startAtBriefing({.fixedSeed = false, .environment = {"ESCDELAY=25"}});
    startExpedition();
    std::vector<std::string> keys(200, "Left");
    keys.push_back("Escape");
    game_->keys(keys);
    // Seventeen tones of 113 ms: the two before the queue filled, then the queue.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(game_->text(22, 71, 9), openingMoney) << screen();
    game_->keys({"Escape"});
    ASSERT_TRUE(game_->waitForTextAt(6, 30, "THANKS FOR PLAYING!", 2s)) << screen();
    game_->keys({"Space"});
    EXPECT_EQ(game_->waitForExit(), 0);
}

// Redirected, standard input and output are left alone: the game plays on the terminal it
// was started from.
class RedirectedGame : public GameTerminal, public ::testing::WithParamInterface<const char*> {};

TEST_P(RedirectedGame, PlaysOnTheTerminalItWasStartedFrom) {
    folder_.writeFile("keys", "j5\r ");
    const std::string redirections = GetParam();
    startAtBriefing({.fixedSeed = false, .redirections = redirections});
    startExpedition();
    endNormally();
    expectTerminalGivenBack();
    EXPECT_EQ(folder_.readFile("out"), "");
    EXPECT_EQ(game_->errorOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Redirections, RedirectedGame,
                         ::testing::Values("> out", "< /dev/null", "< keys", "< keys > out"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Where the game has no controlling terminal but its input and output are a terminal, it plays
// on that one.
TEST_F(GameTerminal, WithoutAControllingTerminalItPlaysOnItsInputAndOutput) {
    startAtBriefing({.fixedSeed = false, .ownSession = true});
    startExpedition();
    endNormally();
    expectTerminalGivenBack();
}

struct TerminalTypeCase {
    const char* name;
    std::vector<std::string> environment;
    std::string errors;
};

void PrintTo(const TerminalTypeCase& entry, std::ostream* out) {
    *out << entry.name;
}

class TerminalType : public GameTerminal, public ::testing::WithParamInterface<TerminalTypeCase> {};

TEST_P(TerminalType, ATerminalTheGameCannotDrawOnIsRefused) {
    start({.fixedSeed = false, .environment = GetParam().environment});
    EXPECT_EQ(game_->waitForExit(), 1);
    EXPECT_EQ(game_->errorOutput(), GetParam().errors);
    expectTerminalGivenBack();
}

INSTANTIATE_TEST_SUITE_P(
    Types, TerminalType,
    ::testing::Values(
        TerminalTypeCase{
            "Dumb", {"TERM=dumb"}, "vorna: the terminal TERM=dumb cannot place the cursor\n"},
        TerminalTypeCase{"Unknown",
                         {"TERM=no-such-terminal"},
                         "vorna: unknown terminal type TERM=no-such-terminal\n"},
        TerminalTypeCase{
            "Unset", {"-u", "TERM"}, "vorna: TERM is not set, so the terminal's type is unknown\n"},
        // Escapes in the name are shown, not sent: they would set the window's title.
        TerminalTypeCase{"WithEscapes",
                         {"TERM=x\x1b]0;TITLE\a"},
                         "vorna: unknown terminal type TERM='x'$'\\033'']0;TITLE'$'\\a'\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder named with escapes and a newline is named in the message with them shown escaped:
// sent as they stand they would set the window's title, clear the screen and split the line.
TEST_F(GameTerminal, AFolderNameIsShownWithItsControlsEscaped) {
    const std::string name = "x\x1b]0;TITLE\a\x1b[2J\nsecond line";
    start({.fixedSeed = false, .arguments = {"--folder=" + (folder_.root() / name).string()}});
    EXPECT_EQ(game_->waitForExit(), 1);
    EXPECT_EQ(game_->errorOutput(),
              "vorna: cannot play in '" + folder_.root().string() +
                  "/x'$'\\033'']0;TITLE'$'\\a\\033''[2J'$'\\n''second line': No such file or "
                  "directory\n");
    expectTerminalGivenBack();
}

// With no file descriptor left beside the terminal's own (ulimit -n 4: the description's file,
// or the pipe the signals are heard through, does not open), the message names the shortage.
class DescriptorLimit : public GameTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(DescriptorLimit, RunningOutOfFileDescriptorsIsNamed) {
#if defined(VORNA_SANITIZE)
    // The sanitizer runtime checks an object's type through a pipe of its own, which the game
    // cannot make with its descriptors spent.
    GTEST_SKIP() << "needs free descriptors under the sanitizers";
#endif
    start({.fixedSeed = false, .openFilesLimit = GetParam()});
    EXPECT_EQ(game_->waitForExit(), 1);
    EXPECT_EQ(game_->errorOutput(),
              "vorna: no file descriptor left to drive the terminal (too many open files)\n");
    expectTerminalGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Limits, DescriptorLimit, ::testing::Values(4, 5));

// A limit that leaves the terminal its descriptors but not those that the end of a game takes
// to keep its result is refused at the start, with the reason; at the lowest limit that starts,
// a whole game is played and its result kept.
TEST_F(GameTerminal, ALimitTooLowToKeepTheResultIsRefusedAtTheStart) {
#if defined(VORNA_SANITIZE)
    GTEST_SKIP() << "needs free descriptors under the sanitizers";
#endif
    folder_.writeFile("VORNA.TOP", "0\r\n");
    const std::string refusal =
        "vorna: too few file descriptors to play: a game reads its files and keeps its best "
        "result with them (raise the limit of open files, ulimit -n)\n";
    constexpr int firstWithTheTerminal = 6;
    int limit = firstWithTheTerminal;
    for (; limit <= 16; ++limit) {
        // The status that the last run left.
        std::filesystem::remove(folder_.root() / "status");
        start({.fixedSeed = false, .openFilesLimit = limit});
        ASSERT_TRUE(game_->pane().waitUntil(
            [this] {
                return game_->exited() || game_->screen().find(briefingTitle) != std::string::npos;
            },
            screenTimeout))
            << screen();
        if (!game_->exited()) {
            break;
        }
        EXPECT_EQ(game_->waitForExit(), 1);
        EXPECT_EQ(game_->errorOutput(), refusal) << "ulimit -n " << limit;
        expectTerminalGivenBack();
    }
    ASSERT_GT(limit, firstWithTheTerminal) << "no limit was refused";
    ASSERT_LE(limit, 16) << "no limit up to 16 starts a game";
    startExpedition();
    endNormally();
    EXPECT_EQ(folder_.readFile("VORNA.TOP"), "25000\r\n") << "ulimit -n " << limit;
}

// Where the game waits when its terminal goes: at a key wait, at the command loop's polls, at
// the fatal report's wait for a key.
struct HangUpCase {
    const char* name;
    std::function<void(const GameFolder&)> prepare;
    std::vector<std::string> keys;
    const char* shown;
};

void PrintTo(const HangUpCase& entry, std::ostream* out) {
    *out << entry.name;
}

class HangUp : public GameTerminal, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(HangUp, TheGameEndsAtOnceWithTheReason) {
    const HangUpCase& entry = GetParam();
    entry.prepare(folder_);
    const std::string best = folder_.readFile("VORNA.TOP");
    start({.fixedSeed = false, .hangUpIgnored = true});
    for (const auto& key : entry.keys) {
        ASSERT_TRUE(game_->waitFor(briefingTitle)) << screen();
        game_->keys({key});
    }
    ASSERT_TRUE(game_->waitFor(entry.shown)) << screen();
    game_->hangUp();
    EXPECT_EQ(game_->waitForExit(), 1);
    EXPECT_EQ(game_->errorOutput(), "vorna: the terminal has gone away\n");
    EXPECT_EQ(folder_.readFile("VORNA.TOP"), best);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, HangUp,
    ::testing::Values(HangUpCase{"Briefing", [](const GameFolder&) {}, {}, briefingTitle},
                      HangUpCase{"CommandLoop", [](const GameFolder&) {}, {"Space"}, "MONEY LEFT"},
                      HangUpCase{"FatalReport",
                                 [](const GameFolder& folder) { folder.removeFile("VORNA.S1"); },
                                 {},
                                 anyKeyLine}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys pressed while the terminal is too small to show the game are dropped, so that nothing
// is spent on a screen the player cannot see.
TEST_F(GameTerminal, KeysDoNothingWhileTheTerminalIsTooSmall) {
    startToPlay();
    const auto readout = [this] { return game_->text(readoutDownRow, 1, screenColumns); };
    const std::string firstSquare = readout();
    game_->pane().resize(70, 20);
    ASSERT_TRUE(game_->waitFor("Please make the terminal at least 80 x 24")) << screen();
    game_->keys({"t", "s", "p", "Down"});
    ASSERT_TRUE(
        game_->pane().waitUntil([this] { return game_->unreadInput() == 0; }, screenTimeout));
    game_->pane().resize(80, 25);
    ASSERT_TRUE(game_->waitForTextAt(22, 71, openingMoney)) << screen();
    EXPECT_EQ(readout(), firstSquare);
    // Keys act again once the game shows.
    game_->keys({"Down"});
    EXPECT_TRUE(game_->pane().waitUntil([&] { return readout() != firstSquare; }, screenTimeout))
        << screen();
    EXPECT_EQ(game_->text(22, 71, 9), openingMoney);
}

// The notice says how to leave, and Ctrl+C there ends the game as an interrupt does.
TEST_F(GameTerminal, CtrlCEndsTheGameFromTheTooSmallNotice) {
    startToPlay();
    game_->pane().resize(70, 20);
    ASSERT_TRUE(game_->waitFor("or press Ctrl+C to quit")) << screen();
    game_->keys({"C-c"});
    ASSERT_TRUE(game_->pane().waitUntil([this] { return game_->exited(); }, screenTimeout));
    EXPECT_EQ(game_->exitSignal(), SIGINT);
    expectTerminalGivenBack();
}

// Ctrl+Z in an interactive shell: the shell takes the terminal back with the game stopped;
// fg brings the game back with its screen, and it plays on.
TEST_F(GameTerminal, CtrlZSuspendsTheGameUntilFg) {
    TmuxSession shell(interactiveShell());
    ASSERT_TRUE(shell.waitForText("ready$", screenTimeout));
    shell.sendLiteral(gameCommand());
    shell.sendKeys({"Enter"});
    ASSERT_TRUE(shell.waitForText(briefingTitle, screenTimeout));
    shell.sendKeys({"Space"});
    ASSERT_TRUE(shell.waitForText("MONEY LEFT", screenTimeout));
    shell.sendKeys({"C-z"});
    ASSERT_TRUE(shell.waitForText("Stopped", screenTimeout));
    EXPECT_EQ(shell.query("#{alternate_on}"), "0");
    EXPECT_EQ(shell.query("#{cursor_flag}"), "1");
    shell.sendLiteral("fg");
    shell.sendKeys({"Enter"});
    ASSERT_TRUE(shell.waitForText("MONEY LEFT", screenTimeout));
    EXPECT_EQ(shell.query("#{alternate_on}"), "1");
    shell.sendKeys({"Escape"});
    ASSERT_TRUE(shell.waitForText("THANKS FOR PLAYING!", screenTimeout));
    shell.sendKeys({"Space"});
    ASSERT_TRUE(
        shell.waitUntil([&] { return shell.query("#{alternate_on}") == "0"; }, screenTimeout));
    shell.sendLiteral("echo status=$?");
    shell.sendKeys({"Enter"});
    EXPECT_TRUE(shell.waitForText("status=0", screenTimeout));
}

// A game stopped with Ctrl+Z and killed from the shell (kill sends the stopped job SIGTERM and
// SIGCONT) ends at once, in the background, without stopping again on its way out ("Stopped
// (tty output)"), and the terminal stays the shell's.
TEST_F(GameTerminal, AStoppedGameKilledInTheBackgroundEndsAtOnce) {
    TmuxSession shell(interactiveShell());
    ASSERT_TRUE(shell.waitForText("ready$", screenTimeout));
    shell.sendLiteral("stty -g > " + TmuxSession::shellQuote((folder_.root() / "before").string()) +
                      "; " + gameCommand());
    shell.sendKeys({"Enter"});
    ASSERT_TRUE(shell.waitForText(briefingTitle, screenTimeout));
    shell.sendKeys({"C-z"});
    ASSERT_TRUE(shell.waitForText("Stopped", screenTimeout));
    shell.sendLiteral("kill %1; while kill -0 %1 2>/dev/null; do sleep 0.05; done; jobs; "
                      "echo jobs-listed");
    shell.sendKeys({"Enter"});
    ASSERT_TRUE(shell.waitForText("jobs-listed", screenTimeout));
    const std::string after = [&] {
        std::string text;
        for (const auto& line : shell.captureText()) {
            text += line + "\n";
        }
        return text;
    }();
    EXPECT_NE(after.find("Terminated"), std::string::npos) << after;
    EXPECT_EQ(after.find("tty output"), std::string::npos) << after;
    EXPECT_EQ(shell.query("#{alternate_on}"), "0");
    EXPECT_EQ(shell.query("#{cursor_flag}"), "1");
    shell.sendLiteral("stty -g | cmp - " +
                      TmuxSession::shellQuote((folder_.root() / "before").string()) +
                      " && echo modes-kept");
    shell.sendKeys({"Enter"});
    EXPECT_TRUE(shell.waitForText("modes-kept", screenTimeout));
}

class SignalEnd : public GameTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(SignalEnd, TheSignalEndsTheGameAndGivesTheTerminalBack) {
    startToPlay();
    ASSERT_EQ(::kill(game_->gamePid(), GetParam()), 0);
    ASSERT_TRUE(game_->pane().waitUntil([this] { return game_->exited(); }, screenTimeout));
    // The game ends as the signal would have ended it.
    EXPECT_EQ(game_->exitSignal(), GetParam());
    expectTerminalGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEnd, ::testing::ValuesIn(signalsThatEndAProcess()),
                         [](const auto& info) { return signalName(info.param); });

std::string firstLines(const std::string& bytes, int count) {
    std::size_t end = 0;
    for (int line = 0; line < count; ++line) {
        end = bytes.find("\r\n", end) + 2;
    }
    return bytes.substr(0, end);
}

struct FatalCase {
    const char* name;
    std::function<void(const GameFolder&)> prepare;
    // Keys that bring the game to the failing operation.
    std::vector<std::string> keys;
    ErrorCode code;
    FailurePoint where;
    // The file the error concerns, which the line on stderr names with its folder.
    const char* file;
    const char* errorOutput;
};

void PrintTo(const FatalCase& fatal, std::ostream* out) {
    *out << fatal.name;
}

class FatalReport : public GameTerminal, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalReport, TheReportWaitsForAKeyThenTheGameEndsWithStatus1) {
    const FatalCase& fatal = GetParam();
    fatal.prepare(folder_);
    const std::string best = folder_.readFile("VORNA.TOP");
    start();
    for (const auto& key : fatal.keys) {
        ASSERT_TRUE(game_->waitFor(key == "Space" ? briefingTitle : "MONEY LEFT")) << screen();
        game_->keys({key});
    }
    const std::string line = fatalReportLine(fatal.code, fatal.where);
    ASSERT_TRUE(game_->waitFor(line)) << screen();
    ASSERT_TRUE(game_->waitFor(anyKeyLine)) << screen();
    // The request for a key two rows below the report line; the row between keeps what it
    // showed.
    const auto rows = game_->pane().captureText();
    const auto at = std::find_if(rows.begin(), rows.end(), [&](const std::string& row) {
        return row.find(line) != std::string::npos;
    });
    ASSERT_LT(at + 2, rows.end());
    EXPECT_EQ((at + 2)->substr(0, 31), anyKeyLine) << screen();
    EXPECT_EQ(screen().find("Press any key"), std::string::npos);
    // Nothing on stderr until the terminal is given back.
    EXPECT_EQ(game_->errorOutput(), "");

    EXPECT_EQ(answerUntilExit(), 1);
    EXPECT_EQ(game_->errorOutput(), std::string("vorna: ") + fatal.file + " in " +
                                        folder_.game().string() + ": " + fatal.errorOutput + "\n");
    expectTerminalGivenBack();
    EXPECT_EQ(folder_.readFile("VORNA.TOP"), best);
}

INSTANTIATE_TEST_SUITE_P(
    GameFolders, FatalReport,
    ::testing::Values(FatalCase{"MissingSiteFile",
                                [](const GameFolder& folder) { folder.removeFile("VORNA.S1"); },
                                {},
                                ErrorCode::fileNotFound,
                                FailurePoint::openTextFile,
                                "VORNA.S1",
                                "file not found"},
                      FatalCase{"ShortTemplate",
                                [](const GameFolder& folder) {
                                    folder.writeFile("VORNA.SCR",
                                                     firstLines(folder.readFile("VORNA.SCR"), 22));
                                },
                                {},
                                ErrorCode::inputPastEndOfFile,
                                FailurePoint::readField,
                                "VORNA.SCR",
                                "input past end of file"},
                      FatalCase{"EmptyBestGameFile",
                                [](const GameFolder& folder) { folder.writeFile("VORNA.TOP", ""); },
                                {"Space", "Escape"},
                                ErrorCode::inputPastEndOfFile,
                                FailurePoint::readField,
                                "VORNA.TOP",
                                "input past end of file"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorna::e2e
