#pragma once

#include "console/devices.h"

#include <optional>

namespace vorna {

// The keys both keyboards (the terminal's and the window's) turn into the PC's forms.

// The modifier keys held with a key.
struct HeldModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The PC scan codes of a key alone, with Shift, with Ctrl and with Alt, where it has one.
struct ModifiedKey {
    std::optional<ScanCode> plain;
    std::optional<ScanCode> shift;
    std::optional<ScanCode> ctrl;
    std::optional<ScanCode> alt;

    // With more than one of them held, Alt counts first, then Ctrl; std::nullopt where the
    // key has no form with what is held.
    std::optional<KeyEvent> with(HeldModifiers held) const;
};

namespace keys {

// A key that Shift leaves as it is.
constexpr ModifiedKey editingKey(ScanCode plain, std::optional<ScanCode> ctrl = std::nullopt) {
    return {plain, plain, ctrl, std::nullopt};
}

inline constexpr ModifiedKey up = editingKey(ScanCode::up), down = editingKey(ScanCode::down),
                             right = editingKey(ScanCode::right, ScanCode::ctrlRight),
                             left = editingKey(ScanCode::left, ScanCode::ctrlLeft),
                             home = editingKey(ScanCode::home, ScanCode::ctrlHome),
                             end = editingKey(ScanCode::end, ScanCode::ctrlEnd),
                             pageUp = editingKey(ScanCode::pageUp, ScanCode::ctrlPageUp),
                             pageDown = editingKey(ScanCode::pageDown, ScanCode::ctrlPageDown),
                             insert = editingKey(ScanCode::insert),
                             remove = editingKey(ScanCode::del), f11{ScanCode::f11, {}, {}, {}},
                             f12{ScanCode::f12, {}, {}, {}};

// F1 to F10.
constexpr ModifiedKey functionKey(int number) {
    const int offset = number - 1;
    return {scanCodeAfter(ScanCode::f1, offset), scanCodeAfter(ScanCode::shiftF1, offset),
            scanCodeAfter(ScanCode::ctrlF1, offset), scanCodeAfter(ScanCode::altF1, offset)};
}

} // namespace keys

// The PC form of a typed character (Backspace as 8 whether it came as 8 or 127; characters
// beyond ASCII by their code page 437 byte); std::nullopt when it has none.
std::optional<KeyEvent> decodeCharacter(char32_t character);

// The PC form of Alt with a letter or digit; std::nullopt otherwise.
std::optional<KeyEvent> decodeAltCharacter(char32_t character);

} // namespace vorna
