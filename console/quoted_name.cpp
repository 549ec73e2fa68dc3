#include "console/quoted_name.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace vorna {

namespace {

// Characters that mean something to the shell wherever they stand.
constexpr std::string_view shellSpecial = " !\"$&'()*;<=>?[\\^`|";

// The length of the UTF-8 character at the start of `text` where it is one that shows (not a C1
// control); std::nullopt for a byte that begins none.
std::optional<std::size_t> printableUtf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 0;
    if (length == 0 || text.size() < length) {
        return std::nullopt;
    }
    for (std::size_t at = 1; at < length; ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            return std::nullopt;
        }
    }
    // U+0080 to U+009F are controls.
    if (lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
        return std::nullopt;
    }
    return length;
}

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// Whether the shell would read `name` as it stands.
bool standsAsItIs(std::string_view name) {
    if (name.empty() || name.front() == '#' || name.front() == '~' || name == "{" || name == "}") {
        return false;
    }
    for (std::size_t at = 0; at < name.size();) {
        const auto byte = static_cast<unsigned char>(name[at]);
        if (byte >= 0x80) {
            const auto length = printableUtf8(name.substr(at));
            if (!length) {
                return false;
            }
            at += *length;
        } else if (isControl(byte) || shellSpecial.find(name[at]) != std::string_view::npos) {
            return false;
        } else {
            ++at;
        }
    }
    return true;
}

void appendEscaped(std::string& quoted, unsigned char byte) {
    constexpr std::array<std::pair<unsigned char, char>, 7> named = {{{'\a', 'a'},
                                                                      {'\b', 'b'},
                                                                      {'\f', 'f'},
                                                                      {'\n', 'n'},
                                                                      {'\r', 'r'},
                                                                      {'\t', 't'},
                                                                      {'\v', 'v'}}};
    quoted += '\\';
    for (const auto& [control, letter] : named) {
        if (control == byte) {
            quoted += letter;
            return;
        }
    }
    quoted += static_cast<char>('0' + (byte >> 6));
    quoted += static_cast<char>('0' + ((byte >> 3) & 7));
    quoted += static_cast<char>('0' + (byte & 7));
}

} // namespace

std::string quotedName(std::string_view name) {
    if (standsAsItIs(name)) {
        return std::string(name);
    }
    // A quote and nothing else that matters inside double quotes: in double quotes.
    constexpr std::string_view specialInDoubleQuotes = "\"$`\\!";
    const bool plainBytes = std::all_of(name.begin(), name.end(), [](char c) {
        return !isControl(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80;
    });
    if (plainBytes && name.find('\'') != std::string_view::npos &&
        name.find_first_of(specialInDoubleQuotes) == std::string_view::npos) {
        return '"' + std::string(name) + '"';
    }
    // In quotes from the start, though they hold nothing before an escape; each run of escapes
    // in $'...' of its own.
    bool escaping = false;
    std::string quoted = "'";
    const auto enter = [&](bool escapes) {
        if (escaping != escapes) {
            quoted += escapes ? "'$'" : "''";
            escaping = escapes;
        }
    };
    for (std::size_t at = 0; at < name.size();) {
        const auto byte = static_cast<unsigned char>(name[at]);
        const std::optional<std::size_t> length =
            byte >= 0x80 ? printableUtf8(name.substr(at))
                         : (isControl(byte) ? std::nullopt : std::optional<std::size_t>(1));
        if (!length) {
            enter(true);
            appendEscaped(quoted, byte);
            ++at;
            continue;
        }
        enter(false);
        if (name[at] == '\'') {
            // Out of the quotes, a quote escaped, and in again.
            quoted += "'\\''";
        } else {
            quoted.append(name.substr(at, *length));
        }
        at += *length;
    }
    quoted += '\'';
    return quoted;
}

std::string quotedWord(std::string_view word) {
    return standsAsItIs(word) ? '\'' + std::string(word) + '\'' : quotedName(word);
}

} // namespace vorna
