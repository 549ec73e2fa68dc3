// Feeds the key decoder what the terminal sends, read by read, with the escape wait running out
// between reads, and checks what the decoder promises: an Esc only when the wait ends on bytes
// that begin with one or when two Escs have come together, nothing left waiting after it, and
// only named scan codes.
//
// Each input byte is a byte read, except:
//   0xFF        the escape wait ends with nothing more read
//   0xFE        the read so far ends here
//   0xFD        the keyboard ends a paste whose closing bracket has not come
// (none ever comes in UTF-8). The terminal's key strings are the Linux console's kind, so
// that strings that begin others ("ESC [ [ A", F1) are waited for.
#include "console/pc_keys.h"
#include "platform/terminal/key_decoder.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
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

std::vector<vorna::KeyString> consoleKeyStrings() {
    const std::map<std::string, std::string> capabilities = {
        {"kcuu1", "\x1b[A"}, {"kf1", "\x1b[[A"}, {"kf5", "\x1b[[E"}, {"kf6", "\x1b[17~"},
        {"kcbt", "\x1b\t"},  {"kbs", "\x7f"},    {"kent", "\x1bOM"}, {"kLFT5", "\x1b[1;5D"},
    };
    return vorna::terminalKeyStrings([&](const char* name) {
        const auto found = capabilities.find(name);
        return found == capabilities.end() ? std::string() : found->second;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<vorna::KeyString> keyStrings = consoleKeyStrings();
    vorna::KeyDecoder decoder(keyStrings, size % 2 == 0);
    const KeyEvent escape = KeyEvent::control(ControlCode::escape);
    std::string read;
    // Everything fed so far: two Escs together give an Esc without a wait.
    std::string fed;
    const auto feedRead = [&] {
        fed += read;
        for (const KeyEvent& form : decoder.feed(read)) {
            checkForm(form);
            // An Esc comes only when the escape wait runs out, or before another.
            check(form != escape || fed.find("\x1b\x1b") != std::string::npos);
        }
        read.clear();
    };
    for (std::size_t at = 0; at < size; ++at) {
        const std::uint8_t byte = data[at];
        if (byte == 0xFE) {
            feedRead();
        } else if (byte == 0xFF) {
            feedRead();
            const bool held = decoder.holdsEscape();
            for (const KeyEvent& form : decoder.escapeTimedOut()) {
                checkForm(form);
                check(form != escape || held);
            }
            check(!decoder.holdsEscape());
        } else if (byte == 0xFD) {
            feedRead();
            decoder.endPaste();
            check(!decoder.holdsPaste());
        } else {
            read.push_back(static_cast<char>(byte));
        }
    }
    feedRead();
    return 0;
}
