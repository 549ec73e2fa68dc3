#pragma once

#include "console/devices.h"
#include "platform/key_forms.h"

#include <map>
#include <optional>
#include <span>
#include <string>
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
    ScanCode scanCode;
};

// The terminfo keys without a fixed curses key code that have a PC form.
std::span<const NamedKey> namedKeys();

// The PC form of an escape sequence that curses passed on unparsed, given as the bytes after
// the Esc ("[1;5D" Ctrl+Left, "OP" F1, "Op" the keypad's 0); std::nullopt for a sequence
// without one.
std::optional<KeyEvent> decodeEscapeSequence(std::string_view sequence);

// Turns what curses reads into PC key forms. An Esc is held back until the next key shows
// whether it began an Alt combination or an escape sequence, or until the escape wait ends
// without one. Alt with a key that has no PC form, and sequences without one, give nothing:
// a stray Esc would end the game.
class KeyDecoder {
public:
    // `runTimeCodes`: curses key codes of the named keys on this terminal.
    explicit KeyDecoder(const std::vector<std::pair<int, ScanCode>>& runTimeCodes = {});

    // The PC forms of one key read (none or one).
    std::vector<KeyEvent> feed(RawKey key);

    // An Esc or an unfinished escape sequence waits for the key after it.
    bool holdsEscape() const { return state_ != State::idle; }
    // Nothing followed in time: Esc alone, or nothing for an unfinished sequence.
    std::optional<KeyEvent> escapeTimedOut();

private:
    enum class State { idle, escape, sequence };

    std::optional<KeyEvent> decode(RawKey key) const;
    std::vector<KeyEvent> continueSequence(RawKey key);

    std::map<int, ScanCode> scanCodes_;
    State state_ = State::idle;
    std::string sequence_;
};

} // namespace vorna
