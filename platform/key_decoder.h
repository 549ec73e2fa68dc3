#pragma once

#include "console/devices.h"

#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace vorna {

// One key as curses reads it: a character, or a curses key code (KEY_UP, KEY_F(1), ...).
struct RawKey {
    enum class Kind : std::uint8_t { character, keyCode };
    Kind kind = Kind::character;
    int code = 0;
};

// A terminfo key name that curses gives a key code only at run time ("kLFT5" Ctrl+Left),
// with the PC scan code of that key.
struct NamedKey {
    std::string_view terminfoName;
    std::uint8_t scanCode;
};

// The terminfo keys without a fixed curses key code that have a PC form.
std::span<const NamedKey> namedKeys();

// The PC form of a typed character (Backspace as 8 whether it came as 8 or 127; characters
// beyond ASCII by their code page 437 byte); std::nullopt when it has none.
std::optional<KeyEvent> decodeCharacter(char32_t character);

// The PC form of Alt with a letter or digit (as Esc followed by it); std::nullopt otherwise.
std::optional<KeyEvent> decodeAltCharacter(char32_t character);

// Turns what curses reads into PC key forms. An Esc is held back until the next key shows
// whether it began an Alt combination, or until the escape wait ends without one.
class KeyDecoder {
public:
    // `runTimeCodes`: curses key codes of the named keys on this terminal.
    explicit KeyDecoder(const std::vector<std::pair<int, std::uint8_t>>& runTimeCodes = {});

    // The PC forms of one key read (none, one or, after a held Esc, two).
    std::vector<KeyEvent> feed(RawKey key);

    bool holdsEscape() const { return holdsEscape_; }
    // No key followed the held Esc in time: Esc alone.
    std::optional<KeyEvent> escapeTimedOut();

private:
    std::optional<KeyEvent> decode(RawKey key) const;

    std::map<int, std::uint8_t> scanCodes_;
    bool holdsEscape_ = false;
};

} // namespace vorna
