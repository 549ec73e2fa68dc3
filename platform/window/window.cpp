#include "platform/window/window.h"

#include "platform/sdl_functions.h"
#include "platform/signal_cleanup.h"
#include "platform/window/picture_placement.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

namespace vorna {

namespace {

constexpr const char* closedMessage = "the window was closed";
// How long the visual bell shows the picture inverted.
constexpr std::chrono::microseconds flashLength{100'000};

std::string openingError(const SdlLibrary& sdl) {
    if (!sdl.loaded()) {
        return "no window opens: SDL 2 (libSDL2-2.0.so.0) cannot be loaded";
    }
    return std::string("no window opens: ") + sdl.functions().GetError();
}

PixelRect usableDesktop(const SdlFunctions& sdl) {
    SDL_Rect bounds{};
    if (sdl.GetDisplayUsableBounds(0, &bounds) != 0) {
        return {};
    }
    return {bounds.x, bounds.y, bounds.w, bounds.h};
}

// The wait for SDL_WaitEventTimeout in whole milliseconds, rounded up so that it never ends
// before `until`; -1 waits for an event alone.
int waitMs(std::chrono::microseconds now, std::optional<std::chrono::microseconds> until) {
    if (!until) {
        return -1;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, INT_MAX));
}

} // namespace

Window::Window(SdlLibrary& sdl, Clock& clock, const WindowOptions& options)
    : sdl_(sdl), clock_(clock) {
    if (!sdl_.start(SdlLibrary::Subsystem::video)) {
        throw std::runtime_error(openingError(sdl_));
    }
    const SdlFunctions& functions = sdl_.functions();
    const PixelRect desktop = usableDesktop(functions);
    const PixelRect size = openingWindowSize(desktop.width, desktop.height);
    auto opening =
        WindowPresenter::open(sdl_, {size.width, size.height, options.fullScreen, options.scaling});
    if (!opening.presenter) {
        sdl_.stop(SdlLibrary::Subsystem::video);
        throw std::runtime_error(opening.error);
    }
    presenter_ = std::move(opening.presenter);
    if (const auto& xWindow = presenter_->xWindow()) {
        tolerateLossOfXWindow(xWindow->id());
    }
    functions.StartTextInput();
    armEndingSignals(nullptr);
}

Window::~Window() {
    close();
}

void Window::close() {
    if (!presenter_) {
        return;
    }
    disarmEndingSignals();
    presenter_.reset();
    sdl_.stop(SdlLibrary::Subsystem::video);
    closed_ = true;
}

std::uint32_t Window::windowId() const {
    return presenter_ ? presenter_->windowId() : 0;
}

bool Window::fullScreen() const {
    return presenter_ && presenter_->fullScreen();
}

void Window::throwIfClosed() const {
    if (closed_) {
        throw DeviceLost(closedMessage);
    }
}

void Window::present(const Screen& screen, const CursorState& cursor) {
    throwIfClosed();
    latest_ = screen;
    cursor_ = cursor;
    presented_ = true;
    handleWaitingEvents();
    throwIfClosed();
    refresh(clock_.now());
}

std::optional<KeyEvent> Window::nextKey(std::chrono::milliseconds timeout) {
    throwIfClosed();
    serviceUntil(deadlineAfter(clock_.now(), timeout), true);
    throwIfClosed();
    if (pending_.empty()) {
        return std::nullopt;
    }
    const KeyEvent key = pending_.front();
    pending_.pop_front();
    return key;
}

void Window::dropTypedAhead() {
    throwIfClosed();
    handleWaitingEvents();
    throwIfClosed();
    pending_.clear();
}

void Window::idleFor(std::chrono::microseconds duration) {
    if (closed_) {
        return;
    }
    const auto durationMs = std::chrono::ceil<std::chrono::milliseconds>(duration);
    serviceUntil(deadlineAfter(clock_.now(), durationMs), false);
}

void Window::flash() {
    if (closed_) {
        return;
    }
    flashEnds_ = clock_.now() + flashLength;
    presenter_->setInverted(true);
}

void Window::serviceUntil(std::optional<Time> until, bool untilKey) {
    for (;;) {
        handleWaitingEvents();
        if (closed_ || (untilKey && !pending_.empty())) {
            return;
        }
        const Time now = clock_.now();
        refresh(now);
        if (until && now >= *until) {
            return;
        }
        const std::optional<Time> change = nextChange(now);
        const std::optional<Time> wake = earliest(until, change);
        SDL_Event event;
        if (sdl_.functions().WaitEventTimeout(&event, waitMs(now, wake)) == 1) {
            handle(event);
        } else if (until && wake == until) {
            // The wait ran to its end, whatever the clock says.
            return;
        }
    }
}

void Window::handleWaitingEvents() {
    SDL_Event event;
    while (!closed_ && sdl_.functions().PollEvent(&event) == 1) {
        handle(event);
    }
}

void Window::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        closed_ = true;
        return;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            // SDL reports another client's destroying the window on X only as its unmapping.
            // (Its system events would tell, but each of them sets off SDL's wake-up event
            // for the next wait, which comes back as another.)
            if (presenter_->xWindow() && !presenter_->xWindow()->exists()) {
                closed_ = true;
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            showAgain_ = true;
            break;
        default:
            break;
        }
        return;
    default:
        break;
    }
    const WindowInput input = keys_.feed(event);
    pending_.insert(pending_.end(), input.keys.begin(), input.keys.end());
    if (input.toggleFullScreen) {
        presenter_->toggleFullScreen();
        showAgain_ = true;
    }
}

void Window::refresh(Time now) {
    if (closed_) {
        return;
    }
    if (flashEnds_ && now >= *flashEnds_) {
        flashEnds_.reset();
        presenter_->setInverted(false);
    }
    const bool shown = presented_ && presenter_->present(latest_, cursor_, blinkPhaseAt(now));
    if (showAgain_ && !shown) {
        presenter_->show();
    }
    showAgain_ = false;
}

std::optional<Window::Time> Window::nextChange(Time now) const {
    const auto blink = presented_ ? nextBlinkChange(now, latest_, cursor_) : std::nullopt;
    return earliest(blink, flashEnds_);
}

} // namespace vorna
