#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace vorna {

namespace {

constexpr KeyEvent control(ControlCode code) {
    return KeyEvent::control(code);
}
constexpr KeyEvent extended(ScanCode code) {
    return KeyEvent::extended(code);
}

// Keys by terminfo name.
struct NamedKey {
    std::string_view terminfoName;
    KeyEvent form;
};

constexpr std::array<NamedKey, 33> namedKeys = {{
    {"kcuu1", extended(ScanCode::up)},
    {"kcud1", extended(ScanCode::down)},
    {"kcub1", extended(ScanCode::left)},
    {"kcuf1", extended(ScanCode::right)},
    {"khome", extended(ScanCode::home)},
    {"kend", extended(ScanCode::end)},
    {"kpp", extended(ScanCode::pageUp)},
    {"knp", extended(ScanCode::pageDown)},
    {"kich1", extended(ScanCode::insert)},
    {"kdch1", extended(ScanCode::del)},
    {"kcbt", extended(ScanCode::shiftTab)},
    // The keypad's corners.
    {"ka1", extended(ScanCode::home)},
    {"ka3", extended(ScanCode::pageUp)},
    {"kc1", extended(ScanCode::end)},
    {"kc3", extended(ScanCode::pageDown)},
    // Shifted editing keys.
    {"kri", extended(ScanCode::up)},
    {"kind", extended(ScanCode::down)},
    {"kLFT", extended(ScanCode::left)},
    {"kRIT", extended(ScanCode::right)},
    {"kHOM", extended(ScanCode::home)},
    {"kEND", extended(ScanCode::end)},
    {"kPRV", extended(ScanCode::pageUp)},
    {"kNXT", extended(ScanCode::pageDown)},
    {"kIC", extended(ScanCode::insert)},
    {"kDC", extended(ScanCode::del)},
    // Ctrl with editing keys, named by the extended terminfo names.
    {"kLFT5", extended(ScanCode::ctrlLeft)},
    {"kRIT5", extended(ScanCode::ctrlRight)},
    {"kEND5", extended(ScanCode::ctrlEnd)},
    {"kNXT5", extended(ScanCode::ctrlPageDown)},
    {"kHOM5", extended(ScanCode::ctrlHome)},
    {"kPRV5", extended(ScanCode::ctrlPageUp)},
    {"kbs", control(ControlCode::backspace)},
    {"kent", control(ControlCode::enter)},
}};

// Function keys by terminfo number (kf1, kf2, ...): the first of a run and its first PC scan
// code. Shift+F1 is kf13, Ctrl+F1 kf25, Alt+F1 kf49.
struct FunctionKeyRun {
    int firstNumber;
    int count;
    ScanCode firstScanCode;
};

constexpr std::array<FunctionKeyRun, 5> functionKeyRuns = {{
    {1, 10, ScanCode::f1},
    {11, 2, ScanCode::f11},
    {13, 10, ScanCode::shiftF1},
    {25, 10, ScanCode::ctrlF1},
    {49, 10, ScanCode::altF1},
}};

using namespace keys;

// Keys by the final letter of "ESC [ 1 ; m X" and "ESC O X".
struct FinalLetterKey {
    char letter;
    ModifiedKey key;
};

constexpr std::array<FinalLetterKey, 10> finalLetterKeys = {{
    {'A', up},
    {'B', down},
    {'C', right},
    {'D', left},
    {'H', home},
    {'F', end},
    {'P', functionKey(1)},
    {'Q', functionKey(2)},
    {'R', functionKey(3)},
    {'S', functionKey(4)},
}};

// Keys by the number of "ESC [ n ; m ~".
struct NumberedKey {
    int number;
    ModifiedKey key;
};

constexpr std::array<NumberedKey, 20> numberedKeys = {{
    {1, home},
    {2, insert},
    {3, remove},
    {4, end},
    {5, pageUp},
    {6, pageDown},
    {7, home},
    {8, end},
    {11, functionKey(1)},
    {12, functionKey(2)},
    {13, functionKey(3)},
    {14, functionKey(4)},
    {15, functionKey(5)},
    {17, functionKey(6)},
    {18, functionKey(7)},
    {19, functionKey(8)},
    {20, functionKey(9)},
    {21, functionKey(10)},
    {23, f11},
    {24, f12},
}};

// The keypad in application mode, "ESC O x", which rxvt-unicode, st and mlterm send whatever
// NumLock says: each key as the PC's keypad gives it with NumLock off (the digits as the arrows
// and editing keys printed under them, 5 as nothing), and with it on.
struct KeypadKey {
    char final;
    std::optional<KeyEvent> numLockOff;
    KeyEvent numLockOn;
};

constexpr KeyEvent carried(char c) {
    return KeyEvent::character(static_cast<std::uint8_t>(c));
}

constexpr std::array<KeypadKey, 17> keypadKeys = {{
    {'p', extended(ScanCode::insert), carried('0')},
    {'q', extended(ScanCode::end), carried('1')},
    {'r', extended(ScanCode::down), carried('2')},
    {'s', extended(ScanCode::pageDown), carried('3')},
    {'t', extended(ScanCode::left), carried('4')},
    {'u', std::nullopt, carried('5')},
    {'v', extended(ScanCode::right), carried('6')},
    {'w', extended(ScanCode::home), carried('7')},
    {'x', extended(ScanCode::up), carried('8')},
    {'y', extended(ScanCode::pageUp), carried('9')},
    {'n', extended(ScanCode::del), carried('.')},
    {'M', control(ControlCode::enter), control(ControlCode::enter)},
    {'k', carried('+'), carried('+')},
    {'m', carried('-'), carried('-')},
    {'j', carried('*'), carried('*')},
    {'o', carried('/'), carried('/')},
    {'X', carried('='), carried('=')},
}};

const KeypadKey* keypadKey(std::string_view sequence) {
    if (sequence.size() != 2 || sequence.front() != 'O') {
        return nullptr;
    }
    const auto found = std::find_if(keypadKeys.begin(), keypadKeys.end(),
                                    [&](const KeypadKey& key) { return key.final == sequence[1]; });
    return found != keypadKeys.end() ? &*found : nullptr;
}

std::optional<KeyEvent> keypadForm(const KeypadKey& key, Keypad keypad) {
    return keypad == Keypad::asNumLockOn ? std::optional(key.numLockOn) : key.numLockOff;
}

// The brackets a terminal puts around pasted text once asked to (bracketed paste).
constexpr std::string_view pasteStart = "\033[200~";
constexpr std::string_view pasteEnd = "\033[201~";

std::optional<KeyEvent> withModifiers(const ModifiedKey& key, int modifiers) {
    // xterm's modifier parameter is 1 plus Shift 1, Alt 2, Ctrl 4.
    const int held = modifiers - 1;
    return key.with({(held & 1) != 0, (held & 4) != 0, (held & 2) != 0});
}

// After "ESC [ M": the button and the two coordinates of a mouse report, one byte each.
constexpr std::size_t mouseReportBytes = 3;
// A sequence still unfinished after this many bytes is not one the decoder knows.
constexpr std::size_t longestSequence = 32;

bool isParameterByte(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x3F;
}

bool isFinalByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// The length of the UTF-8 sequence a lead byte begins; 0 for a byte that begins none.
std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

} // namespace

std::vector<KeyString>
terminalKeyStrings(const std::function<std::string(const char*)>& capability) {
    std::vector<KeyString> strings;
    const auto add = [&](const std::string& name, KeyEvent form) {
        if (std::string bytes = capability(name.c_str()); !bytes.empty()) {
            strings.push_back({std::move(bytes), form});
        }
    };
    for (const NamedKey& key : namedKeys) {
        add(std::string(key.terminfoName), key.form);
    }
    for (const FunctionKeyRun& run : functionKeyRuns) {
        for (int i = 0; i < run.count; ++i) {
            add("kf" + std::to_string(run.firstNumber + i),
                extended(scanCodeAfter(run.firstScanCode, i)));
        }
    }
    return strings;
}

std::optional<KeyEvent> decodeEscapeSequence(std::string_view sequence, Keypad keypad) {
    if (sequence.size() < 2) {
        return std::nullopt;
    }
    const char final = sequence.back();
    if (const KeypadKey* key = keypadKey(sequence)) {
        return keypadForm(*key, keypad);
    }
    if (final == 'Z' && sequence.size() == 2) {
        return KeyEvent::extended(ScanCode::shiftTab);
    }
    // The parameters: a number, then the modifier after a semicolon.
    int numbers[2] = {0, 1};
    int index = 0;
    for (const char c : sequence.substr(1, sequence.size() - 2)) {
        if (c == ';' && index == 0) {
            index = 1;
            numbers[1] = 0;
        } else if (c >= '0' && c <= '9' && numbers[index] < 1000) {
            numbers[index] = numbers[index] * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (numbers[1] < 1) {
        return std::nullopt;
    }
    if (final == '~' && sequence.front() == '[') {
        for (const auto& numbered : numberedKeys) {
            if (numbered.number == numbers[0]) {
                return withModifiers(numbered.key, numbers[1]);
            }
        }
        return std::nullopt;
    }
    for (const auto& lettered : finalLetterKeys) {
        if (lettered.letter == final) {
            return withModifiers(lettered.key, numbers[1]);
        }
    }
    return std::nullopt;
}

KeyDecoder::KeyDecoder(std::vector<KeyString> keyStrings, bool utf8)
    : keyStrings_(std::move(keyStrings)), utf8_(utf8) {}

std::vector<KeyEvent> KeyDecoder::feed(std::string_view bytes) {
    waiting_.append(bytes);
    return decodeWaiting(false);
}

std::vector<KeyEvent> KeyDecoder::escapeTimedOut() {
    return decodeWaiting(true);
}

void KeyDecoder::endPaste() {
    if (pasting_) {
        pasting_ = false;
        // All that a paste holds back is what may begin its closing bracket.
        waiting_.clear();
    }
}

std::vector<KeyEvent> KeyDecoder::decodeWaiting(bool timedOut) {
    std::vector<KeyEvent> forms;
    std::size_t at = 0;
    while (at < waiting_.size()) {
        if (pasting_ || std::string_view(waiting_).substr(at).starts_with(pasteStart)) {
            at = skipPasted(at);
            if (pasting_) {
                break;
            }
            continue;
        }
        std::optional<Step> step;
        if (waiting_[at] == escapeByte) {
            step = escapeStep(at, timedOut);
        } else if (step = keyStringStep(at, timedOut); !step) {
            const auto [length, typed] = character(at, timedOut);
            if (length > 0) {
                step = Step{length, typed ? decodeCharacter(*typed) : std::nullopt};
            }
        }
        // Bytes that may still become a longer key wait for the next read.
        if (!step || step->length == 0) {
            break;
        }
        if (step->form) {
            forms.push_back(*step->form);
        }
        at += step->length;
    }
    waiting_.erase(0, at);
    return forms;
}

std::size_t KeyDecoder::skipPasted(std::size_t at) {
    if (!pasting_) {
        pasting_ = true;
        at += pasteStart.size();
    }
    const std::size_t end = waiting_.find(pasteEnd, at);
    if (end != std::string::npos) {
        pasting_ = false;
        return end + pasteEnd.size();
    }
    // What may begin the closing bracket waits for the rest of it; the text before it goes.
    for (std::size_t kept = std::min(pasteEnd.size() - 1, waiting_.size() - at); kept > 0; --kept) {
        if (pasteEnd.starts_with(std::string_view(waiting_).substr(waiting_.size() - kept))) {
            return waiting_.size() - kept;
        }
    }
    return waiting_.size();
}

std::optional<KeyDecoder::Step> KeyDecoder::keyStringStep(std::size_t at, bool timedOut) const {
    const std::string_view rest = std::string_view(waiting_).substr(at);
    std::optional<Step> whole;
    bool partial = false;
    for (const KeyString& key : keyStrings_) {
        if (rest.starts_with(key.bytes)) {
            if (!whole || key.bytes.size() > whole->length) {
                whole = Step{key.bytes.size(), key.form};
            }
        } else if (std::string_view(key.bytes).starts_with(rest)) {
            partial = true;
        }
    }
    // Bytes that may still become a longer key wait for it, until the wait runs out.
    if (partial && !timedOut) {
        return Step{0, std::nullopt};
    }
    return whole;
}

std::optional<KeyDecoder::Step> KeyDecoder::escapeStep(std::size_t at, bool timedOut) const {
    constexpr Step escape{1, control(ControlCode::escape)};
    // The keypad's keys by where they sit on it, whatever the description names them.
    if (const KeypadKey* key = keypadKey(std::string_view(waiting_).substr(at + 1, 2))) {
        return Step{3, keypadForm(*key, keypad_)};
    }
    if (const auto key = keyStringStep(at, timedOut)) {
        return key->length > 0 ? key : std::nullopt;
    }
    if (at + 1 == waiting_.size()) {
        return timedOut ? std::optional(escape) : std::nullopt;
    }
    const char next = waiting_[at + 1];
    if (next == '[' || next == 'O') {
        return sequenceStep(at, timedOut);
    }
    // Two Escs are two Escs, as the PC gives them; but an Esc before a sequence is Alt with a
    // key such as an arrow, which has no PC form.
    if (next == escapeByte) {
        if (at + 2 == waiting_.size()) {
            return timedOut ? std::optional(escape) : std::nullopt;
        }
        const char third = waiting_[at + 2];
        if (third != '[' && third != 'O') {
            return escape;
        }
        const auto inner = sequenceStep(at + 1, timedOut);
        return inner ? std::optional(Step{1 + inner->length, std::nullopt}) : std::nullopt;
    }
    const auto [length, typed] = character(at + 1, timedOut);
    if (length == 0) {
        return std::nullopt;
    }
    return Step{1 + length, typed ? decodeAltCharacter(*typed) : std::nullopt};
}

std::optional<KeyDecoder::Step> KeyDecoder::sequenceStep(std::size_t at, bool timedOut) const {
    const std::size_t available = waiting_.size() - at;
    // A mouse report, "ESC [ M" and three bytes of any value, is no key.
    if (waiting_[at + 1] == '[' && available > 2 && waiting_[at + 2] == 'M') {
        const std::size_t length = 3 + mouseReportBytes;
        if (available < length && !timedOut) {
            return std::nullopt;
        }
        return Step{std::min(length, available), std::nullopt};
    }
    // Parameters and intermediates (0x20 to 0x3F) go on; a final byte ends the sequence.
    for (std::size_t end = at + 2; end < waiting_.size(); ++end) {
        const auto byte = static_cast<unsigned char>(waiting_[end]);
        if (isFinalByte(byte)) {
            const std::string_view sequence = std::string_view(waiting_).substr(at + 1, end - at);
            return Step{end - at + 1, decodeEscapeSequence(sequence, keypad_)};
        }
        if (!isParameterByte(byte) || end - at >= longestSequence) {
            // Not part of a sequence: the unfinished one is dropped and the byte read anew.
            return Step{end - at, std::nullopt};
        }
    }
    if (!timedOut) {
        return std::nullopt;
    }
    return Step{available, std::nullopt};
}

std::pair<std::size_t, std::optional<char32_t>> KeyDecoder::character(std::size_t at,
                                                                      bool timedOut) const {
    const auto lead = static_cast<unsigned char>(waiting_[at]);
    if (lead < 0x80 || !utf8_) {
        // Without UTF-8 a byte is a character of its own, taken as Latin-1.
        return {1, static_cast<char32_t>(lead)};
    }
    const std::size_t length = utf8Length(lead);
    if (length == 0) {
        return {1, std::nullopt};
    }
    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i == waiting_.size()) {
            // The rest of the character is still to come.
            return {timedOut ? i : 0, std::nullopt};
        }
        const auto next = static_cast<unsigned char>(waiting_[at + i]);
        if ((next & 0xC0) != 0x80) {
            return {1, std::nullopt};
        }
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    return {length, codePoint};
}

} // namespace vorna
