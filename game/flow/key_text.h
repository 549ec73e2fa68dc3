#pragma once

#include <string_view>

namespace vorna {

// A key's first character turned to upper case; only the letters a to z change.
inline char upperCaseKey(std::string_view keyText) {
    if (keyText.empty()) {
        return '\0';
    }
    const char c = keyText.front();
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace vorna
