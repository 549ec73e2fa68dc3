#include "app/options.h"
#include "tests/e2e/unattended_run.h"
#include "tests/support/game_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorna::e2e {
namespace {

namespace fs = std::filesystem;

// The game started as a job with no terminal, with a player's folder of its own that it must
// not make unless it plays.
class GameCommandLine : public ::testing::Test {
protected:
    UnattendedResult run(std::vector<std::string> arguments, const fs::path& input = "/dev/null") {
        arguments.insert(arguments.begin(), VORNA_GAME_BINARY);
        // No display either, wherever the tests run.
        return runUnattended(arguments, input,
                             {{"XDG_DATA_HOME", dataHome().string()},
                              {"TERM", "xterm-256color"},
                              {"DISPLAY", std::nullopt},
                              {"WAYLAND_DISPLAY", std::nullopt}});
    }

    fs::path dataHome() const { return root_.path() / "data"; }

    vorna::testing::TemporaryFolder root_;
};

TEST_F(GameCommandLine, HelpAndVersionGoToStandardOutput) {
    const UnattendedResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output, usageText());
    EXPECT_EQ(help.errors, "");
    const UnattendedResult version = run({"-V"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "vorna " VORNA_E2E_VERSION "\n");
    EXPECT_EQ(version.errors, "");
    EXPECT_FALSE(fs::exists(dataHome()));
}

struct RefusalCase {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
    // Standard input: /dev/null, or a file of keys.
    bool keysOnInput = false;
};

// Each is refused at once, with nothing done: no folder made, nothing on standard output. Keys
// on standard input (a script, a service) do not make a terminal to show the game on.
TEST_F(GameCommandLine, WrongWordsAndNoWhereToPlayAreRefused) {
    const std::string tryHelp = "Try 'vorna --help'.\n";
    const std::string noTerminal = "vorna: no terminal to play in\n";
    const std::vector<RefusalCase> cases = {
        {{"--nonsense"}, 2, "vorna: unrecognized option '--nonsense'\n" + tryHelp},
        {{"-x"}, 2, "vorna: invalid option -- 'x'\n" + tryHelp},
        {{"--folder"}, 2, "vorna: option '--folder' requires an argument\n" + tryHelp},
        {{"--mute", "sites"}, 2, "vorna: extra operand 'sites'\n" + tryHelp},
        // A title and a cleared screen in the player's words reach standard error escaped.
        {{"--x\x1b]0;T\a"}, 2, "vorna: unrecognized option '--x'$'\\033'']0;T'$'\\a'\n" + tryHelp},
        {{"--scale=\x1b[2J"},
         2,
         "vorna: --scale takes fit or integer, not ''$'\\033''[2J'\n" + tryHelp},
        {{"two\nlines"}, 2, "vorna: extra operand 'two'$'\\n''lines'\n" + tryHelp},
        {{}, 1, noTerminal},
        {{}, 1, noTerminal, true},
        {{"--terminal", "--mute"}, 1, noTerminal},
        {{"--window"}, 1, "vorna: no display to show the window on\n"},
    };
    root_.writeFile("keys", " \033");
    for (const RefusalCase& entry : cases) {
        const UnattendedResult result =
            run(entry.arguments, entry.keysOnInput ? root_.path() / "keys" : "/dev/null");
        const std::string where = entry.arguments.empty() ? "(none)" : entry.arguments.front();
        EXPECT_EQ(result.status, entry.status) << where;
        EXPECT_EQ(result.errors, entry.errors) << where;
        EXPECT_EQ(result.output, "") << where;
        EXPECT_FALSE(fs::exists(dataHome())) << where;
    }
}

} // namespace
} // namespace vorna::e2e
