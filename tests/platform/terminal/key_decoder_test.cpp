#include "platform/terminal/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace vorna {
namespace {

constexpr auto extended = KeyEvent::extended;
constexpr auto character = KeyEvent::character;
constexpr auto control = KeyEvent::control;

RawKey keyCode(int code) {
    return {RawKey::Kind::keyCode, code};
}

RawKey typed(int code) {
    return {RawKey::Kind::character, code};
}

RawKey typed(ControlCode code) {
    return typed(byteOf(code));
}

struct KeyCase {
    RawKey key;
    std::optional<KeyEvent> form;
};

TEST(KeyDecoder, CursesKeysBecomePcForms) {
    const KeyCase cases[] = {
        {keyCode(KEY_UP), extended(ScanCode::up)},
        {keyCode(KEY_DOWN), extended(ScanCode::down)},
        {keyCode(KEY_LEFT), extended(ScanCode::left)},
        {keyCode(KEY_RIGHT), extended(ScanCode::right)},
        {keyCode(KEY_HOME), extended(ScanCode::home)},
        {keyCode(KEY_END), extended(ScanCode::end)},
        {keyCode(KEY_PPAGE), extended(ScanCode::pageUp)},
        {keyCode(KEY_NPAGE), extended(ScanCode::pageDown)},
        {keyCode(KEY_IC), extended(ScanCode::insert)},
        {keyCode(KEY_DC), extended(ScanCode::del)},
        {keyCode(KEY_BTAB), extended(ScanCode::shiftTab)},
        {keyCode(KEY_F(1)), extended(ScanCode::f1)},
        {keyCode(KEY_F(10)), extended(ScanCode::f10)},
        {keyCode(KEY_F(11)), extended(ScanCode::f11)},
        {keyCode(KEY_F(12)), extended(ScanCode::f12)},
        {keyCode(KEY_F(13)), extended(ScanCode::shiftF1)},
        {keyCode(KEY_F(22)), extended(ScanCode::shiftF10)},
        {keyCode(KEY_F(25)), extended(ScanCode::ctrlF1)},
        {keyCode(KEY_F(34)), extended(ScanCode::ctrlF10)},
        {keyCode(KEY_F(49)), extended(ScanCode::altF1)},
        {keyCode(KEY_F(58)), extended(ScanCode::altF10)},
        {keyCode(KEY_BACKSPACE), control(ControlCode::backspace)},
        {keyCode(KEY_ENTER), control(ControlCode::enter)},
        // Shift+F11 and the mouse have no PC form.
        {keyCode(KEY_F(23)), std::nullopt},
        {keyCode(KEY_MOUSE), std::nullopt},
        {typed(ControlCode::enter), control(ControlCode::enter)},
        {typed(ControlCode::tab), control(ControlCode::tab)},
        {typed(ControlCode::ctrlC), control(ControlCode::ctrlC)},
        {typed(ControlCode::backspace), control(ControlCode::backspace)},
        // DEL, as terminals send the Backspace key.
        {typed(127), control(ControlCode::backspace)},
        {typed('a'), character('a')},
        {typed(0x00E9), character(130)},
        {typed(0x2591), character(176)},
        {typed(0x4E2D), std::nullopt},
        {typed(ControlCode::extendedKeyPrefix), std::nullopt},
    };
    for (const auto& [key, form] : cases) {
        KeyDecoder decoder;
        const auto events = decoder.feed(key);
        const std::vector<KeyEvent> expected =
            form ? std::vector<KeyEvent>{*form} : std::vector<KeyEvent>{};
        EXPECT_EQ(events, expected)
            << "kind " << static_cast<int>(key.kind) << " code " << key.code;
    }
}

TEST(KeyDecoder, KeysNamedOnlyInTerminfoUseTheirRunTimeCodes) {
    // Ctrl+Left and Ctrl+PgUp as curses numbered them on some terminal.
    KeyDecoder decoder({{560, ScanCode::ctrlLeft}, {571, ScanCode::ctrlPageUp}});
    EXPECT_EQ(decoder.feed(keyCode(560)), std::vector{extended(ScanCode::ctrlLeft)});
    EXPECT_EQ(decoder.feed(keyCode(571)), std::vector{extended(ScanCode::ctrlPageUp)});
    EXPECT_TRUE(KeyDecoder().feed(keyCode(560)).empty());
}

struct EscapeCase {
    std::vector<RawKey> keys;
    bool escapeWaitEnds;
    std::vector<KeyEvent> forms;
};

TEST(KeyDecoder, EscapeSequencesForAltAndEscAlone) {
    const EscapeCase cases[] = {
        {{typed(ControlCode::escape), typed('x')}, false, {extended(ScanCode::altX)}},
        {{typed(ControlCode::escape), typed('Q')}, false, {extended(ScanCode::altQ)}},
        {{typed(ControlCode::escape), typed('p')}, false, {extended(ScanCode::altP)}},
        {{typed(ControlCode::escape), typed('a')}, false, {extended(ScanCode::altA)}},
        {{typed(ControlCode::escape), typed('l')}, false, {extended(ScanCode::altL)}},
        {{typed(ControlCode::escape), typed('m')}, false, {extended(ScanCode::altM)}},
        {{typed(ControlCode::escape), typed('1')}, false, {extended(ScanCode::alt1)}},
        {{typed(ControlCode::escape), typed('0')}, false, {extended(ScanCode::alt0)}},
        {{typed(ControlCode::escape)}, true, {control(ControlCode::escape)}},
        {{typed('x'), typed(ControlCode::escape), typed('x')},
         false,
         {character('x'), extended(ScanCode::altX)}},
        // Alt with keys that have no PC form gives nothing: no stray Esc reaches the game.
        {{typed(ControlCode::escape), typed(ControlCode::escape)}, false, {}},
        {{typed(ControlCode::escape), keyCode(KEY_UP)}, false, {}},
        {{typed(ControlCode::escape), typed('-')}, false, {}},
        {{typed(ControlCode::escape), typed(ControlCode::enter)}, false, {}},
        {{typed(ControlCode::escape), typed(ControlCode::backspace)}, false, {}},
    };
    for (const auto& [keys, escapeWaitEnds, forms] : cases) {
        SCOPED_TRACE(keys.size() > 1 ? keys[1].code : keys[0].code);
        KeyDecoder decoder;
        std::vector<KeyEvent> got;
        for (const RawKey key : keys) {
            for (const KeyEvent event : decoder.feed(key)) {
                got.push_back(event);
            }
        }
        if (escapeWaitEnds) {
            ASSERT_TRUE(decoder.holdsEscape());
            if (const auto held = decoder.escapeTimedOut()) {
                got.push_back(*held);
            }
        }
        EXPECT_FALSE(decoder.holdsEscape());
        EXPECT_EQ(got, forms) << "case starting with code " << keys.front().code << " of length "
                              << keys.size();
    }
}

// Sequences curses passes on unparsed, when the terminal's description lacks them (tmux and
// screen descriptions under an xterm, the keypad in application mode).
TEST(KeyDecoder, EscapeSequencesCursesDoesNotKnow) {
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
        {"Op", character('0')},
        {"Oy", character('9')},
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
        std::vector<KeyEvent> got = decoder.feed(typed(ControlCode::escape));
        for (const char byte : c.bytes) {
            for (const KeyEvent event : decoder.feed(typed(static_cast<unsigned char>(byte)))) {
                got.push_back(event);
            }
        }
        EXPECT_FALSE(decoder.holdsEscape()) << c.bytes;
        const std::vector<KeyEvent> expected =
            c.form ? std::vector<KeyEvent>{*c.form} : std::vector<KeyEvent>{};
        EXPECT_EQ(got, expected) << c.bytes;
    }
}

TEST(KeyDecoder, AnUnfinishedSequenceIsDroppedAndTheNextKeyTaken) {
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.feed(typed(ControlCode::escape)).empty());
    EXPECT_TRUE(decoder.feed(typed('[')).empty());
    EXPECT_TRUE(decoder.feed(typed('1')).empty());
    EXPECT_EQ(decoder.feed(keyCode(KEY_UP)), std::vector{extended(ScanCode::up)});

    EXPECT_TRUE(decoder.feed(typed(ControlCode::escape)).empty());
    EXPECT_TRUE(decoder.feed(typed('[')).empty());
    ASSERT_TRUE(decoder.holdsEscape());
    EXPECT_EQ(decoder.escapeTimedOut(), std::nullopt);
    EXPECT_FALSE(decoder.holdsEscape());
    EXPECT_EQ(decoder.feed(typed('s')), std::vector{character('s')});
}

} // namespace
} // namespace vorna
