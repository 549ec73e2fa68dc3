/*
 * Starts SDL's video, opens a presenter on it and turns SDL's events into keys, redraws or the
 * loss of the device. The base class draws through the presenter given to showOn and gets its
 * events through waitForEvent and takeWaitingEvents, which both pass them to handle. A closing
 * event only marks the device lost; the window itself stays until close, which undoes the
 * constructor's steps. An empty presenter_ means closed.
 */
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

// Without the library there is no table of functions to ask GetError from, so that case has its
// own text.
std::string openingError(const SdlLibrary& sdl) {
    if (!sdl.loaded()) {
        return "no window opens: SDL 2 (libSDL2-2.0.so.0) cannot be loaded";
    }
    return std::string("no window opens: ") + sdl.functions().GetError();
}

// Empty when SDL cannot tell, so openingWindowSize must cope with 0 by 0.
PixelRect usableDesktop(const SdlFunctions& sdl) {
    SDL_Rect bounds{};
    if (sdl.GetDisplayUsableBounds(0, &bounds) != 0) {
        return {};
    }
    return {bounds.x, bounds.y, bounds.w, bounds.h};
}

} // namespace

Window::Window(SdlLibrary& sdl, Clock& clock, const WindowOptions& options)
    : PictureDevice(clock, closedMessage), sdl_(sdl) {
    if (!sdl_.start(SdlLibrary::Subsystem::video)) {
        throw std::runtime_error(openingError(sdl_));
    }
    const SdlFunctions& functions = sdl_.functions();
    const PixelRect desktop = usableDesktop(functions);
    const PixelRect size = openingWindowSize(desktop.width, desktop.height);
    auto opening =
        WindowPresenter::open(sdl_, {size.width, size.height, options.fullScreen, options.scaling});
    if (!opening.presenter) {
        // A constructor that throws gets no destructor call, so the video started above is stopped
        // here.
        sdl_.stop(SdlLibrary::Subsystem::video);
        throw std::runtime_error(opening.error);
    }
    presenter_ = std::move(opening.presenter);
    showOn(presenter_.get());
    if (const auto& xWindow = presenter_->xWindow()) {
        tolerateLossOfXWindow(xWindow->id());
    }
    // SDL sends text events only while text input is on, and WindowKeys takes typed characters
    // from them.
    functions.StartTextInput();
    armEndingSignals(nullptr);
}

Window::~Window() {
    close();
}

// The order matters: the base class lets go of the presenter before it is destroyed, and the
// window goes while SDL's video still runs.
void Window::close() {
    if (!presenter_) {
        return;
    }
    disarmEndingSignals();
    lose();
    showOn(nullptr);
    presenter_.reset();
    sdl_.stop(SdlLibrary::Subsystem::video);
}

std::uint32_t Window::windowId() const {
    return presenter_ ? presenter_->windowId() : 0;
}

bool Window::fullScreen() const {
    return presenter_ && presenter_->fullScreen();
}

// Handles one event at most; false means that none came in time. A wait too long for SDL's int is
// cut to INT_MAX: 3,000,000,000 ms becomes 2,147,483,647.
bool Window::waitForEvent(std::optional<std::chrono::milliseconds> wait) {
    // -1 waits for an event alone.
    const int waitMs = wait ? static_cast<int>(std::min<long long>(wait->count(), INT_MAX)) : -1;
    SDL_Event event;
    if (sdl_.functions().WaitEventTimeout(&event, waitMs) != 1) {
        return false;
    }
    handle(event);
    return true;
}

void Window::takeWaitingEvents() {
    SDL_Event event;
    // The loss is checked before each poll, so events behind a closing one stay in SDL's queue.
    while (!lost() && sdl_.functions().PollEvent(&event) == 1) {
        handle(event);
    }
}

void Window::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        lose();
        return;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            lose();
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            // SDL reports another client's destroying the window on X only as its unmapping.
            // (Its system events would tell, but each of them sets off SDL's wake-up event
            // for the next wait, which comes back as another.)
            if (presenter_->xWindow() && !presenter_->xWindow()->exists()) {
                lose();
            }
            break;
        // The cells need not have changed here, and present alone would then draw nothing.
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            showAgain();
            break;
        default:
            break;
        }
        return;
    default:
        break;
    }
    const WindowInput input = keys_.feed(event);
    for (const KeyEvent& key : input.keys) {
        keyTyped(key);
    }
    if (input.toggleFullScreen) {
        presenter_->toggleFullScreen();
        showAgain();
    }
}

} // namespace vorna
