#include "console/fatal_error.h"
#include "tests/e2e/ending_signals.h"
#include "tests/e2e/game_session.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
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
};

TEST_F(GameTerminal, ANormalEndGivesTheTerminalBack) {
    startToPlay();
    game_->keys({"Escape"});
    ASSERT_TRUE(game_->waitForTextAt(6, 30, "THANKS FOR PLAYING!")) << screen();
    game_->keys({"Space"});
    EXPECT_EQ(game_->waitForExit(), 0);
    expectTerminalGivenBack();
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
    EXPECT_EQ(game_->errorOutput(), line + "\n");
    expectTerminalGivenBack();
    EXPECT_EQ(folder_.readFile("VORNA.TOP"), best);
}

INSTANTIATE_TEST_SUITE_P(
    GameFolders, FatalReport,
    ::testing::Values(FatalCase{"MissingSiteFile",
                                [](const GameFolder& folder) { folder.removeFile("VORNA.S1"); },
                                {},
                                ErrorCode::fileNotFound,
                                FailurePoint::openTextFile},
                      FatalCase{"ShortTemplate",
                                [](const GameFolder& folder) {
                                    folder.writeFile("VORNA.SCR",
                                                     firstLines(folder.readFile("VORNA.SCR"), 22));
                                },
                                {},
                                ErrorCode::inputPastEndOfFile,
                                FailurePoint::readField},
                      FatalCase{"EmptyBestGameFile",
                                [](const GameFolder& folder) { folder.writeFile("VORNA.TOP", ""); },
                                {"Space", "Escape"},
                                ErrorCode::inputPastEndOfFile,
                                FailurePoint::readField}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorna::e2e
