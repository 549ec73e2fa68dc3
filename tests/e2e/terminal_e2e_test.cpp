#include "console/devices.h"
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

// A key sent by its tmux name, and the PC form it arrives as (none: it is dropped).
struct SentKey {
    std::string name;
    std::optional<KeyEvent> form;
};

// How the card shows a form on its keys row ("0:72", "27") and records it ("e 72", "c 27").
std::string shownForm(KeyEvent key) {
    return (key.kind == KeyEvent::Kind::extended ? "0:" : "") + std::to_string(key.code);
}
std::string recordedForm(KeyEvent key) {
    return (key.kind == KeyEvent::Kind::extended ? "e " : "c ") + std::to_string(key.code);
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

    // How the shell starts the card: as it is; with its standard output into a pipe that
    // nobody reads, as with `vorna | tee log` once tee has gone; or as a job of a shell with
    // job control, so that a stop signal stops it.
    enum class Launch { plain, throughPipe, asJob };

    void start(const std::string& term, const std::string& lang = "C.UTF-8",
               Launch launch = Launch::plain) {
        const auto in = [this](const char* name) {
            return TmuxSession::shellQuote((folder_ / name).string());
        };
        std::string card = TmuxSession::shellQuote(VORNA_TERMINAL_CARD) + " " + in("keys") +
                           "; echo $? > " + in("status");
        if (launch == Launch::throughPipe) {
            card = "{ " + card + "; } | true";
        }
        std::string run = "stty -g > " + in("before") + "; " + card + "; stty -g > " + in("after") +
                          "; touch " + in("done");
        if (launch == Launch::asJob) {
            run =
                "exec bash -c " + TmuxSession::shellQuote("set -m; (" + run + "); exec sleep 600");
        }
        TmuxSession::Options options;
        // No core files from the signals that would dump one.
        options.command = "ulimit -c 0; " + run + "; exec sleep 600";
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

    // Sends the keys and waits until the card's keys row shows the forms of all keys so far.
    void sendKeys(const std::vector<SentKey>& keys) {
        std::vector<std::string> names;
        for (const SentKey& key : keys) {
            names.push_back(key.name);
            if (key.form) {
                received_.push_back(*key.form);
            }
        }
        session_->sendKeys(names);
        std::string row = "Keys:";
        for (const KeyEvent form : received_) {
            row += " " + shownForm(form);
        }
        ASSERT_TRUE(session_->waitForText(row, 5s)) << row;
    }

    // Ends the card with q and checks that it recorded exactly the forms received.
    void quitAndCheckRecord() {
        session_->sendKeys({"q"});
        expectTerminalGivenBack();
        EXPECT_EQ(exitStatus(), "0");
        std::vector<std::string> expected;
        for (const KeyEvent form : received_) {
            expected.push_back(recordedForm(form));
        }
        expected.push_back(recordedForm(KeyEvent::character('q')));
        EXPECT_EQ(recordedKeys(), expected);
    }

    std::filesystem::path folder_;
    std::optional<TmuxSession> session_;
    std::vector<KeyEvent> received_;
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
    sendKeys({{"Up", KeyEvent::extended(ScanCode::up)},
              {"F1", KeyEvent::extended(ScanCode::f1)},
              {"M-x", KeyEvent::extended(ScanCode::altX)}});
    // Esc alone, then Ctrl+C as a character rather than a signal.
    sendKeys({{"Escape", KeyEvent::control(ControlCode::escape)}});
    sendKeys({{"C-c", KeyEvent::control(ControlCode::ctrlC)},
              {"BSpace", KeyEvent::control(ControlCode::backspace)},
              {"Enter", KeyEvent::control(ControlCode::enter)},
              {"C-Left", KeyEvent::extended(ScanCode::ctrlLeft)},
              {"BTab", KeyEvent::extended(ScanCode::shiftTab)},
              {"NPage", KeyEvent::extended(ScanCode::pageDown)},
              {"F12", KeyEvent::extended(ScanCode::f12)}});
    quitAndCheckRecord();
}

// The Ctrl editing keys, and Alt with keys that have no PC form, which must not reach the
// program as an Esc. Under the tmux and screen descriptions curses knows few of these keys,
// so their escape sequences come through unparsed and the decoder reads them.
TEST_P(CardKeys, CtrlEditingKeysArriveAndAltWithoutAFormIsDropped) {
    start(GetParam());
    sendKeys({{"C-Home", KeyEvent::extended(ScanCode::ctrlHome)},
              {"C-End", KeyEvent::extended(ScanCode::ctrlEnd)},
              {"C-PPage", KeyEvent::extended(ScanCode::ctrlPageUp)},
              {"C-NPage", KeyEvent::extended(ScanCode::ctrlPageDown)},
              {"Home", KeyEvent::extended(ScanCode::home)},
              {"End", KeyEvent::extended(ScanCode::end)},
              {"S-F1", KeyEvent::extended(ScanCode::shiftF1)},
              {"C-F2", KeyEvent::extended(ScanCode::ctrlF2)}});
    sendKeys({{"M-Enter", std::nullopt},
              {"M-BSpace", std::nullopt},
              {"C-M-a", std::nullopt},
              {"M-Up", std::nullopt},
              {"a", KeyEvent::character('a')}});
    quitAndCheckRecord();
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

// The card draws on the terminal itself, so its standard output going into a broken pipe
// changes nothing.
TEST_F(TerminalCard, PlaysOnTheTerminalWhateverItsOutputGoesThrough) {
    start("xterm-256color", "C.UTF-8", Launch::throughPipe);
    sendKeys({{"a", KeyEvent::character('a')}, {"Up", KeyEvent::extended(ScanCode::up)}});
    quitAndCheckRecord();
}

// Where the terminal cannot blink, the card's blinking cell shows and hides by itself while the
// card waits for a key without a time limit.
TEST_F(TerminalCard, WithoutBlinkOnTheTerminalTheBlinkingCellBlinksByItself) {
    start("xterm-color");
    const auto starShown = [this] {
        const auto text = session_->captureText();
        return text.size() > 13 && text[13] == "blink: *";
    };
    EXPECT_TRUE(session_->waitUntil([&] { return !starShown(); }, 5s)) << "never hidden";
    EXPECT_TRUE(session_->waitUntil(starShown, 5s)) << "never shown again";
    quitAndCheckRecord();
}

char processState(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

// Stopped from outside, the card gives the terminal back to the shell; once it continues, it
// takes the terminal again, shows the whole card anew and reads keys as before.
TEST_F(TerminalCard, AStopGivesTheTerminalBackUntilTheCardContinues) {
    start("xterm-256color", "C.UTF-8", Launch::asJob);
    const pid_t pid = cardPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(session_->waitUntil([&] { return processState(pid) == 'T'; }, 5s));
    EXPECT_EQ(session_->query("#{alternate_on}"), "0");
    EXPECT_EQ(session_->query("#{cursor_flag}"), "1");
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(session_->waitForText("TERMINAL CARD READY", 5s));
    EXPECT_EQ(session_->query("#{alternate_on}"), "1");
    const auto text = session_->captureText();
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(trimmed(text[2]), glyphRow(0, cp437ToUtf8));
    sendKeys({{"Up", KeyEvent::extended(ScanCode::up)}, {"a", KeyEvent::character('a')}});
    quitAndCheckRecord();
}

TEST_F(TerminalCard, SmallTerminalShowsAMessageUntilItIsLargeEnough) {
    start("xterm-256color");
    session_->resize(70, 20);
    ASSERT_TRUE(session_->waitForText("Please make the terminal at least 80 x 24", 5s));
    // 80x24 shows rows 2 to 25 while row 25 holds text, as the card's does.
    session_->resize(80, 24);
    ASSERT_TRUE(session_->waitForText("ROW25", 5s));
    auto text = session_->captureText();
    ASSERT_EQ(text.size(), 24u);
    EXPECT_EQ(text[22], "ROW24");
    EXPECT_EQ(text[23], "ROW25");
    session_->resize(80, 25);
    ASSERT_TRUE(session_->waitForText("TERMINAL CARD READY", 5s));
    text = session_->captureText();
    EXPECT_EQ(text[0], "TERMINAL CARD READY");
    EXPECT_EQ(text[2], glyphRow(0, cp437ToUtf8));
}

} // namespace
} // namespace vorna::e2e
