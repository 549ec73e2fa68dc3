/*
 * Turns one SDL event at a time into PC keys, or into a request to switch the full screen. A key
 * press goes through keyDown, which tries the switch, then the table, then Alt and Ctrl with other
 * keys, and gives nothing for the rest, whose characters come in a text event after the press.
 * swallowText_ joins the two: each press sets it anew, and feed drops text while it is true, so
 * events must be fed in the order in which SDL gave them.
 */
#include "platform/window/window_keys.h"

#include "platform/cp437.h"
#include "platform/key_forms.h"

#include <algorithm>
#include <optional>

namespace vorna {

namespace {

// A key by its SDL key code: its extended forms, the character it types where it has none
// (without Alt), and whether it is a keypad key, which types its digit with Num Lock on.
struct KeyForm {
    SDL_Keycode key;
    ModifiedKey extended;
    std::optional<ControlCode> typed = std::nullopt;
    bool keypad = false;
};

constexpr ModifiedKey none{};
// Tab without Shift finds no extended form here, so keyDown goes on to its typed character.
constexpr ModifiedKey shiftTab{std::nullopt, ScanCode::shiftTab, std::nullopt, std::nullopt};

constexpr KeyForm keyForms[] = {
    {SDLK_UP, keys::up},
    {SDLK_DOWN, keys::down},
    {SDLK_LEFT, keys::left},
    {SDLK_RIGHT, keys::right},
    {SDLK_HOME, keys::home},
    {SDLK_END, keys::end},
    {SDLK_PAGEUP, keys::pageUp},
    {SDLK_PAGEDOWN, keys::pageDown},
    {SDLK_INSERT, keys::insert},
    {SDLK_DELETE, keys::remove},
    {SDLK_F1, keys::functionKey(1)},
    {SDLK_F2, keys::functionKey(2)},
    {SDLK_F3, keys::functionKey(3)},
    {SDLK_F4, keys::functionKey(4)},
    {SDLK_F5, keys::functionKey(5)},
    {SDLK_F6, keys::functionKey(6)},
    {SDLK_F7, keys::functionKey(7)},
    {SDLK_F8, keys::functionKey(8)},
    {SDLK_F9, keys::functionKey(9)},
    {SDLK_F10, keys::functionKey(10)},
    {SDLK_F12, keys::f12},
    {SDLK_RETURN, none, ControlCode::enter},
    {SDLK_KP_ENTER, none, ControlCode::enter},
    {SDLK_ESCAPE, none, ControlCode::escape},
    {SDLK_BACKSPACE, none, ControlCode::backspace},
    {SDLK_TAB, shiftTab, ControlCode::tab},
    {SDLK_KP_8, keys::up, std::nullopt, true},
    {SDLK_KP_2, keys::down, std::nullopt, true},
    {SDLK_KP_4, keys::left, std::nullopt, true},
    {SDLK_KP_6, keys::right, std::nullopt, true},
    {SDLK_KP_7, keys::home, std::nullopt, true},
    {SDLK_KP_1, keys::end, std::nullopt, true},
    {SDLK_KP_9, keys::pageUp, std::nullopt, true},
    {SDLK_KP_3, keys::pageDown, std::nullopt, true},
    {SDLK_KP_0, keys::insert, std::nullopt, true},
    {SDLK_KP_PERIOD, keys::remove, std::nullopt, true},
};

// Returns nullptr for a key outside the table; the pointer otherwise stays good, as the table is
// static.
const KeyForm* formOf(SDL_Keycode key) {
    const auto found =
        std::ranges::find_if(keyForms, [key](const KeyForm& form) { return form.key == key; });
    return found == std::end(keyForms) ? nullptr : &*found;
}

bool isLetter(SDL_Keycode key) {
    return key >= SDLK_a && key <= SDLK_z;
}

bool isDigit(SDL_Keycode key) {
    return key >= SDLK_0 && key <= SDLK_9;
}

WindowInput keysOf(std::optional<KeyEvent> key) {
    return key ? WindowInput{{*key}} : WindowInput{};
}

// The characters of a text event.
WindowInput typedText(const SDL_TextInputEvent& text) {
    WindowInput input;
    // Where the decoding fails the whole event gives no keys, while a character without a PC key
    // is skipped alone.
    const auto characters = utf8Decode(text.text);
    if (!characters) {
        return input;
    }
    for (const char32_t character : *characters) {
        if (const auto key = decodeCharacter(character)) {
            input.keys.push_back(*key);
        }
    }
    return input;
}

} // namespace

WindowInput WindowKeys::feed(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        return keyDown(event.key);
    case SDL_TEXTINPUT:
        return swallowText_ ? WindowInput{} : typedText(event.text);
    default:
        return {};
    }
}

WindowInput WindowKeys::keyDown(const SDL_KeyboardEvent& key) {
    const SDL_Keycode code = key.keysym.sym;
    const Uint16 modifiers = key.keysym.mod;
    const HeldModifiers held{(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0,
                             (modifiers & KMOD_LALT) != 0};
    swallowText_ = held.ctrl || held.alt;
    const bool enter = code == SDLK_RETURN || code == SDLK_KP_ENTER;
    // Tested before the table, which would otherwise take Alt+Enter as an Enter key without a form
    // for it.
    if (code == SDLK_F11 || (held.alt && enter)) {
        swallowText_ = true;
        return {{}, true};
    }
    if (const KeyForm* form = formOf(code)) {
        // Returns before the text is swallowed: with Num Lock on, keypad 8 gives nothing here and
        // its digit comes with the text event.
        if (form->keypad && (modifiers & KMOD_NUM) != 0) {
            return {};
        }
        swallowText_ = true;
        // The extended form goes first, so Shift+Tab is not taken for a plain tab.
        if (const auto extended = form->extended.with(held)) {
            return {{*extended}};
        }
        if (form->typed && !held.alt) {
            return {{KeyEvent::control(*form->typed)}};
        }
        return {};
    }
    if (held.alt) {
        return isLetter(code) || isDigit(code)
                   ? keysOf(decodeAltCharacter(static_cast<char32_t>(code)))
                   : WindowInput{};
    }
    // The letters' key codes are consecutive, so Ctrl+A gives 1, Ctrl+C 99 - 97 + 1 = 3 and Ctrl+Z
    // 26.
    if (held.ctrl && isLetter(code)) {
        // Ctrl with a letter types its control character, Ctrl+C among them.
        return {{KeyEvent::character(static_cast<std::uint8_t>(code - SDLK_a + 1))}};
    }
    if (held.ctrl && code == SDLK_PAUSE) {
        // Ctrl+Break breaks as Ctrl+C does.
        return {{KeyEvent::control(ControlCode::ctrlC)}};
    }
    return {};
}

} // namespace vorna
