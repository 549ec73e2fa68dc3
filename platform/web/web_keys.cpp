#include "platform/web/web_keys.h"

#include "platform/cp437.h"

#include <algorithm>
#include <array>

namespace vorna {

namespace {

// A key by its KeyboardEvent name: its extended forms, or the character it types.
struct NamedKey {
    std::string_view name;
    ModifiedKey extended;
    // Used by namedPress when `extended` has no form for the modifiers held and Alt is up.
    std::optional<ControlCode> typed = std::nullopt;
    // Leaves the key to the browser even where the game receives it too.
    bool functionKey = false;
};

constexpr ModifiedKey none{};
constexpr ModifiedKey shiftTab{std::nullopt, ScanCode::shiftTab, std::nullopt, std::nullopt};

constexpr NamedKey functionNamed(std::string_view name, ModifiedKey forms) {
    return {name, forms, std::nullopt, true};
}

// F1 (the game's help) and F2 to F4 (the review keys of the screen-reader setting) are the
// page's own, taken from the browser as the game's other keys are.
constexpr NamedKey reviewNamed(std::string_view name, ModifiedKey forms) {
    return {name, forms};
}

constexpr std::array namedKeys = {
    NamedKey{"ArrowUp", keys::up},
    NamedKey{"ArrowDown", keys::down},
    NamedKey{"ArrowLeft", keys::left},
    NamedKey{"ArrowRight", keys::right},
    NamedKey{"Home", keys::home},
    NamedKey{"End", keys::end},
    NamedKey{"PageUp", keys::pageUp},
    NamedKey{"PageDown", keys::pageDown},
    NamedKey{"Insert", keys::insert},
    NamedKey{"Delete", keys::remove},
    NamedKey{"Enter", none, ControlCode::enter},
    NamedKey{"Escape", none, ControlCode::escape},
    NamedKey{"Backspace", none, ControlCode::backspace},
    NamedKey{"Tab", shiftTab, ControlCode::tab},
    reviewNamed("F1", keys::functionKey(1)),
    reviewNamed("F2", keys::functionKey(2)),
    reviewNamed("F3", keys::functionKey(3)),
    reviewNamed("F4", keys::functionKey(4)),
    functionNamed("F5", keys::functionKey(5)),
    functionNamed("F6", keys::functionKey(6)),
    functionNamed("F7", keys::functionKey(7)),
    functionNamed("F8", keys::functionKey(8)),
    functionNamed("F9", keys::functionKey(9)),
    functionNamed("F10", keys::functionKey(10)),
    functionNamed("F11", keys::f11),
    functionNamed("F12", keys::f12),
};

const NamedKey* namedKey(std::string_view name) {
    const auto found = std::find_if(namedKeys.begin(), namedKeys.end(),
                                    [name](const NamedKey& key) { return key.name == name; });
    return found == namedKeys.end() ? nullptr : &*found;
}

// The one code point a key types, if its `key` is a character rather than a name.
std::optional<char32_t> typedCharacter(std::string_view key) {
    // A name such as "Shift" decodes to five characters and so types nothing.
    const auto characters = utf8Decode(key);
    if (!characters || characters->size() != 1) {
        return std::nullopt;
    }
    return characters->front();
}

// The letter or digit of the key's place ("KeyQ", "Digit1"), whatever the layout types there.
std::optional<char32_t> placeCharacter(std::string_view code) {
    for (const std::string_view prefix : {std::string_view("Key"), std::string_view("Digit")}) {
        // The exact length keeps out longer codes that merely begin alike; "Digit1" is the five
        // letters of the prefix and one more.
        if (code.size() == prefix.size() + 1 && code.starts_with(prefix)) {
            const char place = code.back();
            // "KeyQ" ends in 'Q' and gives 'q'; a digit passes unchanged.
            return static_cast<char32_t>(place >= 'A' && place <= 'Z' ? place - 'A' + 'a' : place);
        }
    }
    return std::nullopt;
}

WebKeyPress namedPress(const NamedKey& named, HeldModifiers held) {
    WebKeyPress press;
    press.key = named.extended.with(held);
    // Ctrl+Enter still gives Enter's code, while Alt with such a key gives only what its extended
    // forms hold.
    if (!press.key && named.typed && !held.alt) {
        press.key = KeyEvent::control(*named.typed);
    }
    press.taken = press.key && !named.functionKey && !held.ctrl && !held.alt;
    return press;
}

WebKeyPress characterPress(char32_t character, const BrowserKey& press) {
    const HeldModifiers held = press.held;
    // Both held means AltGr, so neither branch below applies and the character itself is decoded.
    const bool altGr = held.ctrl && held.alt;
    if (held.alt && !altGr) {
        const auto place = placeCharacter(press.code);
        return {place ? decodeAltCharacter(*place) : std::nullopt, false, false};
    }
    if (held.ctrl && !altGr) {
        // Ctrl with a letter types its control character, Ctrl+C among them.
        const auto place = placeCharacter(press.code);
        if (place && *place >= 'a' && *place <= 'z') {
            // "KeyC" gives 'c' - 'a' + 1 = 3. A digit's place fails the test above and gives no
            // key.
            return {KeyEvent::character(static_cast<std::uint8_t>(*place - 'a' + 1)), false, false};
        }
        return {};
    }
    const auto key = decodeCharacter(character);
    // A character that decodes to no key stays with the browser.
    return {key, key.has_value(), false};
}

} // namespace

WebKeyPress decodeBrowserKey(const BrowserKey& press) {
    if (press.meta) {
        return {};
    }
    const HeldModifiers held = press.held;
    // Has to precede the table, which also holds "Enter" and would never switch the screen. With
    // Ctrl held as well, the press goes on to the table.
    if (held.alt && !held.ctrl && press.key == "Enter") {
        return {std::nullopt, true, true};
    }
    if (const NamedKey* named = namedKey(press.key)) {
        return namedPress(*named, held);
    }
    if (held.ctrl && (press.key == "Pause" || press.key == "Cancel")) {
        // Ctrl+Break breaks as Ctrl+C does.
        return {KeyEvent::control(ControlCode::ctrlC), false, false};
    }
    if (const auto character = typedCharacter(press.key)) {
        return characterPress(*character, press);
    }
    return {};
}

} // namespace vorna
