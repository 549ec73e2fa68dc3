#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorna {
namespace {

constexpr auto extended = KeyEvent::extended;
constexpr auto character = KeyEvent::character;
constexpr auto control = KeyEvent::control;

using Forms = std::vector<KeyEvent>;

// Key strings of a terminal of the Linux console's kind, by terminfo name.
std::vector<KeyString> consoleKeys() {
    const std::map<std::string, std::string> capabilities = {
        {"kcuu1", "\x1b[A"},    {"kcub1", "\x1b[D"},   {"kf1", "\x1b[[A"}, {"kf5", "\x1b[[E"},
        {"kf13", "\x1b[25~"},   {"kcbt", "\x1b\t"},    {"kbs", "\x7f"},    {"kent", "\x1bOM"},
        {"kLFT5", "\x1b[1;5D"}, {"kf49", "\x1b[1;3P"},
    };
    return terminalKeyStrings([&](const char* name) {
        const auto found = capabilities.find(name);
        // An empty string stands for a key that the description lacks.
        return found == capabilities.end() ? std::string() : found->second;
    });
}

// Feeds each read in turn, the escape wait running out after the last where `timesOut`.
Forms decode(KeyDecoder& decoder, const std::vector<std::string>& reads, bool timesOut = false) {
    Forms forms;
    for (const std::string& read : reads) {
        for (const KeyEvent form : decoder.feed(read)) {
            forms.push_back(form);
        }
    }
    // The wait can run out just once, after all the reads, so a case that needs a key after it
    // calls decode again.
    if (timesOut) {
        for (const KeyEvent form : decoder.escapeTimedOut()) {
            forms.push_back(form);
        }
    }
    return forms;
}

struct BytesCase {
    std::string bytes;
    Forms forms;
};

TEST(KeyDecoder, TheTerminalsOwnKeyStringsComeFirst) {
    const BytesCase cases[] = {
        {"\x1b[A", {extended(ScanCode::up)}},
        {"\x1b[[A", {extended(ScanCode::f1)}},
        {"\x1b[[E", {extended(ScanCode::f5)}},
        {"\x1b[25~", {extended(ScanCode::shiftF1)}},
        {"\x1b[1;3P", {extended(ScanCode::altF1)}},
        {"\x1b\t", {extended(ScanCode::shiftTab)}},
        {"\x1bOM", {control(ControlCode::enter)}},
        {"\x1b[1;5D", {extended(ScanCode::ctrlLeft)}},
        {"\x7f", {control(ControlCode::backspace)}},
        // What the description lacks is read as an xterm sends it.
        {"\x1b[B", {extended(ScanCode::down)}},
        {"\x1bOP", {extended(ScanCode::f1)}},
    };
    for (const BytesCase& entry : cases) {
        // A new decoder for each case, so that bytes left over from one cannot change the next.
        KeyDecoder decoder(consoleKeys());
        EXPECT_EQ(decode(decoder, {entry.bytes}), entry.forms) << entry.bytes;
        // The key is known to be complete with its last byte, so no escape wait has to run out
        // first.
        EXPECT_FALSE(decoder.holdsEscape()) << entry.bytes;
    }
}

TEST(KeyDecoder, CharactersBecomePcForms) {
    // Characters come out as code page 437 bytes: é is 130 and the light shade 176. The Chinese
    // character has no place there and gives nothing.
    const BytesCase cases[] = {
        {"\r", {control(ControlCode::enter)}},
        {"\t", {control(ControlCode::tab)}},
        {"\x03", {control(ControlCode::ctrlC)}},
        {"\x08", {control(ControlCode::backspace)}},
        // DEL, as terminals send the Backspace key.
        {"\x7f", {control(ControlCode::backspace)}},
        {"a", {character('a')}},
        {"\xc3\xa9", {character(130)}},
        {"\xe2\x96\x91", {character(176)}},
        {"\xe4\xb8\xad", {}},
        {std::string(1, '\0'), {}},
        // A byte that begins no UTF-8 character is dropped, the next read as it stands.
        {"\xa9z", {character('z')}},
    };
    for (const BytesCase& entry : cases) {
        KeyDecoder decoder;
        EXPECT_EQ(decode(decoder, {entry.bytes}), entry.forms) << entry.bytes;
    }
    // Without UTF-8 each byte is a character, read as Latin-1.
    KeyDecoder latin1({}, false);
    // The same é, a single byte in Latin-1, ends up as the same PC byte 130.
    EXPECT_EQ(decode(latin1, {"\xe9"}), Forms{character(130)});
}

TEST(KeyDecoder, EverythingOneReadBringsComesOutInOrder) {
    KeyDecoder decoder;
    // Five keys in one read, with no gap to part them: where one sequence ends has to be seen from
    // its own bytes.
    EXPECT_EQ(decode(decoder, {"\x1bOA\x1bOBx\x1b[1;5C\r"}),
              (Forms{extended(ScanCode::up), extended(ScanCode::down), character('x'),
                     extended(ScanCode::ctrlRight), control(ControlCode::enter)}));
}

TEST(KeyDecoder, AKeySplitOverReadsWaitsForItsRest) {
    struct SplitCase {
        std::vector<std::string> reads;
        Forms forms;
    };
    // The cuts fall inside an escape sequence, inside one of the description's own strings and
    // inside UTF-8 characters. No part may come out as a key before the rest is there.
    const SplitCase cases[] = {
        {{"\x1b", "[A"}, {extended(ScanCode::up)}},
        {{"\x1b[1;", "5D"}, {extended(ScanCode::ctrlLeft)}},
        {{"\x1b[[", "A"}, {extended(ScanCode::f1)}},
        {{"\xc3", "\xa9"}, {character(130)}},
        {{"\xe2\x96", "\x91", "a"}, {character(176), character('a')}},
    };
    for (const SplitCase& entry : cases) {
        KeyDecoder decoder(consoleKeys());
        EXPECT_EQ(decode(decoder, entry.reads), entry.forms) << entry.reads.front();
    }
    KeyDecoder decoder(consoleKeys());
    // The start of the console's F1 string gives nothing yet, but counts as held, so that the
    // escape wait can still end it.
    EXPECT_TRUE(decoder.feed("\x1b[[").empty());
    EXPECT_TRUE(decoder.holdsEscape());
}

TEST(KeyDecoder, EscapeSequencesForAltAndEscAlone) {
    struct EscapeCase {
        std::string bytes;
        bool escapeWaitEnds;
        Forms forms;
    };
    const EscapeCase cases[] = {
        {"\x1bx", false, {extended(ScanCode::altX)}},
        {"\x1bQ", false, {extended(ScanCode::altQ)}},
        {"\x1bp", false, {extended(ScanCode::altP)}},
        {"\x1b"
         "a",
         false,
         {extended(ScanCode::altA)}},
        {"\x1bl", false, {extended(ScanCode::altL)}},
        {"\x1bm", false, {extended(ScanCode::altM)}},
        {"\x1b"
         "1",
         false,
         {extended(ScanCode::alt1)}},
        {"\x1b"
         "0",
         false,
         {extended(ScanCode::alt0)}},
        {"\x1b", true, {control(ControlCode::escape)}},
        {"x\x1bx", false, {character('x'), extended(ScanCode::altX)}},
        // Two Escs that come together are two Escs, as three are three.
        {"\x1b\x1b", true, {control(ControlCode::escape), control(ControlCode::escape)}},
        {"\x1b\x1b\x1b",
         true,
         {control(ControlCode::escape), control(ControlCode::escape),
          control(ControlCode::escape)}},
        {"\x1b\x1bx", false, {control(ControlCode::escape), extended(ScanCode::altX)}},
        // Alt with keys that have no PC form gives nothing: no stray Esc reaches the game.
        {"\x1b\x1bOA", false, {}},
        {"\x1b\x1b[A", false, {}},
        {"\x1b\x1b[1;5D", false, {}},
        {"\x1b-", false, {}},
        {"\x1b\r", false, {}},
        {"\x1b\x7f", false, {}},
        {"\x1b\xc3\xa9", false, {}},
    };
    for (const EscapeCase& entry : cases) {
        KeyDecoder decoder;
        Forms forms = decode(decoder, {entry.bytes});
        if (entry.escapeWaitEnds) {
            ASSERT_TRUE(decoder.holdsEscape()) << entry.bytes;
            for (const KeyEvent form : decoder.escapeTimedOut()) {
                forms.push_back(form);
            }
        }
        EXPECT_FALSE(decoder.holdsEscape()) << entry.bytes;
        EXPECT_EQ(forms, entry.forms) << entry.bytes;
    }
}

// Sequences of the xterm kind, whatever the description says.
TEST(KeyDecoder, EscapeSequencesOfTheXtermKind) {
    struct Case {
        std::string_view bytes;
        std::optional<KeyEvent> form;
    };
    const Case cases[] = {
        {"[A", extended(ScanCode::up)},
        {"OB", extended(ScanCode::down)},
        {"[1;2C", extended(ScanCode::right)},
        {"[1;5D", extended(ScanCode::ctrlLeft)},
        {"[1;5C", extended(ScanCode::ctrlRight)},
        {"[1;5H", extended(ScanCode::ctrlHome)},
        {"[1;5F", extended(ScanCode::ctrlEnd)},
        {"[5;5~", extended(ScanCode::ctrlPageUp)},
        {"[6;5~", extended(ScanCode::ctrlPageDown)},
        {"[1~", extended(ScanCode::home)},
        {"[4~", extended(ScanCode::end)},
        {"[2~", extended(ScanCode::insert)},
        {"[3~", extended(ScanCode::del)},
        {"OP", extended(ScanCode::f1)},
        {"[1;2P", extended(ScanCode::shiftF1)},
        {"[15~", extended(ScanCode::f5)},
        {"[15;5~", extended(ScanCode::ctrlF5)},
        {"[21;3~", extended(ScanCode::altF10)},
        {"[1;7P", extended(ScanCode::altF1)},
        {"[23~", extended(ScanCode::f11)},
        {"[24~", extended(ScanCode::f12)},
        {"[Z", extended(ScanCode::shiftTab)},
        {"OM", control(ControlCode::enter)},
        {"Ok", character('+')},
        {"[1;3A", std::nullopt},
        {"[2;5~", std::nullopt},
        {"[23;2~", std::nullopt},
        {"[200~", std::nullopt},
        {"[1;0A", std::nullopt},
        {"[x", std::nullopt},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        const Forms forms = decode(decoder, {"\x1b" + std::string(c.bytes)});
        EXPECT_FALSE(decoder.holdsEscape()) << c.bytes;
        EXPECT_EQ(forms, c.form ? Forms{*c.form} : Forms{}) << c.bytes;
    }
}

// The keypad in application mode sends "ESC O" and a letter for each key whatever NumLock says
// (rxvt-unicode, st, mlterm): its keys move as the PC's keypad without NumLock, or type what
// they carry where the game reads a number; by their place on the keypad, even where the
// description names them otherwise (vt100's ka1 is "ESC O q", the keypad's 1).
TEST(KeyDecoder, TheKeypadMovesOrTypesItsDigitsAsTheGameAsks) {
    struct KeypadCase {
        char final;
        std::optional<KeyEvent> moving;
        KeyEvent typing;
    };
    const KeypadCase cases[] = {
        {'x', extended(ScanCode::up), character('8')},
        {'r', extended(ScanCode::down), character('2')},
        {'t', extended(ScanCode::left), character('4')},
        {'v', extended(ScanCode::right), character('6')},
        {'w', extended(ScanCode::home), character('7')},
        {'q', extended(ScanCode::end), character('1')},
        {'y', extended(ScanCode::pageUp), character('9')},
        {'s', extended(ScanCode::pageDown), character('3')},
        {'p', extended(ScanCode::insert), character('0')},
        {'n', extended(ScanCode::del), character('.')},
        {'u', std::nullopt, character('5')},
        {'M', control(ControlCode::enter), control(ControlCode::enter)},
        {'m', character('-'), character('-')},
    };
    const std::map<std::string, std::string> vt100 = {{"ka1", "\x1bOq"}, {"kf5", "\x1bOt"}};
    const auto vt100Keys = terminalKeyStrings([&](const char* name) {
        const auto found = vt100.find(name);
        return found == vt100.end() ? std::string() : found->second;
    });
    for (const KeypadCase& entry : cases) {
        const std::string bytes = std::string("\x1bO") + entry.final;
        const Forms moving = entry.moving ? Forms{*entry.moving} : Forms{};
        for (KeyDecoder decoder : {KeyDecoder(), KeyDecoder(vt100Keys)}) {
            EXPECT_EQ(decode(decoder, {bytes}), moving) << bytes;
            decoder.setKeypad(Keypad::asNumLockOn);
            EXPECT_EQ(decode(decoder, {bytes}), Forms{entry.typing}) << bytes;
        }
    }
}

// Text pasted between the brackets of a bracketed paste is dropped, however the reads split it;
// what is typed after it counts.
TEST(KeyDecoder, PastedTextIsDropped) {
    const std::vector<std::vector<std::string>> pastes = {
        {"\x1b[200~this is a step\x1b[201~"},
        {"\x1b[200~st", "p\r\x1b[A", "\x1b\x1b", "t\x1b[20", "1~"},
        {"\x1b[20", "0~sss\x1b", "[201~"},
        {"\x1b[200~\x1b[201", "~"},
    };
    for (const auto& reads : pastes) {
        KeyDecoder decoder;
        std::vector<std::string> withKey = reads;
        withKey.push_back("p");
        EXPECT_EQ(decode(decoder, withKey), Forms{character('p')}) << reads.front();
        EXPECT_FALSE(decoder.holdsEscape());
    }
    // A paste not yet ended keeps dropping, even past an escape wait.
    KeyDecoder decoder;
    EXPECT_EQ(decode(decoder, {"\x1b[200~tt", "\x1b"}, true), Forms{});
    EXPECT_EQ(decode(decoder, {"[201~s"}), Forms{character('s')});
}

// A paste whose closing bracket never comes ends where the keyboard ends it: what it holds of
// a closing bracket begun goes with it, and what follows is keys again; a late closing bracket
// is no key.
TEST(KeyDecoder, APasteEndedWithoutItsClosingBracketLetsTheKeysThrough) {
    const std::vector<std::vector<std::string>> pastes = {
        {"\x1b[200~this is a step"},
        {"\x1b[200~step", "\x1b[20"},
        {"\x1b[200~", "\x1b"},
    };
    for (const auto& reads : pastes) {
        KeyDecoder decoder;
        EXPECT_EQ(decode(decoder, reads, true), Forms{}) << reads.back();
        EXPECT_TRUE(decoder.holdsPaste());
        decoder.endPaste();
        EXPECT_FALSE(decoder.holdsPaste());
        EXPECT_EQ(decode(decoder, {"1~p"}), (Forms{character('1'), character('~'), character('p')}))
            << reads.back();
        EXPECT_EQ(decode(decoder, {"\x1b[201~s"}), Forms{character('s')}) << reads.back();
    }
    // Ending no paste changes nothing: a sequence begun stays begun.
    KeyDecoder decoder;
    decoder.endPaste();
    EXPECT_EQ(decode(decoder, {"\x1b[", "A"}), Forms{extended(ScanCode::up)});
}

TEST(KeyDecoder, MouseReportsAreNoKeys) {
    // After \x1b[M come three raw bytes, which may look like letters or lie above 0x7f, so they
    // have to be counted. The other kinds hold decimal numbers and end with M or m.
    const std::vector<std::vector<std::string>> reports = {
        {"\x1b[Mspt"},     {"\x1b[M !!"},     {"\x1b[M\xe0\xff\xff"},   {"\x1b[M", "s", "pt"},
        {"\x1b[<0;12;5M"}, {"\x1b[<0;12;5m"}, {"\x1b[<64;1", "20;40M"}, {"\x1b[32;12;5M"},
    };
    for (const auto& reads : reports) {
        KeyDecoder decoder;
        std::vector<std::string> withKey = reads;
        // The s must be the one key to come out: a second one would mean that the report leaked,
        // none that it took too much.
        withKey.push_back("s");
        EXPECT_EQ(decode(decoder, withKey), Forms{character('s')}) << reads.front();
    }
}

TEST(KeyDecoder, AnUnfinishedSequenceIsDroppedAndTheNextKeyTaken) {
    // One decoder serves all the steps, so anything left from a dropped sequence would show in the
    // next.
    KeyDecoder decoder;
    // A new Esc, or below a control byte, cannot belong to the open sequence, so it ends that one
    // and counts for itself.
    EXPECT_EQ(decode(decoder, {"\x1b[1", "\x1b[A"}), Forms{extended(ScanCode::up)});
    EXPECT_EQ(decode(decoder, {"\x1b[1", "\x03"}), Forms{control(ControlCode::ctrlC)});
    // Unlike an Esc alone, a begun sequence gives no Escape key when the wait ends.
    EXPECT_EQ(decode(decoder, {"\x1b["}, true), Forms{});
    EXPECT_FALSE(decoder.holdsEscape());
    EXPECT_EQ(decode(decoder, {"s"}), Forms{character('s')});
}

} // namespace
} // namespace vorna
