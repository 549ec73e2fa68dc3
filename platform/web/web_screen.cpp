#include "platform/web/web_screen.h"

#include "platform/colour_map.h"
#include "platform/deadline.h"
#include "platform/web/web_page.h"

#include <algorithm>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

namespace vorna {

namespace {

constexpr std::size_t bytesPerPixel = 4;
// How long the visual bell shows the picture inverted, as in the window.
constexpr std::chrono::microseconds flashLength{100'000};

// The wait for the page in whole milliseconds, rounded up so that it never ends before `until`
// (a browser's timer may drop the fraction of a millisecond); negative waits for a key alone.
double waitMs(std::chrono::microseconds now, std::optional<std::chrono::microseconds> until) {
    if (!until) {
        return -1;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*until - now);
    return static_cast<double>(std::max<long long>(wait.count(), 0));
}

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void* screen) {
    const BrowserKey press{event->key,
                           event->code,
                           {event->shiftKey != 0, event->ctrlKey != 0, event->altKey != 0},
                           event->metaKey != 0};
    return static_cast<WebScreen*>(screen)->keyDown(press) ? EM_TRUE : EM_FALSE;
}

} // namespace

WebScreen::WebScreen(Clock& clock)
    : clock_(clock),
      rgba_(static_cast<std::size_t>(pictureWidthPx) * pictureHeightPx * bytesPerPixel, 0xFF) {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKeyDown);
}

WebScreen::~WebScreen() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
}

bool WebScreen::keyDown(const BrowserKey& press) {
    const WebKeyPress decoded = decodeBrowserKey(press);
    if (decoded.toggleFullScreen) {
        // Within the key's own handler, where the browser lets a page go full screen.
        vorna_page_toggle_full_screen();
    }
    if (decoded.key) {
        pending_.push_back(*decoded.key);
        vorna_page_wake();
    }
    return decoded.taken;
}

void WebScreen::present(const Screen& screen, const CursorState& cursor) {
    latest_ = screen;
    cursor_ = cursor;
    presented_ = true;
    if (cursor.visible != typing_) {
        typing_ = cursor.visible;
        vorna_page_line_input(typing_ ? 1 : 0);
    }
    refresh(clock_.now());
}

std::optional<KeyEvent> WebScreen::nextKey(std::chrono::milliseconds timeout) {
    if (timeout > std::chrono::milliseconds::zero()) {
        serviceUntil(deadlineAfter(clock_.now(), timeout), true);
    }
    if (pending_.empty()) {
        return std::nullopt;
    }
    const KeyEvent key = pending_.front();
    pending_.pop_front();
    return key;
}

void WebScreen::dropTypedAhead() {
    pending_.clear();
}

void WebScreen::idleFor(std::chrono::microseconds duration) {
    serviceUntil(clock_.now() + std::max(duration, Time::zero()), false);
}

void WebScreen::showGameOver(bool over) {
    vorna_page_game_over(over ? 1 : 0);
}

void WebScreen::flash() {
    const bool shown = flashEnds_.has_value();
    flashEnds_ = clock_.now() + flashLength;
    if (!shown) {
        upload({0, 0, pictureWidthPx, pictureHeightPx});
    }
}

void WebScreen::serviceUntil(std::optional<Time> until, bool untilKey) {
    for (;;) {
        if (untilKey && !pending_.empty()) {
            return;
        }
        const Time now = clock_.now();
        refresh(now);
        if (until && now >= *until) {
            return;
        }
        vorna_page_wait(waitMs(now, earliest(until, nextChange(now))));
    }
}

void WebScreen::refresh(Time now) {
    if (flashEnds_ && now >= *flashEnds_) {
        flashEnds_.reset();
        upload({0, 0, pictureWidthPx, pictureHeightPx});
    }
    if (!presented_) {
        return;
    }
    for (const PixelRect& change : picture_.draw(latest_, cursor_, blinkPhaseAt(now))) {
        upload(change);
    }
}

std::optional<WebScreen::Time> WebScreen::nextChange(Time now) const {
    const auto blink = presented_ ? nextBlinkChange(now, latest_, cursor_) : std::nullopt;
    return earliest(blink, flashEnds_);
}

void WebScreen::upload(const PixelRect& area) {
    const auto pixels = picture_.pixels();
    const bool inverted = flashEnds_.has_value();
    for (int y = area.y; y < area.y + area.height; ++y) {
        const auto row = static_cast<std::size_t>(y) * pictureWidthPx;
        for (int x = area.x; x < area.x + area.width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x);
            const std::uint32_t rgb = inverted ? oppositeColour(pixels[at]) : pixels[at];
            std::uint8_t* out = rgba_.data() + at * bytesPerPixel;
            out[0] = static_cast<std::uint8_t>(rgb >> 16);
            out[1] = static_cast<std::uint8_t>(rgb >> 8);
            out[2] = static_cast<std::uint8_t>(rgb);
        }
    }
    vorna_page_draw(rgba_.data(), area.x, area.y, area.width, area.height);
}

TimeOfDay PageClock::timeOfDay() {
    int fields[4] = {};
    vorna_page_time_of_day(fields);
    return {fields[0], fields[1], fields[2], fields[3]};
}

std::chrono::microseconds PageClock::now() {
    return std::chrono::microseconds(static_cast<long long>(emscripten_get_now() * 1000.0));
}

void PageClock::sleepFor(std::chrono::microseconds duration) {
    if (duration > std::chrono::microseconds::zero()) {
        vorna_page_wait(waitMs(now(), now() + duration));
    }
}

} // namespace vorna
