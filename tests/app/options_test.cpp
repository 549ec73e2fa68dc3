#include "app/options.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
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

// The long options a text names, such as "--folder".
std::set<std::string> longOptionsIn(const std::string& text) {
    std::set<std::string> names;
    const std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), option);
         match != std::sregex_iterator(); ++match) {
        names.insert(match->str());
    }
    return names;
}

// The text from `start` to the next line that begins with `next`.
std::string section(const std::string& text, const std::string& start, const std::string& next) {
    const std::size_t begin = text.find(start);
    EXPECT_NE(begin, std::string::npos) << start;
    const std::size_t end = text.find("\n" + next, begin + start.size());
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin);
}

// --help, the README's Usage and the manual page's OPTIONS name the same options: every one
// there is.
TEST(CommandLine, HelpReadmeAndManualNameTheSameOptions) {
    const std::set<std::string> options = {"--help",   "--version", "--folder",     "--terminal",
                                           "--window", "--mute",    "--visual-bell"};
    EXPECT_EQ(longOptionsIn(std::string(usageText())), options);
    const std::string readme = testing::readWholeFile(testing::sourceDirectory() / "README.md");
    EXPECT_EQ(longOptionsIn(section(readme, "## Usage", "## ")), options);
    std::string manual = testing::readWholeFile(testing::sourceDirectory() / "app/vorna.6");
    std::erase(manual, '\\');
    EXPECT_EQ(longOptionsIn(section(manual, ".SH OPTIONS", ".SH ")), options);
}

} // namespace
} // namespace vorna
