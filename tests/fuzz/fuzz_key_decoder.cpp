// Feeds the key decoder what the terminal reads, with the escape wait running out between keys,
// and checks what the decoder promises: at most one PC form per key read, an Esc only when the
// wait ends after an Esc alone, and only named scan codes.
//
// Each input byte is one character read, except:
//   0xFF        the escape wait ends with nothing read
//   0xFE a b    a curses key code from KEY_MIN on, (a * 256 + b) places past it (the run-time
//               codes of the terminfo-named keys lie just past KEY_MAX)
//   0xFD a b c  a wide character, the code point a * 65536 + b * 256 + c
#include "console/pc_keys.h"
#include "platform/terminal/key_decoder.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <curses.h>
#include <utility>
#include <vector>

namespace {

using vorna::ControlCode;
using vorna::KeyEvent;
using vorna::ScanCode;

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// The runs of consecutive scan codes that have a name.
constexpr std::array<std::pair<ScanCode, ScanCode>, 10> namedRuns = {{
    {ScanCode::shiftTab, ScanCode::altP},
    {ScanCode::altA, ScanCode::altL},
    {ScanCode::altZ, ScanCode::altM},
    {ScanCode::f1, ScanCode::f10},
    {ScanCode::home, ScanCode::pageUp},
    {ScanCode::left, ScanCode::left},
    {ScanCode::right, ScanCode::right},
    {ScanCode::end, ScanCode::altF10},
    {ScanCode::ctrlLeft, ScanCode::alt0},
    {ScanCode::ctrlPageUp, ScanCode::f12},
}};

bool named(std::uint8_t scanCode) {
    for (const auto& [first, last] : namedRuns) {
        if (scanCode >= vorna::byteOf(first) && scanCode <= vorna::byteOf(last)) {
            return true;
        }
    }
    return false;
}

void checkForm(const KeyEvent& form) {
    if (form.kind == KeyEvent::Kind::extended) {
        check(named(form.code));
    } else {
        // A character 0 would read as the start of an extended key.
        check(form.code != vorna::byteOf(ControlCode::extendedKeyPrefix));
    }
}

std::vector<std::pair<int, ScanCode>> runTimeCodes() {
    std::vector<std::pair<int, ScanCode>> codes;
    int code = KEY_MAX + 1;
    for (const vorna::NamedKey& key : vorna::namedKeys()) {
        codes.emplace_back(code++, key.scanCode);
    }
    return codes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::pair<int, ScanCode>> codes = runTimeCodes();
    vorna::KeyDecoder decoder(codes);
    const KeyEvent escape = KeyEvent::control(ControlCode::escape);
    std::size_t at = 0;
    const auto next = [&] { return at < size ? data[at++] : std::uint8_t{0}; };
    while (at < size) {
        const std::uint8_t byte = next();
        if (byte == 0xFF) {
            const bool held = decoder.holdsEscape();
            const std::optional<KeyEvent> form = decoder.escapeTimedOut();
            check(!decoder.holdsEscape());
            check(!form || (held && *form == escape));
            continue;
        }
        vorna::RawKey key{vorna::RawKey::Kind::character, byte};
        if (byte == 0xFE) {
            const int offset = next() * 256;
            key = {vorna::RawKey::Kind::keyCode, KEY_MIN + offset + next()};
        } else if (byte == 0xFD) {
            const int high = next() * 65536;
            const int middle = next() * 256;
            key.code = high + middle + next();
        }
        const std::vector<KeyEvent> forms = decoder.feed(key);
        check(forms.size() <= 1);
        for (const KeyEvent& form : forms) {
            checkForm(form);
            // An Esc comes only when the escape wait runs out.
            check(form != escape);
        }
    }
    return 0;
}
