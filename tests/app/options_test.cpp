#include "app/options.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorna {
namespace {

using Action = CommandLine::Action;
using Kind = Options::DisplayKind;

struct LineCase {
    std::vector<std::string> arguments;
    Action action;
    Options options;
    std::string complaint;
};

std::string joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments) {
        text += " '" + argument + "'";
    }
    return text;
}

void expectParsed(const LineCase& entry) {
    const CommandLine line = parseCommandLine(entry.arguments);
    const std::string where = "vorna" + joined(entry.arguments);
    EXPECT_EQ(line.action, entry.action) << where;
    EXPECT_EQ(line.complaint, entry.complaint) << where;
    if (entry.action == Action::play) {
        EXPECT_EQ(line.options, entry.options) << where;
    }
}

Options folder(const char* name) {
    Options options;
    options.folder = name;
    return options;
}

Options display(Kind kind) {
    Options options;
    options.display = kind;
    return options;
}

TEST(CommandLine, OptionsToPlayWith) {
    Options everything = folder("/tmp/my sites");
    everything.display = Kind::terminal;
    everything.mute = true;
    everything.visualBell = true;
    const std::vector<LineCase> cases = {
        {{}, Action::play, Options{}, ""},
        {{"--folder", "sites"}, Action::play, folder("sites"), ""},
        {{"--folder=sites"}, Action::play, folder("sites"), ""},
        // An unambiguous start of a long option is the option.
        {{"--fold", "sites"}, Action::play, folder("sites"), ""},
        {{"--folder", "a", "--folder", "b"}, Action::play, folder("b"), ""},
        {{"--terminal"}, Action::play, display(Kind::terminal), ""},
        {{"--window"}, Action::play, display(Kind::window), ""},
        // The last of the two wins, so that a command of one's own can be overridden.
        {{"--window", "--terminal"}, Action::play, display(Kind::terminal), ""},
        {{"--mute", "--visual-bell", "--terminal", "--folder", "/tmp/my sites"},
         Action::play,
         everything,
         ""},
    };
    for (const LineCase& entry : cases) {
        expectParsed(entry);
    }
}

TEST(CommandLine, HelpAndVersionWinOverWhatFollows) {
    const std::vector<LineCase> cases = {
        {{"--help"}, Action::showHelp, {}, ""},
        {{"-h"}, Action::showHelp, {}, ""},
        {{"--mute", "--help", "--nonsense"}, Action::showHelp, {}, ""},
        {{"--version"}, Action::showVersion, {}, ""},
        {{"-V"}, Action::showVersion, {}, ""},
        {{"--vers"}, Action::showVersion, {}, ""},
        // Operands are looked at only once every option is read.
        {{"extra", "-V"}, Action::showVersion, {}, ""},
    };
    for (const LineCase& entry : cases) {
        expectParsed(entry);
    }
}

// getopt's own message for a wrong option goes to standard error; an operand, which getopt
// takes without a word, gets its complaint here.
TEST(CommandLine, WrongWordsAreRefused) {
    const std::vector<LineCase> cases = {
        {{"--nonsense"}, Action::refuse, {}, ""},
        {{"-x"}, Action::refuse, {}, ""},
        {{"-v"}, Action::refuse, {}, ""},
        {{"--v"}, Action::refuse, {}, ""},
        {{"--folder"}, Action::refuse, {}, ""},
        {{"--mute=yes"}, Action::refuse, {}, ""},
        {{"--terminal", "--nonsense", "--help"}, Action::refuse, {}, ""},
        {{"--folder="}, Action::refuse, {}, "--folder needs a folder's name"},
        {{"sites"}, Action::refuse, {}, "extra operand 'sites'"},
        {{"--mute", "sites", "more"}, Action::refuse, {}, "extra operand 'sites'"},
        {{"--", "--mute"}, Action::refuse, {}, "extra operand '--mute'"},
    };
    for (const LineCase& entry : cases) {
        expectParsed(entry);
    }
}

TEST(CommandLine, EveryOptionIsInTheHelp) {
    const std::string usage(usageText());
    for (const char* option : {"-h, --help", "-V, --version", "--folder=DIR", "--terminal",
                               "--window", "--mute", "--visual-bell"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

} // namespace
} // namespace vorna
