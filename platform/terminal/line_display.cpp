#include "platform/terminal/line_display.h"

#include "platform/cp437.h"

#include <cstdint>
#include <string>

namespace vorna {

void LineDisplay::present(const Screen&, const CursorState& cursor) {
    if (!session_.usable()) {
        session_.lose();
    }
    readsLine_ = cursor.visible;
}

void LineDisplay::say(std::string_view line, Urgency) {
    std::string text;
    for (const char c : line) {
        const auto byte = static_cast<std::uint8_t>(c);
        text += session_.utf8() ? cp437ToUtf8(byte) : std::string(1, cp437ToAscii(byte));
    }
    // Raw mode sends a line feed as it is, so the line break is written whole.
    text += "\r\n";
    if (!session_.write(text)) {
        session_.lose();
    }
}

void LineDisplay::ringBell() {
    session_.write("\a");
}

} // namespace vorna
