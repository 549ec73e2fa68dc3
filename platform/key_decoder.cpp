/*
 * Turns curses input into PC key events, one key at a time. The constructor merges the fixed key
 * codes, the function-key runs and the caller's run-time codes into one map, which serves key
 * codes, while characters go through code page 437. An Esc is held for one key: the next key
 * either joins it as an Alt combination or releases it as a key of its own. When no key follows,
 * the caller has to end the wait with escapeTimedOut, or the Esc stays held.
 */
#include "platform/key_decoder.h"

#include "platform/cp437.h"

#include <array>
#include <curses.h>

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

// Entry i of a run pairs curses number first + i with scan code first + i: F15 lies in {13, 10,
// 84} and gives 84 + 2 = 86. Numbers between the runs, such as 23 and 24, get no entry here.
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
    // A key's position is its offset from firstScanCode, so the order of the letters matters: 'e'
    // is at 2 and gives 16 + 2 = 18.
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

} // namespace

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
    // The lookup also finds the glyphs of bytes 1 to 31 and 127. Without the lower bound a typed
    // U+2665 would arrive as control code 3; U+00E9 passes as 130.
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
    // Stored last, so a run-time code replaces a fixed entry with the same key code.
    for (const auto& [keyCode, scanCode] : runTimeCodes) {
        scanCodes_[keyCode] = scanCode;
    }
}

std::optional<KeyEvent> KeyDecoder::decode(RawKey key) const {
    if (key.kind == RawKey::Kind::character) {
        return decodeCharacter(static_cast<char32_t>(key.code));
    }
    // These two keys are characters on the PC, so they are answered before the map, which yields
    // only extended keys.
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
    const bool isEscape = key.kind == RawKey::Kind::character && key.code == escape;
    std::vector<KeyEvent> events;
    if (holdsEscape_) {
        // Cleared before the new key is looked at, so that a second Esc releases the first and is
        // then held itself.
        holdsEscape_ = false;
        if (key.kind == RawKey::Kind::character) {
            if (const auto alt = decodeAltCharacter(static_cast<char32_t>(key.code))) {
                return {*alt};
            }
        }
        // No Alt combination came of it, so the Esc goes out ahead of the new key: Esc then KEY_UP
        // gives 27 and extended 72, while Esc then 'x' has already returned extended 45 alone.
        events.push_back(character(escape));
    }
    if (isEscape) {
        holdsEscape_ = true;
    } else if (const auto event = decode(key)) {
        events.push_back(*event);
    }
    return events;
}

std::optional<KeyEvent> KeyDecoder::escapeTimedOut() {
    if (!holdsEscape_) {
        return std::nullopt;
    }
    holdsEscape_ = false;
    return character(escape);
}

} // namespace vorna
