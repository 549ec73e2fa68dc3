#include "platform/terminal/key_decoder.h"

#include <array>
#include <curses.h>
#include <string_view>
#include <utility>

namespace vorna {

namespace {

struct KeyCodeForm {
    int keyCode;
    ScanCode scanCode;
};

// Curses key codes with a fixed value. Shifted editing keys give the PC's unshifted codes,
// as the PC does.
const std::array<KeyCodeForm, 25> fixedKeyCodes = {{
    {KEY_UP, ScanCode::up},          {KEY_DOWN, ScanCode::down},
    {KEY_LEFT, ScanCode::left},      {KEY_RIGHT, ScanCode::right},
    {KEY_HOME, ScanCode::home},      {KEY_END, ScanCode::end},
    {KEY_PPAGE, ScanCode::pageUp},   {KEY_NPAGE, ScanCode::pageDown},
    {KEY_IC, ScanCode::insert},      {KEY_DC, ScanCode::del},
    {KEY_BTAB, ScanCode::shiftTab},  {KEY_A1, ScanCode::home},
    {KEY_A3, ScanCode::pageUp},      {KEY_C1, ScanCode::end},
    {KEY_C3, ScanCode::pageDown},    {KEY_SR, ScanCode::up},
    {KEY_SF, ScanCode::down},        {KEY_SLEFT, ScanCode::left},
    {KEY_SRIGHT, ScanCode::right},   {KEY_SHOME, ScanCode::home},
    {KEY_SEND, ScanCode::end},       {KEY_SPREVIOUS, ScanCode::pageUp},
    {KEY_SNEXT, ScanCode::pageDown}, {KEY_SIC, ScanCode::insert},
    {KEY_SDC, ScanCode::del},
}};

// Function keys by curses number: the first of a run and its first PC scan code.
struct FunctionKeyRun {
    int firstCursesNumber;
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

constexpr std::array<NamedKey, 6> namedKeyTable = {{
    {"kLFT5", ScanCode::ctrlLeft},
    {"kRIT5", ScanCode::ctrlRight},
    {"kEND5", ScanCode::ctrlEnd},
    {"kNXT5", ScanCode::ctrlPageDown},
    {"kHOM5", ScanCode::ctrlHome},
    {"kPRV5", ScanCode::ctrlPageUp},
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

// The keypad in application mode, "ESC O x": the character each key carries.
struct KeypadKey {
    char final;
    char carried;
};

constexpr std::array<KeypadKey, 17> keypadKeys = {{
    {'p', '0'},
    {'q', '1'},
    {'r', '2'},
    {'s', '3'},
    {'t', '4'},
    {'u', '5'},
    {'v', '6'},
    {'w', '7'},
    {'x', '8'},
    {'y', '9'},
    {'M', charOf(ControlCode::enter)},
    {'k', '+'},
    {'m', '-'},
    {'j', '*'},
    {'o', '/'},
    {'n', '.'},
    {'X', '='},
}};

std::optional<KeyEvent> withModifiers(const ModifiedKey& key, int modifiers) {
    // xterm's modifier parameter is 1 plus Shift 1, Alt 2, Ctrl 4.
    const int held = modifiers - 1;
    return key.with({(held & 1) != 0, (held & 4) != 0, (held & 2) != 0});
}

} // namespace

std::optional<KeyEvent> decodeEscapeSequence(std::string_view sequence) {
    if (sequence.size() < 2) {
        return std::nullopt;
    }
    const char final = sequence.back();
    if (sequence.front() == 'O') {
        for (const KeypadKey& key : keypadKeys) {
            if (key.final == final) {
                return KeyEvent::character(static_cast<std::uint8_t>(key.carried));
            }
        }
    } else if (final == 'Z' && sequence.size() == 2) {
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

std::span<const NamedKey> namedKeys() {
    return namedKeyTable;
}

KeyDecoder::KeyDecoder(const std::vector<std::pair<int, ScanCode>>& runTimeCodes) {
    for (const auto& form : fixedKeyCodes) {
        scanCodes_[form.keyCode] = form.scanCode;
    }
    for (const auto& run : functionKeyRuns) {
        for (int i = 0; i < run.count; ++i) {
            scanCodes_[KEY_F(run.firstCursesNumber + i)] = scanCodeAfter(run.firstScanCode, i);
        }
    }
    for (const auto& [keyCode, scanCode] : runTimeCodes) {
        scanCodes_[keyCode] = scanCode;
    }
}

std::optional<KeyEvent> KeyDecoder::decode(RawKey key) const {
    if (key.kind == RawKey::Kind::character) {
        return decodeCharacter(static_cast<char32_t>(key.code));
    }
    switch (key.code) {
    case KEY_BACKSPACE:
        return KeyEvent::control(ControlCode::backspace);
    case KEY_ENTER:
        return KeyEvent::control(ControlCode::enter);
    default:
        break;
    }
    if (const auto found = scanCodes_.find(key.code); found != scanCodes_.end()) {
        return KeyEvent::extended(found->second);
    }
    return std::nullopt;
}

std::vector<KeyEvent> KeyDecoder::feed(RawKey key) {
    const bool isCharacter = key.kind == RawKey::Kind::character;
    switch (state_) {
    case State::sequence:
        return continueSequence(key);
    case State::escape:
        state_ = State::idle;
        if (isCharacter && (key.code == '[' || key.code == 'O')) {
            state_ = State::sequence;
            sequence_.assign(1, static_cast<char>(key.code));
            return {};
        }
        if (isCharacter) {
            if (const auto alt = decodeAltCharacter(static_cast<char32_t>(key.code))) {
                return {*alt};
            }
        }
        // Alt with any other key, or an Esc run into another key, has no PC form.
        return {};
    case State::idle:
        break;
    }
    if (isCharacter && key.code == byteOf(ControlCode::escape)) {
        state_ = State::escape;
        return {};
    }
    if (const auto event = decode(key)) {
        return {*event};
    }
    return {};
}

std::vector<KeyEvent> KeyDecoder::continueSequence(RawKey key) {
    constexpr std::size_t longestSequence = 16;
    if (key.kind != RawKey::Kind::character || key.code < 0x20 || key.code > 0x7E) {
        // Not part of a sequence: the unfinished one is dropped and the key taken as it is.
        state_ = State::idle;
        return feed(key);
    }
    sequence_ += static_cast<char>(key.code);
    // Parameters and intermediates (0x20 to 0x3F) go on; any later byte ends the sequence.
    const bool finished = key.code >= 0x40;
    if (!finished && sequence_.size() < longestSequence) {
        return {};
    }
    state_ = State::idle;
    if (const auto event = decodeEscapeSequence(sequence_)) {
        return {*event};
    }
    return {};
}

std::optional<KeyEvent> KeyDecoder::escapeTimedOut() {
    const State held = std::exchange(state_, State::idle);
    if (held == State::escape) {
        return KeyEvent::control(ControlCode::escape);
    }
    return std::nullopt;
}

} // namespace vorna
