#include "platform/terminal/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace vorna {
namespace {

KeyEvent extended(std::uint8_t code) {
    return {KeyEvent::Kind::extended, code};
}

KeyEvent character(std::uint8_t code) {
    return {KeyEvent::Kind::character, code};
}

RawKey keyCode(int code) {
    return {RawKey::Kind::keyCode, code};
}

RawKey typed(int code) {
    return {RawKey::Kind::character, code};
}

struct KeyCase {
    RawKey key;
    std::optional<KeyEvent> form;
};

TEST(KeyDecoder, CursesKeysBecomePcForms) {
    const KeyCase cases[] = {
        {keyCode(KEY_UP), extended(72)},
        {keyCode(KEY_DOWN), extended(80)},
        {keyCode(KEY_LEFT), extended(75)},
        {keyCode(KEY_RIGHT), extended(77)},
        {keyCode(KEY_HOME), extended(71)},
        {keyCode(KEY_END), extended(79)},
        {keyCode(KEY_PPAGE), extended(73)},
        {keyCode(KEY_NPAGE), extended(81)},
        {keyCode(KEY_IC), extended(82)},
        {keyCode(KEY_DC), extended(83)},
        {keyCode(KEY_BTAB), extended(15)},
        {keyCode(KEY_F(1)), extended(59)},
        {keyCode(KEY_F(10)), extended(68)},
        {keyCode(KEY_F(11)), extended(133)},
        {keyCode(KEY_F(12)), extended(134)},
        {keyCode(KEY_F(13)), extended(84)},
        {keyCode(KEY_F(22)), extended(93)},
        {keyCode(KEY_F(25)), extended(94)},
        {keyCode(KEY_F(34)), extended(103)},
        {keyCode(KEY_F(49)), extended(104)},
        {keyCode(KEY_F(58)), extended(113)},
        {keyCode(KEY_BACKSPACE), character(8)},
        {keyCode(KEY_ENTER), character(13)},
        // Shift+F11 and the mouse have no PC form.
        {keyCode(KEY_F(23)), std::nullopt},
        {keyCode(KEY_MOUSE), std::nullopt},
        {typed(13), character(13)},
        {typed(9), character(9)},
        {typed(3), character(3)},
        {typed(8), character(8)},
        {typed(127), character(8)},
        {typed('a'), character('a')},
        {typed(0x00E9), character(130)},
        {typed(0x2591), character(176)},
        {typed(0x4E2D), std::nullopt},
        {typed(0), std::nullopt},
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
    KeyDecoder decoder({{560, 115}, {571, 132}});
    EXPECT_EQ(decoder.feed(keyCode(560)), std::vector{extended(115)});
    EXPECT_EQ(decoder.feed(keyCode(571)), std::vector{extended(132)});
    EXPECT_TRUE(KeyDecoder().feed(keyCode(560)).empty());
}

struct EscapeCase {
    std::vector<RawKey> keys;
    bool escapeWaitEnds;
    std::vector<KeyEvent> forms;
};

TEST(KeyDecoder, EscapeSequencesForAltAndEscAlone) {
    const EscapeCase cases[] = {
        {{typed(27), typed('x')}, false, {extended(45)}},
        {{typed(27), typed('Q')}, false, {extended(16)}},
        {{typed(27), typed('p')}, false, {extended(25)}},
        {{typed(27), typed('a')}, false, {extended(30)}},
        {{typed(27), typed('l')}, false, {extended(38)}},
        {{typed(27), typed('m')}, false, {extended(50)}},
        {{typed(27), typed('1')}, false, {extended(120)}},
        {{typed(27), typed('0')}, false, {extended(129)}},
        {{typed(27)}, true, {character(27)}},
        {{typed('x'), typed(27), typed('x')}, false, {character('x'), extended(45)}},
        // Alt with keys that have no PC form gives nothing: no stray Esc reaches the game.
        {{typed(27), typed(27)}, false, {}},
        {{typed(27), keyCode(KEY_UP)}, false, {}},
        {{typed(27), typed('-')}, false, {}},
        {{typed(27), typed(13)}, false, {}},
        {{typed(27), typed(8)}, false, {}},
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
        {"[A", extended(72)},     {"OB", extended(80)},     {"[1;2C", extended(77)},
        {"[1;5D", extended(115)}, {"[1;5C", extended(116)}, {"[1;5H", extended(119)},
        {"[1;5F", extended(117)}, {"[5;5~", extended(132)}, {"[6;5~", extended(118)},
        {"[1~", extended(71)},    {"[4~", extended(79)},    {"[2~", extended(82)},
        {"[3~", extended(83)},    {"OP", extended(59)},     {"[1;2P", extended(84)},
        {"[15~", extended(63)},   {"[15;5~", extended(98)}, {"[21;3~", extended(113)},
        {"[1;7P", extended(104)}, {"[23~", extended(133)},  {"[24~", extended(134)},
        {"[Z", extended(15)},     {"Op", character('0')},   {"Oy", character('9')},
        {"OM", character(13)},    {"Ok", character('+')},   {"[1;3A", std::nullopt},
        {"[2;5~", std::nullopt},  {"[23;2~", std::nullopt}, {"[200~", std::nullopt},
        {"[1;0A", std::nullopt},  {"[x", std::nullopt},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        std::vector<KeyEvent> got = decoder.feed(typed(27));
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
    EXPECT_TRUE(decoder.feed(typed(27)).empty());
    EXPECT_TRUE(decoder.feed(typed('[')).empty());
    EXPECT_TRUE(decoder.feed(typed('1')).empty());
    EXPECT_EQ(decoder.feed(keyCode(KEY_UP)), std::vector{extended(72)});

    EXPECT_TRUE(decoder.feed(typed(27)).empty());
    EXPECT_TRUE(decoder.feed(typed('[')).empty());
    ASSERT_TRUE(decoder.holdsEscape());
    EXPECT_EQ(decoder.escapeTimedOut(), std::nullopt);
    EXPECT_FALSE(decoder.holdsEscape());
    EXPECT_EQ(decoder.feed(typed('s')), std::vector{character('s')});
}

} // namespace
} // namespace vorna
