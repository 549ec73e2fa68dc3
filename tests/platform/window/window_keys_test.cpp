/*
 * Feeds hand-made SDL events to WindowKeys and checks which PC keys come out. Each table row is
 * played in SDL's order, the press, its text if it has some, then the release, and the keys of
 * press and text are joined before they are compared. WindowKeys keeps state between calls, since
 * a press decides whether the text after it counts. The table therefore takes a new WindowKeys for
 * each row, while the second test keeps one through its steps to follow that state.
 */
#include "platform/window/window_keys.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorna {
namespace {

constexpr auto extended = KeyEvent::extended;
constexpr auto character = KeyEvent::character;
constexpr auto control = KeyEvent::control;

SDL_Event keyDown(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event keyUp(SDL_Keycode key) {
    // The release carries the same key code but no modifiers, even where the press in a table row
    // had some.
    SDL_Event event = keyDown(key);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    return event;
}

SDL_Event typed(const std::string& utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the array holds. The event was zeroed, so the last byte
    // stays 0 and the text is terminated even when it is cut.
    std::strncpy(event.text.text, utf8.c_str(), sizeof event.text.text - 1);
    return event;
}

// A key as the player presses it: its key event, and the text SDL sends after it (none for
// keys that type nothing).
struct Press {
    SDL_Keycode key;
    Uint16 modifiers = KMOD_NONE;
    // Empty means that no text event is fed at all, rather than one with empty text.
    const char* text = "";
};

// `what` is printed when the row fails. `keys` lists what press and text must give together, in
// order; an empty list means the game gets nothing, as with F11, which sets toggleFullScreen
// instead.
struct KeyCase {
    const char* what;
    Press press;
    std::vector<KeyEvent> keys;
    bool toggleFullScreen = false;
};

// Rows that feed text yet expect no character show the swallowing: Alt+Q arrives with "q" and must
// give altQ alone. The right Alt differs, its "@" comes through. Ctrl with a letter gives the
// letter's place in the alphabet, A being 1 and Z 26. Text goes from UTF-8 to code page 437: the
// bytes C3 A9 become the single code 130, and a character without a code gives no key.
TEST(WindowKeys, EachKeyGivesItsPcForm) {
    const KeyCase cases[] = {
        {"Up", {SDLK_UP}, {extended(ScanCode::up)}},
        {"Down", {SDLK_DOWN}, {extended(ScanCode::down)}},
        {"Left", {SDLK_LEFT}, {extended(ScanCode::left)}},
        {"Right", {SDLK_RIGHT}, {extended(ScanCode::right)}},
        {"Shift+Right", {SDLK_RIGHT, KMOD_LSHIFT}, {extended(ScanCode::right)}},
        {"Ctrl+Left", {SDLK_LEFT, KMOD_LCTRL}, {extended(ScanCode::ctrlLeft)}},
        {"Ctrl+Up has no PC form", {SDLK_UP, KMOD_RCTRL}, {}},
        {"Home", {SDLK_HOME}, {extended(ScanCode::home)}},
        {"Ctrl+End", {SDLK_END, KMOD_LCTRL}, {extended(ScanCode::ctrlEnd)}},
        {"PgUp", {SDLK_PAGEUP}, {extended(ScanCode::pageUp)}},
        {"Ctrl+PgDn", {SDLK_PAGEDOWN, KMOD_LCTRL}, {extended(ScanCode::ctrlPageDown)}},
        {"Ins", {SDLK_INSERT}, {extended(ScanCode::insert)}},
        {"Del", {SDLK_DELETE}, {extended(ScanCode::del)}},
        {"F1", {SDLK_F1}, {extended(ScanCode::f1)}},
        {"F10", {SDLK_F10}, {extended(ScanCode::f10)}},
        {"Shift+F2", {SDLK_F2, KMOD_LSHIFT}, {extended(ScanCode::shiftF2)}},
        {"Ctrl+F5", {SDLK_F5, KMOD_LCTRL}, {extended(ScanCode::ctrlF5)}},
        {"Alt+F9", {SDLK_F9, KMOD_LALT}, {extended(ScanCode::altF9)}},
        {"F12", {SDLK_F12}, {extended(ScanCode::f12)}},
        {"F11 switches the full screen", {SDLK_F11}, {}, true},
        {"Alt+Enter switches the full screen", {SDLK_RETURN, KMOD_LALT, "\r"}, {}, true},
        {"Alt+keypad Enter too", {SDLK_KP_ENTER, KMOD_LALT}, {}, true},
        {"Enter", {SDLK_RETURN}, {control(ControlCode::enter)}},
        {"keypad Enter", {SDLK_KP_ENTER}, {control(ControlCode::enter)}},
        {"Esc, at once", {SDLK_ESCAPE}, {control(ControlCode::escape)}},
        {"Backspace", {SDLK_BACKSPACE}, {control(ControlCode::backspace)}},
        {"Tab", {SDLK_TAB}, {control(ControlCode::tab)}},
        {"Shift+Tab", {SDLK_TAB, KMOD_LSHIFT}, {extended(ScanCode::shiftTab)}},
        {"a letter", {SDLK_s, KMOD_NONE, "s"}, {character('s')}},
        {"Shift with a letter", {SDLK_s, KMOD_LSHIFT, "S"}, {character('S')}},
        {"Caps Lock with a letter", {SDLK_p, KMOD_CAPS, "P"}, {character('P')}},
        {"a digit", {SDLK_7, KMOD_NONE, "7"}, {character('7')}},
        {"a space", {SDLK_SPACE, KMOD_NONE, " "}, {character(' ')}},
        {"Shift with a digit", {SDLK_4, KMOD_RSHIFT, "$"}, {character('$')}},
        {"a letter beyond ASCII", {SDLK_a, KMOD_NONE, "\xC3\xA9"}, {character(130)}},
        {"a character code page 437 lacks", {SDLK_a, KMOD_NONE, "\xE2\x82\xAC"}, {}},
        {"the right Alt types the layout's character", {SDLK_q, KMOD_RALT, "@"}, {character('@')}},
        {"Ctrl+C", {SDLK_c, KMOD_LCTRL}, {control(ControlCode::ctrlC)}},
        {"Ctrl+Shift+A", {SDLK_a, KMOD_RCTRL | KMOD_LSHIFT}, {character(1)}},
        {"Ctrl+Z", {SDLK_z, KMOD_LCTRL}, {character(26)}},
        {"Ctrl+Break", {SDLK_PAUSE, KMOD_LCTRL}, {control(ControlCode::ctrlC)}},
        {"Ctrl with a digit types nothing", {SDLK_1, KMOD_LCTRL, "1"}, {}},
        {"Alt+Q", {SDLK_q, KMOD_LALT, "q"}, {extended(ScanCode::altQ)}},
        {"Alt+Shift+M", {SDLK_m, KMOD_LALT | KMOD_LSHIFT, "M"}, {extended(ScanCode::altM)}},
        {"Alt+1", {SDLK_1, KMOD_LALT, "1"}, {extended(ScanCode::alt1)}},
        {"Alt+0", {SDLK_0, KMOD_LALT, "0"}, {extended(ScanCode::alt0)}},
        {"Alt with a comma has no PC form", {SDLK_COMMA, KMOD_LALT, ","}, {}},
        {"Alt+Esc has no PC form", {SDLK_ESCAPE, KMOD_LALT}, {}},
        {"keypad 8 without Num Lock", {SDLK_KP_8}, {extended(ScanCode::up)}},
        {"keypad 2 without Num Lock", {SDLK_KP_2}, {extended(ScanCode::down)}},
        {"keypad 4 without Num Lock", {SDLK_KP_4}, {extended(ScanCode::left)}},
        {"keypad 6 without Num Lock", {SDLK_KP_6}, {extended(ScanCode::right)}},
        {"keypad 7 without Num Lock", {SDLK_KP_7}, {extended(ScanCode::home)}},
        {"keypad 1 without Num Lock", {SDLK_KP_1}, {extended(ScanCode::end)}},
        {"keypad 9 without Num Lock", {SDLK_KP_9}, {extended(ScanCode::pageUp)}},
        {"keypad 3 without Num Lock", {SDLK_KP_3}, {extended(ScanCode::pageDown)}},
        {"keypad 0 without Num Lock", {SDLK_KP_0}, {extended(ScanCode::insert)}},
        {"keypad . without Num Lock", {SDLK_KP_PERIOD}, {extended(ScanCode::del)}},
        {"keypad 5 without Num Lock", {SDLK_KP_5}, {}},
        {"keypad 8 with Num Lock", {SDLK_KP_8, KMOD_NUM, "8"}, {character('8')}},
        {"keypad . with Num Lock", {SDLK_KP_PERIOD, KMOD_NUM, "."}, {character('.')}},
        {"keypad + either way", {SDLK_KP_PLUS, KMOD_NONE, "+"}, {character('+')}},
        {"a modifier alone", {SDLK_LSHIFT, KMOD_LSHIFT}, {}},
    };
    for (const auto& [what, press, keys, toggleFullScreen] : cases) {
        // A new object for each row, so that a row whose text is swallowed cannot affect the next.
        WindowKeys window;
        WindowInput down = window.feed(keyDown(press.key, press.modifiers));
        // The switch has to come with the press. The text after it must not ask again, or
        // Alt+Enter, which brings "\r" here, would switch twice.
        EXPECT_EQ(down.toggleFullScreen, toggleFullScreen) << what;
        if (*press.text != '\0') {
            const WindowInput text = window.feed(typed(press.text));
            EXPECT_FALSE(text.toggleFullScreen) << what;
            down.keys.insert(down.keys.end(), text.keys.begin(), text.keys.end());
        }
        EXPECT_EQ(window.feed(keyUp(press.key)).keys, std::vector<KeyEvent>{}) << what;
        EXPECT_EQ(down.keys, keys) << what;
    }
}

TEST(WindowKeys, TextFromAnInputMethodGivesEveryCharacterAndSwallowingEndsAtTheNextKey) {
    WindowKeys window;
    // Four bytes make three keys: A and z take one each, C3 A4 together give code 132.
    EXPECT_EQ(window.feed(typed("A\xC3\xA4z")).keys,
              (std::vector<KeyEvent>{character('A'), character(132), character('z')}));
    // Text not in UTF-8 gives nothing.
    EXPECT_EQ(window.feed(typed("\xFF\xFE")).keys, std::vector<KeyEvent>{});
    // Alt+X swallows its text; the plain key after it types again.
    EXPECT_EQ(window.feed(keyDown(SDLK_x, KMOD_LALT)).keys,
              std::vector<KeyEvent>{extended(ScanCode::altX)});
    EXPECT_EQ(window.feed(typed("x")).keys, std::vector<KeyEvent>{});
    // The press alone gives no key, as its character comes with the text, but it ends the
    // swallowing that Alt+X began. No release is fed in between, so the press itself must end it.
    EXPECT_EQ(window.feed(keyDown(SDLK_x)).keys, std::vector<KeyEvent>{});
    EXPECT_EQ(window.feed(typed("x")).keys, std::vector<KeyEvent>{character('x')});
    // Held down, a key repeats.
    SDL_Event repeat = keyDown(SDLK_LEFT);
    // A repeated press is not filtered out: it gives the same key as the first one would.
    repeat.key.repeat = 1;
    EXPECT_EQ(window.feed(repeat).keys, std::vector<KeyEvent>{extended(ScanCode::left)});
}

} // namespace
} // namespace vorna
