#include "platform/terminal/key_decoder.h"

#include "platform/cp437.h"

#include <array>
#include <curses.h>
#include <string_view>
#include <utility>

namespace vorna {

namespace {

constexpr std::uint8_t escape = 27;
constexpr std::uint8_t backspace = 8;

struct KeyCodeForm {
    int keyCode;
    std::uint8_t scanCode;
};

// Curses key codes with a fixed value. Shifted editing keys give the PC's unshifted codes,
// as the PC does.
const std::array<KeyCodeForm, 25> fixedKeyCodes = {{
    {KEY_UP, 72},   {KEY_DOWN, 80},      {KEY_LEFT, 75},  {KEY_RIGHT, 77},  {KEY_HOME, 71},
    {KEY_END, 79},  {KEY_PPAGE, 73},     {KEY_NPAGE, 81}, {KEY_IC, 82},     {KEY_DC, 83},
    {KEY_BTAB, 15}, {KEY_A1, 71},        {KEY_A3, 73},    {KEY_C1, 79},     {KEY_C3, 81},
    {KEY_SR, 72},   {KEY_SF, 80},        {KEY_SLEFT, 75}, {KEY_SRIGHT, 77}, {KEY_SHOME, 71},
    {KEY_SEND, 79}, {KEY_SPREVIOUS, 73}, {KEY_SNEXT, 81}, {KEY_SIC, 82},    {KEY_SDC, 83},
}};

// Function keys by curses number: the first of a run of ten and its first PC scan code.
struct FunctionKeyRun {
    int firstCursesNumber;
    int count;
    std::uint8_t firstScanCode;
};

constexpr std::array<FunctionKeyRun, 5> functionKeyRuns = {{
    {1, 10, 59},   // F1-F10
    {11, 2, 133},  // F11, F12
    {13, 10, 84},  // Shift+F1-F10
    {25, 10, 94},  // Ctrl+F1-F10
    {49, 10, 104}, // Alt+F1-F10
}};

constexpr std::array<NamedKey, 6> namedKeyTable = {{
    {"kLFT5", 115},
    {"kRIT5", 116},
    {"kEND5", 117},
    {"kNXT5", 118},
    {"kHOM5", 119},
    {"kPRV5", 132},
}};

// Alt with the keys of one keyboard row gives consecutive scan codes.
struct AltRow {
    std::string_view keys;
    std::uint8_t firstScanCode;
};

constexpr std::array<AltRow, 4> altRows = {{
    {"qwertyuiop", 16},
    {"asdfghjkl", 30},
    {"zxcvbnm", 44},
    {"1234567890", 120},
}};

KeyEvent extended(std::uint8_t scanCode) {
    return {KeyEvent::Kind::extended, scanCode};
}

KeyEvent character(std::uint8_t code) {
    return {KeyEvent::Kind::character, code};
}

// The PC scan codes of a key alone, with Shift, with Ctrl and with Alt (0: no PC form). With
// more than one of them held, Alt counts first, then Ctrl.
struct ModifiedKey {
    std::uint8_t plain;
    std::uint8_t shift;
    std::uint8_t ctrl;
    std::uint8_t alt;
};

constexpr ModifiedKey up{72, 72, 0, 0}, down{80, 80, 0, 0}, right{77, 77, 116, 0},
    left{75, 75, 115, 0}, home{71, 71, 119, 0}, end{79, 79, 117, 0}, pageUp{73, 73, 132, 0},
    pageDown{81, 81, 118, 0}, insert{82, 82, 0, 0}, remove{83, 83, 0, 0}, f11{133, 0, 0, 0},
    f12{134, 0, 0, 0};

constexpr ModifiedKey functionKey(int number) {
    const auto offset = static_cast<std::uint8_t>(number - 1);
    return {static_cast<std::uint8_t>(59 + offset), static_cast<std::uint8_t>(84 + offset),
            static_cast<std::uint8_t>(94 + offset), static_cast<std::uint8_t>(104 + offset)};
}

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

// The keypad in application mode, "ESC O x": the characters its keys carry.
constexpr std::string_view keypadFinals = "pqrstuvwxyMkmjonX";
constexpr std::string_view keypadCharacters = "0123456789\r+-*/.=";

std::optional<KeyEvent> withModifiers(const ModifiedKey& key, int modifiers) {
    // xterm's modifier parameter is 1 plus Shift 1, Alt 2, Ctrl 4.
    const int held = modifiers - 1;
    const std::uint8_t code = (held & 2) != 0   ? key.alt
                              : (held & 4) != 0 ? key.ctrl
                              : (held & 1) != 0 ? key.shift
                                                : key.plain;
    if (code == 0) {
        return std::nullopt;
    }
    return extended(code);
}

} // namespace

std::optional<KeyEvent> decodeEscapeSequence(std::string_view sequence) {
    if (sequence.size() < 2) {
        return std::nullopt;
    }
    const char final = sequence.back();
    if (sequence.front() == 'O') {
        if (const auto at = keypadFinals.find(final); at != std::string_view::npos) {
            return character(static_cast<std::uint8_t>(keypadCharacters[at]));
        }
    } else if (final == 'Z' && sequence.size() == 2) {
        return extended(15);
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

std::optional<KeyEvent> decodeCharacter(char32_t typed) {
    if (typed == 127) {
        return character(backspace);
    }
    // A character 0 would read as the prefix of an extended key.
    if (typed == 0) {
        return std::nullopt;
    }
    if (typed < 128) {
        return character(static_cast<std::uint8_t>(typed));
    }
    if (const auto byte = unicodeToCp437(typed); byte && *byte >= 128) {
        return character(*byte);
    }
    return std::nullopt;
}

std::optional<KeyEvent> decodeAltCharacter(char32_t typed) {
    if (typed >= 'A' && typed <= 'Z') {
        typed += 'a' - 'A';
    }
    for (const auto& row : altRows) {
        for (std::size_t i = 0; i < row.keys.size(); ++i) {
            if (static_cast<char32_t>(row.keys[i]) == typed) {
                return extended(static_cast<std::uint8_t>(row.firstScanCode + i));
            }
        }
    }
    return std::nullopt;
}

KeyDecoder::KeyDecoder(const std::vector<std::pair<int, std::uint8_t>>& runTimeCodes) {
    for (const auto& form : fixedKeyCodes) {
        scanCodes_[form.keyCode] = form.scanCode;
    }
    for (const auto& run : functionKeyRuns) {
        for (int i = 0; i < run.count; ++i) {
            scanCodes_[KEY_F(run.firstCursesNumber + i)] =
                static_cast<std::uint8_t>(run.firstScanCode + i);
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
        return character(backspace);
    case KEY_ENTER:
        return character(13);
    default:
        break;
    }
    if (const auto found = scanCodes_.find(key.code); found != scanCodes_.end()) {
        return extended(found->second);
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
    if (isCharacter && key.code == escape) {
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
        return character(escape);
    }
    return std::nullopt;
}

} // namespace vorna
