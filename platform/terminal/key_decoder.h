#pragma once

#include "console/devices.h"
#include "platform/key_forms.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

// What a key of the terminal sends (its terminfo string: kcuu1, kf1, ...) and the PC form
// of that key.
struct KeyString {
    std::string bytes;
    KeyEvent form;
};

// The key strings of the keys with a PC form, as `capability` gives them by terminfo name
// (empty where the terminal has none). Shifted editing keys give the PC's unshifted codes, as
// the PC does.
std::vector<KeyString>
terminalKeyStrings(const std::function<std::string(const char*)>& capability);

// What the keypad's keys give where the terminal sends them in its application mode, which
// does not tell whether NumLock is on: the PC's keypad with NumLock off (the arrows, Home, End,
// PgUp, PgDn, Ins and Del) or on (the digits and the point).
enum class Keypad { asNumLockOff, asNumLockOn };

// The PC form of an escape sequence of the xterm kind, given as the bytes after the Esc
// ("[1;5D" Ctrl+Left, "OP" F1, "Ox" the keypad's 8, Up or 8 as `keypad` says); std::nullopt for
// a sequence without one.
std::optional<KeyEvent> decodeEscapeSequence(std::string_view sequence,
                                             Keypad keypad = Keypad::asNumLockOff);

// Turns the bytes the terminal sends into PC key forms: the keypad's application-mode keys by
// their place on it, the terminal's own key strings, then escape sequences of the xterm kind,
// Alt as an Esc before a key, and characters (UTF-8 where the locale has it). Bytes that may
// begin a longer key wait for the next read; an Esc waits until the next bytes show whether it
// began an Alt combination or a sequence, or until the escape wait ends without them; two Escs
// are two Escs. Alt with a key that has no PC form, sequences without one, mouse reports and
// pasted text (between the brackets of a bracketed paste, or up to endPaste) give nothing: a
// stray Esc would end the game, a stray report or a pasted word would dig.
class KeyDecoder {
public:
    explicit KeyDecoder(std::vector<KeyString> keyStrings = {}, bool utf8 = true);

    // The PC forms of the keys that the bytes complete, oldest first.
    std::vector<KeyEvent> feed(std::string_view bytes);

    // What the keypad's application-mode keys give from the next bytes on.
    void setKeypad(Keypad keypad) { keypad_ = keypad; }
    // Bytes that begin with an Esc wait for more.
    bool holdsEscape() const {
        return !pasting_ && !waiting_.empty() && waiting_.front() == escapeByte;
    }
    // Nothing followed in time: an Esc alone comes out as Esc, an unfinished sequence as
    // nothing; the waiting bytes after it are read as they stand.
    std::vector<KeyEvent> escapeTimedOut();
    // A paste has begun whose closing bracket has not come yet: what comes is dropped.
    bool holdsPaste() const { return pasting_; }
    // The paste ends without its closing bracket (one that a terminal or a link lost): what is
    // held of it goes, and the next bytes are keys again.
    void endPaste();

private:
    static constexpr char escapeByte = '\033';

    // How many waiting bytes from `at` one key takes and its form, if any; std::nullopt while
    // they may still become a longer key.
    struct Step {
        std::size_t length = 0;
        std::optional<KeyEvent> form;
    };
    std::vector<KeyEvent> decodeWaiting(bool timedOut);
    // Drops pasted text from `at`, where it or its opening bracket begins, up to its closing
    // bracket; where that is still to come, up to what may begin it. Where the reading goes on.
    std::size_t skipPasted(std::size_t at);
    std::optional<Step> escapeStep(std::size_t at, bool timedOut) const;
    std::optional<Step> keyStringStep(std::size_t at, bool timedOut) const;
    std::optional<Step> sequenceStep(std::size_t at, bool timedOut) const;
    // One character (a UTF-8 sequence where the locale has it) and its code point; a length of
    // 0 while it is unfinished.
    std::pair<std::size_t, std::optional<char32_t>> character(std::size_t at, bool timedOut) const;

    std::vector<KeyString> keyStrings_;
    bool utf8_ = true;
    Keypad keypad_ = Keypad::asNumLockOff;
    bool pasting_ = false;
    std::string waiting_;
};

} // namespace vorna
