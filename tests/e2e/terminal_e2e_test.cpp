#include "platform/cp437.h"
#include "tests/e2e/ending_signals.h"
#include "tests/e2e/tmux_session.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace vorna::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto startTimeout = 10s;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(" \n") + 1);
    return text;
}

// The test card in a tmux pane: `before` and `after` hold `stty -g` of the pane's tty around
// the card, `status` its exit status, `done` marks the end; the pane stays open afterwards.
class TerminalCard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::tmuxAvailable()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        folder_ = std::filesystem::temp_directory_path() /
                  ("vorna_card_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        session_.reset();
        std::filesystem::remove_all(folder_);
    }

    // With `throughPipe`, the card's output reaches the pane through `cat`, whose pid goes to
    // `reader`, as `vorna | tee log` would.
    void start(const std::string& term, const std::string& lang = "C.UTF-8",
               bool throughPipe = false) {
        const auto in = [this](const char* name) {
            return TmuxSession::shellQuote((folder_ / name).string());
        };
        std::string card = TmuxSession::shellQuote(VORNA_TERMINAL_CARD) + " " + in("keys") +
                           "; echo $? > " + in("status");
        if (throughPipe) {
            card = "{ " + card + "; } | sh -c \"echo \\$\\$ > " + in("reader") + "; exec cat\"";
        }
        TmuxSession::Options options;
        // No core files from the signals that would dump one.
        options.command = "ulimit -c 0; stty -g > " + in("before") + "; " + card + "; stty -g > " +
                          in("after") + "; touch " + in("done") + "; exec sleep 600";
        options.environment = {{"TERM", term}, {"LANG", lang}};
        session_.emplace(options);
        ASSERT_TRUE(session_->waitForText("TERMINAL CARD READY", startTimeout));
    }

    bool waitForExit() {
        return session_->waitUntil([this] { return std::filesystem::exists(folder_ / "done"); },
                                   startTimeout);
    }

    pid_t cardPid() const {
        std::istringstream keys(readFile(folder_ / "keys"));
        std::string word;
        pid_t pid = 0;
        keys >> word >> pid;
        return pid;
    }

    // The keys the card recorded, as "c 27" and "e 72".
    std::vector<std::string> recordedKeys() const {
        std::istringstream keys(readFile(folder_ / "keys"));
        std::vector<std::string> forms;
        std::string kind;
        std::string code;
        std::string time;
        std::getline(keys, kind);
        while (keys >> kind >> code >> time) {
            forms.push_back(kind + " " + code);
        }
        return forms;
    }

    void expectTerminalGivenBack() {
        ASSERT_TRUE(waitForExit());
        EXPECT_EQ(readFile(folder_ / "after"), readFile(folder_ / "before"));
        EXPECT_EQ(session_->query("#{alternate_on}"), "0");
        EXPECT_EQ(session_->query("#{cursor_flag}"), "1");
    }

    std::string exitStatus() const { return trimmed(readFile(folder_ / "status")); }

    std::filesystem::path folder_;
    std::optional<TmuxSession> session_;
};

// Rows 3 to 10 of the card hold bytes 0 to 255, 32 to a row.
std::string glyphRow(int firstByte, std::string (*glyph)(std::uint8_t)) {
    std::string row;
    for (int byte = firstByte; byte < firstByte + 32; ++byte) {
        row += glyph(static_cast<std::uint8_t>(byte));
    }
    return trimmed(row);
}

std::string asciiGlyph(std::uint8_t byte) {
    return std::string(1, cp437ToAscii(byte));
}

TEST_F(TerminalCard, ShowsEveryGlyphAsUnicode) {
    start("xterm-256color");
    const auto text = session_->captureText();
    ASSERT_GE(text.size(), 10u);
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(trimmed(text[2 + row]), glyphRow(row * 32, cp437ToUtf8)) << "row " << row;
    }
}

TEST_F(TerminalCard, ShowsAsciiStandInsWithoutUtf8) {
    start("xterm-256color", "C");
    const auto text = session_->captureText();
    ASSERT_GE(text.size(), 10u);
    // Accented letters and Greek as plain letters; lines from the terminal's line-drawing set.
    EXPECT_EQ(text[2 + 4], glyphRow(128, asciiGlyph));
    EXPECT_EQ(text[2 + 7], glyphRow(224, asciiGlyph));
    const auto cells = session_->captureCells();
    ASSERT_GE(cells.size(), 10u);
    // Byte 196, the single horizontal line.
    const PaneCell& line = cells[2 + 6][4];
    EXPECT_TRUE(line.lineDrawing);
    EXPECT_EQ(line.glyph, "q");
    EXPECT_FALSE(cells[2 + 4][0].lineDrawing);
}

struct ColourCase {
    const char* term;
    int column;
    PaneCell expected;
};

class CardColours : public TerminalCard, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(CardColours, GameAttributesKeepTheirColours) {
    const ColourCase& colourCase = GetParam();
    start(colourCase.term);
    const auto cells = session_->captureCells();
    ASSERT_GE(cells.size(), 12u);
    ASSERT_GT(cells[11].size(), static_cast<std::size_t>(colourCase.column));
    const PaneCell& cell = cells[11][static_cast<std::size_t>(colourCase.column)];
    EXPECT_EQ(cell.foreground, colourCase.expected.foreground);
    EXPECT_EQ(cell.background, colourCase.expected.background);
    EXPECT_EQ(cell.bold, colourCase.expected.bold);
    EXPECT_EQ(cell.blink, colourCase.expected.blink);
}

// Samples 07 0F 1F 6F 76 70 4E EE start at columns 0, 3, 6, ..., 21.
INSTANTIATE_TEST_SUITE_P(
    Terminals, CardColours,
    ::testing::Values(ColourCase{"xterm-256color", 9, {"", 231, 130, false, false}},
                      ColourCase{"xterm-256color", 12, {"", 130, 248, false, false}},
                      ColourCase{"xterm-256color", 18, {"", 227, 124, false, false}},
                      ColourCase{"xterm-256color", 21, {"", 227, 130, false, true}},
                      ColourCase{"xterm", 6, {"", 7, 4, true, false}},
                      ColourCase{"xterm", 9, {"", 7, 3, true, false}},
                      ColourCase{"xterm", 12, {"", 3, 7, false, false}},
                      ColourCase{"xterm", 21, {"", 3, 3, true, true}}));

class CardKeys : public TerminalCard, public ::testing::WithParamInterface<const char*> {};

TEST_P(CardKeys, KeysArriveInTheirPcForms) {
    start(GetParam());
    session_->sendKeys({"Up", "F1", "M-x"});
    ASSERT_TRUE(session_->waitForText("Keys: 0:72 0:59 0:45", 5s));
    // Esc alone, then Ctrl+C as a character rather than a signal.
    session_->sendKeys({"Escape"});
    ASSERT_TRUE(session_->waitForText("0:45 27", 5s));
    session_->sendKeys({"C-c", "BSpace", "Enter", "C-Left", "BTab", "NPage", "F12"});
    ASSERT_TRUE(session_->waitForText("0:45 27 3 8 13 0:115 0:15 0:81 0:134", 5s));
    session_->sendKeys({"q"});
    expectTerminalGivenBack();
    EXPECT_EQ(exitStatus(), "0");
    const std::vector<std::string> expected = {"e 72", "e 59",  "e 45", "c 27", "c 3",   "c 8",
                                               "c 13", "e 115", "e 15", "e 81", "e 134", "c 113"};
    EXPECT_EQ(recordedKeys(), expected);
}

// The Ctrl editing keys, and Alt with keys that have no PC form, which must not reach the
// program as an Esc. Under the tmux and screen descriptions curses knows few of these keys,
// so their escape sequences come through unparsed and the decoder reads them.
TEST_P(CardKeys, CtrlEditingKeysArriveAndAltWithoutAFormIsDropped) {
    start(GetParam());
    session_->sendKeys({"C-Home", "C-End", "C-PPage", "C-NPage", "Home", "End", "S-F1", "C-F2"});
    session_->sendKeys({"M-Enter", "M-BSpace", "C-M-a", "M-Up", "a"});
    ASSERT_TRUE(session_->waitForText("0:119 0:117 0:132 0:118 0:71 0:79 0:84 0:95 97", 5s));
    session_->sendKeys({"q"});
    expectTerminalGivenBack();
    const std::vector<std::string> expected = {"e 119", "e 117", "e 132", "e 118", "e 71",
                                               "e 79",  "e 84",  "e 95",  "c 97",  "c 113"};
    EXPECT_EQ(recordedKeys(), expected);
}

INSTANTIATE_TEST_SUITE_P(Terminals, CardKeys,
                         ::testing::Values("xterm-256color", "xterm", "tmux-256color",
                                           "screen-256color"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

class CardSignals : public TerminalCard, public ::testing::WithParamInterface<int> {};

TEST_P(CardSignals, TerminalIsGivenBackWhenASignalEndsTheCard) {
    start("xterm-256color");
    const pid_t pid = cardPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, GetParam()), 0);
    expectTerminalGivenBack();
    // The signal still ends the card as it would have, seen by the shell as 128 + signal.
    EXPECT_EQ(exitStatus(), std::to_string(128 + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Signals, CardSignals, ::testing::ValuesIn(signalsThatEndAProcess()),
                         [](const auto& info) { return signalName(info.param); });

TEST_F(TerminalCard, TerminalIsGivenBackWhenThePipeToItBreaks) {
    start("xterm-256color", "C.UTF-8", true);
    const pid_t reader = std::atoi(readFile(folder_ / "reader").c_str());
    ASSERT_GT(reader, 0);
    ASSERT_EQ(::kill(reader, SIGTERM), 0);
    // The next frame meets the broken pipe; keys go on until the reader has gone.
    for (int attempt = 0; attempt < 40 && !std::filesystem::exists(folder_ / "done"); ++attempt) {
        session_->sendKeys({"a"});
        session_->waitUntil([this] { return std::filesystem::exists(folder_ / "done"); }, 250ms);
    }
    expectTerminalGivenBack();
    EXPECT_EQ(exitStatus(), std::to_string(128 + SIGPIPE));
}

TEST_F(TerminalCard, SmallTerminalShowsAMessageUntilItIsLargeEnough) {
    start("xterm-256color");
    session_->resize(70, 20);
    ASSERT_TRUE(session_->waitForText("Please make the terminal at least 80 x 24", 5s));
    // 80x24 shows rows 1 to 24.
    session_->resize(80, 24);
    ASSERT_TRUE(session_->waitForText("TERMINAL CARD READY", 5s));
    auto text = session_->captureText();
    ASSERT_EQ(text.size(), 24u);
    EXPECT_EQ(text[23], "ROW24");
    session_->resize(80, 25);
    ASSERT_TRUE(session_->waitForText("ROW25", 5s));
    text = session_->captureText();
    EXPECT_EQ(text[0], "TERMINAL CARD READY");
    EXPECT_EQ(text[2], glyphRow(0, cp437ToUtf8));
}

} // namespace
} // namespace vorna::e2e
