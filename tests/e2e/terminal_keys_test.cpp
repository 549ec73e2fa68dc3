// The terminal test card on a pseudo-terminal, as terminal emulators run it: the bytes each
// emulator sends for its keys, a slow link that splits them, a paste, a terminal larger than any
// real one, and no controlling terminal; the PC forms the card received.

#include "console/devices.h"
#include "tests/e2e/pty_process.h"
#include "tests/support/game_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorna::e2e {
namespace {

using namespace std::chrono_literals;

// How the card records a form: "c 27" for a character, "e 72" for an extended key.
std::string recorded(KeyEvent key) {
    return (key.kind == KeyEvent::Kind::extended ? "e " : "c ") + std::to_string(key.code);
}
std::string recorded(ScanCode code) {
    return recorded(KeyEvent::extended(code));
}

const std::string escape = recorded(KeyEvent::control(ControlCode::escape));

// The card on a terminal of its own, recording the keys it gets in a file.
class CardOnPty : public ::testing::Test {
protected:
    void start(const std::string& term, PtyProcess::Options options = {},
               const std::string& card = VORNA_TERMINAL_CARD) {
        // Where the card runs as another user, that user writes its record.
        ::chmod(folder_.path().c_str(), 0777);
        options.environment.emplace("TERM", term);
        options.environment.emplace("LANG", "C.UTF-8");
        options.environment.emplace("ESCDELAY", std::nullopt);
        card_.emplace(std::vector<std::string>{card, keysFile().string()}, options);
        ASSERT_TRUE(waitUntil([&] { return card_->output().find("READY") != std::string::npos; }))
            << "the card never showed";
    }

    std::filesystem::path keysFile() const { return folder_.path() / "keys"; }

    // The keys recorded so far, as "c 27" and "e 72".
    std::vector<std::string> keys() const {
        std::ifstream in(keysFile());
        std::string line;
        std::getline(in, line); // its pid
        std::vector<std::string> forms;
        std::string kind;
        std::string code;
        std::string time;
        while (in >> kind >> code >> time) {
            forms.push_back(kind + " " + code);
        }
        return forms;
    }

    // Reads the card's output until `done` holds or five seconds have passed.
    template <typename Condition> bool waitUntil(Condition done) {
        for (int step = 0; step < 500; ++step) {
            if (done()) {
                return true;
            }
            card_->readFor(10ms);
        }
        return done();
    }

    // Sends each step's bytes, and waits until the card has recorded `expected`.
    bool sendAndExpect(const std::vector<std::string>& steps,
                       const std::vector<std::string>& expected) {
        for (const std::string& step : steps) {
            card_->send(step);
        }
        waitUntil([&] { return keys().size() >= expected.size(); });
        // Nothing more comes of them.
        card_->readFor(300ms);
        return keys() == expected;
    }

    void quit() {
        card_->send("q");
        EXPECT_EQ(card_->waitForExit(), 0);
    }

    vorna::testing::TemporaryFolder folder_;
    std::optional<PtyProcess> card_;
};

// What one emulator, under its own terminal type, sends for the keypad's arrows and editing
// keys without NumLock (an emulator's keypad in application mode sends the same whatever NumLock
// says), or for the arrow and editing keys beside the keypad: the PC's keys either way.
struct KeypadCase {
    const char* name;
    const char* term;
    std::vector<std::string> bytes; // Up, Down, Left, Right, Home, End, PgUp, PgDn
};

void PrintTo(const KeypadCase& entry, std::ostream* out) {
    *out << entry.name;
}

class KeypadOnPty : public CardOnPty, public ::testing::WithParamInterface<KeypadCase> {};

TEST_P(KeypadOnPty, TheKeysMoveAsThePcsKeypadDoesWithoutNumLock) {
    start(GetParam().term);
    const std::vector<std::string> expected = {
        recorded(ScanCode::up),     recorded(ScanCode::down),    recorded(ScanCode::left),
        recorded(ScanCode::right),  recorded(ScanCode::home),    recorded(ScanCode::end),
        recorded(ScanCode::pageUp), recorded(ScanCode::pageDown)};
    // One key to a read, as a player presses them.
    for (std::size_t key = 0; key < expected.size(); ++key) {
        card_->send(GetParam().bytes[key]);
        ASSERT_TRUE(waitUntil([&] { return keys().size() > key; })) << key;
    }
    EXPECT_EQ(keys(), expected);
    quit();
}

// Application keypad mode, which the card asks for as every program driven by the description
// does; the VT100's keypad, which those emulators follow there.
const std::vector<std::string> applicationKeypad = {"\x1bOx", "\x1bOr", "\x1bOt", "\x1bOv",
                                                    "\x1bOw", "\x1bOq", "\x1bOy", "\x1bOs"};

INSTANTIATE_TEST_SUITE_P(
    Emulators, KeypadOnPty,
    ::testing::Values(
        KeypadCase{"RxvtUnicode", "rxvt-unicode", applicationKeypad},
        KeypadCase{"St", "st-256color", applicationKeypad},
        // mlterm under its own description and under xterm's.
        KeypadCase{"Mlterm", "mlterm", applicationKeypad},
        KeypadCase{"MltermAsXterm", "xterm", applicationKeypad},
        // The arrow keys in application cursor mode, which both descriptions ask for, and the
        // editing keys as each sends them.
        KeypadCase{
            "StArrowKeys",
            "st-256color",
            {"\x1bOA", "\x1bOB", "\x1bOD", "\x1bOC", "\x1b[1~", "\x1b[4~", "\x1b[5~", "\x1b[6~"}},
        KeypadCase{
            "MltermArrowKeys",
            "mlterm",
            {"\x1bOA", "\x1bOB", "\x1bOD", "\x1bOC", "\x1bOH", "\x1bOF", "\x1b[5~", "\x1b[6~"}},
        // rxvt-unicode outside application mode, and xterm, whose keypad follows NumLock.
        KeypadCase{
            "RxvtUnicodeNumeric",
            "rxvt-unicode",
            {"\x1b[A", "\x1b[B", "\x1b[D", "\x1b[C", "\x1b[7~", "\x1b[8~", "\x1b[5~", "\x1b[6~"}},
        KeypadCase{
            "Xterm",
            "xterm-256color",
            {"\x1bOA", "\x1bOB", "\x1bOD", "\x1bOC", "\x1bOH", "\x1bOF", "\x1b[5~", "\x1b[6~"}},
        // The vt100 description names the keypad's 1 (ESC O q) ka1, its top left key.
        KeypadCase{"Vt100Description", "vt100", applicationKeypad}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardOnPty, TwoEscsThatComeTogetherAreTwoEscs) {
    start("xterm-256color");
    EXPECT_TRUE(sendAndExpect({"\x1b\x1b"}, {escape, escape})) << ::testing::PrintToString(keys());
    quit();
}

// A slow link delivers an arrow's Esc 150 ms before the rest: still the arrow, and no Esc, which
// would end the game; an Esc alone still comes once the wait is over.
TEST_F(CardOnPty, AnArrowSplitByASlowLinkStaysAnArrow) {
    start("xterm-256color");
    card_->send("\x1b");
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(sendAndExpect({"[C"}, {recorded(ScanCode::right)}))
        << ::testing::PrintToString(keys());
    card_->send("\x1b");
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(sendAndExpect({"OA"}, {recorded(ScanCode::right), recorded(ScanCode::up)}))
        << ::testing::PrintToString(keys());
    EXPECT_TRUE(
        sendAndExpect({"\x1b"}, {recorded(ScanCode::right), recorded(ScanCode::up), escape}))
        << ::testing::PrintToString(keys());
    quit();
}

// The card asks for bracketed paste, drops what is pasted, and turns it off again at the end.
TEST_F(CardOnPty, PastedTextIsDroppedAndBracketedPasteEndsWithTheCard) {
    start("xterm-256color");
    EXPECT_NE(card_->output().find("\x1b[?2004h"), std::string::npos);
    EXPECT_TRUE(sendAndExpect({"\x1b[200~this is a step", "\r\x1b[A ppp\x1b[201~", "a"},
                              {recorded(KeyEvent::character('a'))}))
        << ::testing::PrintToString(keys());
    quit();
    const std::string& output = card_->output();
    EXPECT_GT(output.rfind("\x1b[?2004l"), output.rfind("\x1b[?2004h"));
}

// A paste whose closing bracket never comes is dropped until the link has been quiet for a
// while: a key typed soon after it is dropped, one after a pause counts. Keys that keep coming
// end it at the latest five seconds after it began.
TEST_F(CardOnPty, APasteWithoutItsClosingBracketEndsOnceTheLinkIsQuiet) {
    start("xterm-256color");
    const std::string a = recorded(KeyEvent::character('a'));
    const std::string y = recorded(KeyEvent::character('y'));
    card_->send("\x1b[200~this is a step");
    card_->readFor(300ms);
    card_->send("x");
    card_->readFor(1500ms);
    ASSERT_TRUE(sendAndExpect({"a"}, {a})) << ::testing::PrintToString(keys());

    card_->send("\x1b[200~");
    const auto began = std::chrono::steady_clock::now();
    // A key every 200 ms: x's for three seconds, dropped; then y's, until the first counts.
    while (std::chrono::steady_clock::now() - began < 3s) {
        card_->send("x");
        card_->readFor(200ms);
    }
    while (keys().size() < 2 && std::chrono::steady_clock::now() - began < 10s) {
        card_->send("y");
        card_->readFor(200ms);
    }
    const std::vector<std::string> got = keys();
    ASSERT_GE(got.size(), 2U) << "the paste never ended";
    EXPECT_EQ(got[1], y) << ::testing::PrintToString(got);
    EXPECT_GE(std::chrono::steady_clock::now() - began, 5s) << "it ended too soon";
    quit();
}

// A terminal that reports a size beyond any real one is taken as the largest real one: the card
// draws on, reads keys and ends as it should.
TEST_F(CardOnPty, ASizeBeyondAnyRealTerminalIsTakenAsTheLargest) {
    start("xterm-256color");
    card_->resize(65535, 65535);
    card_->readFor(500ms);
    EXPECT_TRUE(sendAndExpect({"a"}, {recorded(KeyEvent::character('a'))}));
    quit();
}

// Without a controlling terminal (su USER -c, setsid), the card plays on its standard input and
// output, which are the terminal, though it may not open the terminal by its name.
TEST_F(CardOnPty, WithoutAControllingTerminalItPlaysOnItsStandardInputAndOutput) {
    PtyProcess::Options options;
    options.controllingTerminal = false;
    std::string card = VORNA_TERMINAL_CARD;
    if (::geteuid() == 0) {
        // Root may open any terminal by its name; another user may not. That user runs a copy
        // of the card in the test's folder, as the build tree may lie in a folder closed to them.
        options.user = 65534;
        card = (folder_.path() / "terminal_card").string();
        std::filesystem::copy_file(VORNA_TERMINAL_CARD, card);
        ::chmod(folder_.path().c_str(), 0755);
        const int status = vorna::testing::inChild([&] {
            return ::setgid(*options.user) == 0 && ::setuid(*options.user) == 0 &&
                           ::access(card.c_str(), X_OK) == 0
                       ? 0
                       : 1;
        });
        if (status != 0) {
            GTEST_SKIP() << "user " << *options.user << " cannot run " << card
                         << ": a folder above it is closed to them; a TMPDIR that every user "
                            "may enter lets the test run";
        }
    }
    start("xterm-256color", options, card);
    EXPECT_TRUE(sendAndExpect({"\x1b[A", "z"},
                              {recorded(ScanCode::up), recorded(KeyEvent::character('z'))}));
    quit();
    EXPECT_NE(card_->output().find("\x1b[?1049l"), std::string::npos) << "not given back";
}

} // namespace
} // namespace vorna::e2e
