#include "console/quoted_name.h"

#include <gtest/gtest.h>
#include <string>

namespace vorna {
namespace {

TEST(QuotedName, ControlsAreShownEscapedAsTheShellWouldReadThem) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        // What the shell reads as it stands stays as it is.
        {"/home/ann/.local/share/vorna", "/home/ann/.local/share/vorna"},
        {"VORNA.TOP", "VORNA.TOP"},
        {"xterm-256color", "xterm-256color"},
        {"/tmp/Spiel-Ordner-ä", "/tmp/Spiel-Ordner-ä"},
        {"a#b~c", "a#b~c"},
        // Characters of the shell's own, in single quotes.
        {"my games", "'my games'"},
        {"~games", "'~games'"},
        {"it's", "\"it's\""},
        {"it's $x", "'it'\\''s $x'"},
        {"", "''"},
        // Controls escaped: a title, a clear screen, a newline that would split the message.
        {"x\x1b]0;TITLE\a\x1b[2J", "'x'$'\\033'']0;TITLE'$'\\a\\033''[2J'"},
        {"two\nlines", "'two'$'\\n''lines'"},
        {"\t", "''$'\\t'"},
        {"\tx", "''$'\\t''x'"},
        {"del\x7f", "'del'$'\\177'"},
        // Bytes that are no UTF-8, and C1 controls (U+009B, a CSI), by their bytes.
        {"bad\xff", "'bad'$'\\377'"},
        {"csi\xc2\x9b", "'csi'$'\\302\\233'"},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(quotedName(entry.name), entry.shown) << entry.shown;
    }
}

// A word of the command line is in quotes even where the shell needs none, as complaints
// about words quote them; otherwise as a name.
TEST(QuotedName, AWordIsAlwaysInQuotes) {
    const std::pair<std::string, std::string> cases[] = {
        {"sites", "'sites'"},
        {"--nonsense", "'--nonsense'"},
        {"", "''"},
        {"it's", "\"it's\""},
        {"--x\x1b]0;T\a", "'--x'$'\\033'']0;T'$'\\a'"},
    };
    for (const auto& [word, shown] : cases) {
        EXPECT_EQ(quotedWord(word), shown) << shown;
    }
}

} // namespace
} // namespace vorna
