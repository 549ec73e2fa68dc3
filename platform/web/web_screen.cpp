/*
 * Puts the game's picture on a page's canvas and passes the page's keydowns to the game. Each
 * changed rectangle of the picture is turned into RGBA bytes and drawn by the page; a keydown is
 * decoded, handed to keyTyped, and then ends whatever wait the page is in. The clock's sleeps and
 * the screen's waits both suspend the program through vorna_page_wait.
 */
#include "platform/web/web_screen.h"

#include "platform/colour_map.h"
#include "platform/web/web_page.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

namespace vorna {

namespace {

constexpr std::size_t bytesPerPixel = 4;
constexpr PixelRect wholePicture{0, 0, pictureWidthPx, pictureHeightPx};

// The page's wait: negative waits for a key alone.
double pageWaitMs(std::optional<std::chrono::milliseconds> wait) {
    // A wait of zero stays zero; only a missing wait becomes the endless -1.
    return wait ? static_cast<double>(wait->count()) : -1;
}

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void* screen) {
    // The key and code are views into the event's own buffers, so `press` must not be kept after
    // this call.
    const BrowserKey press{event->key,
                           event->code,
                           {event->shiftKey != 0, event->ctrlKey != 0, event->altKey != 0},
                           event->metaKey != 0};
    // EM_TRUE prevents the browser's own action for the key.
    return static_cast<WebScreen*>(screen)->keyDown(press) ? EM_TRUE : EM_FALSE;
}

} // namespace

// The fill sets every alpha byte to opaque once; upload writes only the three colour bytes after
// it.
CanvasView::CanvasView()
    : rgba_(static_cast<std::size_t>(pictureWidthPx) * pictureHeightPx * bytesPerPixel, 0xFF) {}

bool CanvasView::present(const Screen& screen, const CursorState& cursor, BlinkPhase phase) {
    const auto changes = picture_.draw(screen, cursor, phase);
    for (const PixelRect& change : changes) {
        upload(change);
    }
    return !changes.empty();
}

void CanvasView::show() {
    upload(wholePicture);
}

void CanvasView::setInverted(bool inverted) {
    if (inverted == inverted_) {
        return;
    }
    inverted_ = inverted;
    // No cell of the picture has changed, but every pixel's colour has, so the whole picture goes
    // out again.
    show();
}

void CanvasView::upload(const PixelRect& area) {
    const auto pixels = picture_.pixels();
    for (int y = area.y; y < area.y + area.height; ++y) {
        const auto row = static_cast<std::size_t>(y) * pictureWidthPx;
        for (int x = area.x; x < area.x + area.width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x);
            const std::uint32_t rgb = inverted_ ? oppositeColour(pixels[at]) : pixels[at];
            // The buffer covers the whole picture, 720 pixels to a row: x 10, y 2 is pixel 1450,
            // at byte 5800.
            std::uint8_t* out = rgba_.data() + at * bytesPerPixel;
            // Red sits in bits 16 to 23: 0xAA5500 goes out as AA, 55, 00.
            out[0] = static_cast<std::uint8_t>(rgb >> 16);
            out[1] = static_cast<std::uint8_t>(rgb >> 8);
            out[2] = static_cast<std::uint8_t>(rgb);
        }
    }
    vorna_page_draw(rgba_.data(), area.x, area.y, area.width, area.height);
}

WebScreen::WebScreen(Clock& clock) : PictureDevice(clock, "the page was closed") {
    showOn(&canvas_);
    // Listening on the window takes keys whichever element has the focus. The page now holds
    // `this`, which the destructor must take back.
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
        // The key goes in before the wake, so the resumed program finds it.
        keyTyped(*decoded.key);
        vorna_page_wake();
    }
    // A key can reach the game and still be the browser's: F5 gives a key but is not taken.
    return decoded.taken;
}

void WebScreen::present(const Screen& screen, const CursorState& cursor) {
    // A visible cursor counts as a line being typed; the page hears of it only when that changes.
    if (cursor.visible != typing_) {
        typing_ = cursor.visible;
        vorna_page_line_input(typing_ ? 1 : 0);
    }
    PictureDevice::present(screen, cursor);
}

void WebScreen::showGameOver(bool over) {
    vorna_page_game_over(over ? 1 : 0);
}

bool WebScreen::waitForEvent(std::optional<std::chrono::milliseconds> wait) {
    // The page does not say whether a key or the timer ended the wait: the clock tells.
    vorna_page_wait(pageWaitMs(wait));
    return true;
}

TimeOfDay PageClock::timeOfDay() {
    int fields[4] = {};
    vorna_page_time_of_day(fields);
    return {fields[0], fields[1], fields[2], fields[3]};
}

std::chrono::microseconds PageClock::now() {
    // The fraction of a microsecond is dropped: 12.3456 ms gives 12345.
    return std::chrono::microseconds(static_cast<long long>(emscripten_get_now() * 1000.0));
}

void PageClock::sleepFor(std::chrono::microseconds duration) {
    if (duration > std::chrono::microseconds::zero()) {
        const auto start = now();
        vorna_page_wait(pageWaitMs(waitBefore(start, start + duration)));
    }
}

} // namespace vorna
