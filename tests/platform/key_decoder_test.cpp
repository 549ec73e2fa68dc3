/*
 * Checks how raw curses input becomes the key events of a PC keyboard, either plain characters or
 * extended codes. Most keys give their event, or nothing, as soon as they are fed. Escape is
 * different: the decoder holds it until the next key shows whether the two form an Alt
 * combination, or until the caller reports that the wait has ended. The tests therefore feed whole
 * sequences to a fresh decoder and compare all the events that come out.
 */
#include "platform/key_decoder.h"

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
    // Curses numbers function keys in blocks of twelve per modifier, while the PC codes run in
    // blocks of ten. KEY_F(13) is Shift+F1 and gives 84, KEY_F(25) is Ctrl+F1 and gives 94, and
    // KEY_F(49) is Alt+F1 and gives 104. Typed characters arrive as Unicode and leave as code page
    // 437, so 0x00E9 becomes 130.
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
        // A new decoder for each case keeps a held Escape from leaking into the next one.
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

// With `escapeWaitEnds` set, the test reports the end of the wait after the last key, and the
// Escape released by that counts among `forms`.
struct EscapeCase {
    std::vector<RawKey> keys;
    bool escapeWaitEnds;
    std::vector<KeyEvent> forms;
};

TEST(KeyDecoder, EscapeSequencesForAltAndEscAlone) {
    // A key with an Alt form here replaces the held Escape by one extended code, and an upper-case
    // letter works too. Any other key lets the Escape out first and then follows as itself. A
    // second Escape releases the first and is held in its turn, so the pair needs the wait to end
    // once.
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
        {{typed(27), typed(27)}, true, {character(27), character(27)}},
        {{typed(27), keyCode(KEY_UP)}, false, {character(27), extended(72)}},
        {{typed(27), typed('-')}, false, {character(27), character('-')}},
        {{typed('x'), typed(27), typed('x')}, false, {character('x'), extended(45)}},
    };
    for (const auto& [keys, escapeWaitEnds, forms] : cases) {
        KeyDecoder decoder;
        std::vector<KeyEvent> got;
        for (const RawKey key : keys) {
            for (const KeyEvent event : decoder.feed(key)) {
                got.push_back(event);
            }
        }
        if (escapeWaitEnds) {
            // The assertion must come first, since the result of `escapeTimedOut()` is
            // dereferenced without a check of its own.
            ASSERT_TRUE(decoder.holdsEscape());
            got.push_back(*decoder.escapeTimedOut());
        }
        EXPECT_FALSE(decoder.holdsEscape());
        EXPECT_EQ(got, forms) << "case starting with code " << keys.front().code << " of length "
                              << keys.size();
    }
}

} // namespace
} // namespace vorna
