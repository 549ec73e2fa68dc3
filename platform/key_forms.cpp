/*
 * Gives keys their PC forms without keeping any state: ModifiedKey picks a scan code by the
 * modifiers held, and the two decode functions work from the typed character.
 */
#include "platform/key_forms.h"

#include "platform/cp437.h"

#include <array>
#include <string_view>

namespace vorna {

namespace {

// Alt with the keys of one keyboard row gives consecutive scan codes.
struct AltRow {
    std::string_view keys;
    ScanCode firstScanCode;
};

constexpr std::array<AltRow, 4> altRows = {{
    {"qwertyuiop", ScanCode::altQ},
    {"asdfghjkl", ScanCode::altA},
    {"zxcvbnm", ScanCode::altZ},
    {"1234567890", ScanCode::alt1},
}};

} // namespace

// The first held modifier decides even when its slot is empty, with no fall back to another:
// Ctrl+Shift+Left gives ctrlLeft, but Alt+Left gives nothing.
std::optional<KeyEvent> ModifiedKey::with(HeldModifiers held) const {
    const std::optional<ScanCode> code = held.alt     ? alt
                                         : held.ctrl  ? ctrl
                                         : held.shift ? shift
                                                      : plain;
    if (!code) {
        return std::nullopt;
    }
    return KeyEvent::extended(*code);
}

std::optional<KeyEvent> decodeCharacter(char32_t typed) {
    // Terminals send DEL for the Backspace key.
    constexpr char32_t del = 127;
    if (typed == del) {
        return KeyEvent::control(ControlCode::backspace);
    }
    // Sent as a character, this code would be read as the start of an extended key.
    if (typed == byteOf(ControlCode::extendedKeyPrefix)) {
        return std::nullopt;
    }
    if (typed < 128) {
        return KeyEvent::character(static_cast<std::uint8_t>(typed));
    }
    // Glyphs of bytes below 32 are found too, and would turn into control codes if let through.
    if (const auto byte = unicodeToCp437(typed); byte && *byte >= 128) {
        return KeyEvent::character(*byte);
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
                // The index counts on from the row's first code, so 'd' gives the code two after
                // altA.
                return KeyEvent::extended(scanCodeAfter(row.firstScanCode, static_cast<int>(i)));
            }
        }
    }
    return std::nullopt;
}

} // namespace vorna
