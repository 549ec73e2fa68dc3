/*
 * Turns a line of code page 437 bytes into UTF-8 and gives it to the page to announce, unless its
 * screen reader setting is off.
 */
#include "platform/web/web_transcript.h"

#include "platform/cp437.h"
#include "platform/web/web_page.h"

#include <cstdint>
#include <string>

namespace vorna {

void PageTranscript::say(std::string_view line, Urgency urgency) {
    if (!pageListens()) {
        return;
    }
    std::string text;
    for (const char c : line) {
        // The cast keeps bytes above 127 from turning negative where char is signed.
        text += cp437ToUtf8(static_cast<std::uint8_t>(c));
    }
    vorna_page_say(text.c_str(), urgency == Urgency::assertive ? 1 : 0);
}

bool pageListens() {
    return vorna_page_screen_reader() != 0;
}

} // namespace vorna
