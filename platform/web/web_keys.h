#pragma once

#include "console/devices.h"
#include "platform/key_forms.h"

#include <optional>
#include <string_view>

namespace vorna {

// A browser's keydown as the page reads it: KeyboardEvent's `key` (what the key types or its
// name, after the layout), `code` (the key's place on the keyboard) and the modifiers held.
struct BrowserKey {
    std::string_view key;
    std::string_view code;
    HeldModifiers held;
    bool meta = false;
};

// What one keydown means to the page: the PC key it gives, whether the page takes it from the
// browser (the browser's own action is then prevented: no scrolling on arrows, no quick find on
// '/'), and whether it switches the full screen (Alt+Enter).
struct WebKeyPress {
    std::optional<KeyEvent> key;
    bool taken = false;
    bool toggleFullScreen = false;
    friend bool operator==(const WebKeyPress&, const WebKeyPress&) = default;
};

// Turns a keydown into the PC's key forms through the shared key forms: the arrows, editing keys
// and F keys by name (the keypad gives these names without Num Lock, its digits with it), Enter,
// Esc, Backspace and Tab, typed characters by their code page 437 byte, Ctrl with a letter as
// its control character, Alt with a letter or digit by its place. Where Ctrl and Alt are held
// together and the key types a character, the layout's AltGr typed it. The browser keeps the
// keys held with Ctrl, Alt or Meta and the F keys (reload, find, its full screen, its tools),
// whatever they give the game; Meta's keys give the game nothing.
WebKeyPress decodeBrowserKey(const BrowserKey& press);

} // namespace vorna
