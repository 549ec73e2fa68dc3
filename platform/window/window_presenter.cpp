/*
 * Opens an SDL window and keeps the scaled picture of the cells in it. For a frame, present asks
 * the picture which rectangles changed, maps each into the window and paints it; when the window's
 * size differs from the last whole frame's, showAll redraws everything instead. The frames' size
 * must be asked before painting, as they take their surface or bounds from that call, and painted
 * parts are handed on by send. shownSize_ and shownArea_, set by showAll, are what later partial
 * frames are measured against.
 */
#include "platform/window/window_presenter.h"

#include "platform/sdl_functions.h"
#include "platform/window/picture_scaling.h"
#include "platform/window/window_icon.h"

#include <algorithm>

namespace vorna {

namespace {

std::string sdlError(const SdlFunctions& sdl, const char* what) {
    return std::string(what) + ": " + sdl.GetError();
}

constexpr int bytesPerPixel = sizeof(std::uint32_t);
// The most pixels scaled at a time: large parts go out in bands of rows, so that the buffer
// stays small at any window size.
constexpr int mostPixelsAtATime = 256 * 1024;

// The frames through SDL's window surface: the pixels converted into the surface's format,
// then the parts put shown.
class SurfaceFrames final : public WindowFrames {
public:
    SurfaceFrames(const SdlFunctions& sdl, SDL_Window* window) : sdl_(sdl), window_(window) {}

    // Called before each frame, since SDL invalidates the old surface when the window is resized.
    // Without a surface the size is empty and put does nothing.
    PixelRect size() override {
        // A resized window gets a new surface.
        surface_ = sdl_.GetWindowSurface(window_);
        return surface_ == nullptr ? PixelRect{} : PixelRect{0, 0, surface_->w, surface_->h};
    }

    void put(const PixelRect& area, std::span<const std::uint32_t> pixels) override {
        if (surface_ == nullptr) {
            return;
        }
        // The pitch counts bytes, hence the byte pointer: with a pitch of 2880 and 4 bytes a
        // pixel, the pixel at x 10, y 2 lies 2 * 2880 + 10 * 4 = 5800 bytes in.
        auto* target = static_cast<std::uint8_t*>(surface_->pixels) +
                       static_cast<std::ptrdiff_t>(area.y) * surface_->pitch +
                       static_cast<std::ptrdiff_t>(area.x) * surface_->format->BytesPerPixel;
        // The source rows must be packed without gaps, as their pitch is taken from the part's
        // width.
        sdl_.ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_RGB888, pixels.data(),
                           area.width * bytesPerPixel, surface_->format->format, target,
                           surface_->pitch);
        parts_.push_back({area.x, area.y, area.width, area.height});
    }

    void send() override {
        if (surface_ != nullptr && !parts_.empty()) {
            sdl_.UpdateWindowSurfaceRects(window_, parts_.data(), static_cast<int>(parts_.size()));
        }
        parts_.clear();
    }

private:
    const SdlFunctions& sdl_;
    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;
    std::vector<SDL_Rect> parts_;
};

} // namespace

WindowPresenter::Opening WindowPresenter::open(const SdlLibrary& library,
                                               const WindowShape& shape) {
    if (!library.running(SdlLibrary::Subsystem::video)) {
        return {nullptr, "SDL video is not started"};
    }
    const SdlFunctions& sdl = library.functions();
    // Owned from the start, so that each early return below also destroys whatever was opened.
    std::unique_ptr<WindowPresenter> presenter(new WindowPresenter(sdl, shape.scaling));
    const Uint32 flags =
        SDL_WINDOW_RESIZABLE | (shape.fullScreen ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : 0U);
    presenter->window_ = sdl.CreateWindow("vorna", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          shape.widthPx, shape.heightPx, flags);
    if (presenter->window_ == nullptr) {
        return {nullptr, sdlError(sdl, "no window opens")};
    }
    presenter->setIcon();
    sdl.SetWindowMinimumSize(presenter->window_, minimumWindowWidthPx, minimumWindowHeightPx);
    presenter->xWindow_ = XWindowLink::of(sdl, presenter->window_);
    if (shape.fullScreen) {
        presenter->placeWithoutWindowManager(true);
    }
    // This may still leave frames_ empty, when the X window's pixels are not plain 24-bit RGB; the
    // surface then serves.
    if (presenter->xWindow_) {
        presenter->frames_ = presenter->xWindow_->frames(sdl, presenter->window_);
    }
    if (!presenter->frames_) {
        // The window surface in the driver's own memory, not a texture that SDL would draw
        // through an OpenGL renderer: that brings the driver's libraries, threads and memory
        // (about 90 MB and 30 threads with Mesa's software driver). The player's
        // SDL_FRAMEBUFFER_ACCELERATION wins.
        sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // The hint has to be set before the first request for the surface, which comes with size
        // below.
        presenter->frames_ = std::make_unique<SurfaceFrames>(sdl, presenter->window_);
    }
    const PixelRect size = presenter->frames_->size();
    if (size.width <= 0 || size.height <= 0) {
        // The error text is copied before the presenter is destroyed on return, as its SDL calls
        // could replace it.
        return {nullptr, sdlError(sdl, "the window cannot be drawn")};
    }
    // Black until the first frame.
    presenter->showAll(size);
    return {std::move(presenter), {}};
}

WindowPresenter::~WindowPresenter() {
    // The frames go first: they draw into the window.
    frames_.reset();
    // A window already destroyed from outside sends no more unmap events, so one is put back into
    // Xlib's queue before SDL takes the window down.
    if (xWindow_ && !xWindow_->exists()) {
        xWindow_->reportUnmapped();
    }
    if (window_ != nullptr) {
        sdl_.DestroyWindow(window_);
    }
}

void WindowPresenter::setIcon() {
    const IconDrawing drawing = windowIconDrawing();
    std::vector<std::uint32_t> pixels = iconPixels(drawing);
    // The surface borrows the vector's memory, so it must be freed before pixels goes out of
    // scope.
    SDL_Surface* icon =
        sdl_.CreateRGBSurfaceWithFormatFrom(pixels.data(), drawing.size, drawing.size, 32,
                                            drawing.size * bytesPerPixel, SDL_PIXELFORMAT_ARGB8888);
    // A window without its icon still plays.
    if (icon != nullptr) {
        sdl_.SetWindowIcon(window_, icon);
        sdl_.FreeSurface(icon);
    }
}

bool WindowPresenter::present(const Screen& screen, const CursorState& cursor, BlinkPhase phase) {
    const auto changes = picture_.draw(screen, cursor, phase);
    if (changes.empty()) {
        return false;
    }
    const PixelRect size = frames_->size();
    // At a new size shownArea_ no longer fits, so single changes would land in the wrong place.
    // The picture already holds them, and the whole frame shows them.
    if (size != shownSize_) {
        showAll(size);
        return true;
    }
    for (const PixelRect& change : changes) {
        paint(windowRectOf(change, shownArea_));
    }
    frames_->send();
    return true;
}

void WindowPresenter::show() {
    showAll(frames_->size());
}

// Records the size and place before painting, because paint scales against shownArea_.
void WindowPresenter::showAll(const PixelRect& size) {
    const PixelRect area = placePicture(size.width, size.height, scaling_);
    shownSize_ = size;
    shownArea_ = area;
    const int below = area.y + area.height;
    const int right = area.x + area.width;
    // The strips above and below take the full width, those beside only the picture's height, so
    // nothing is painted twice. With a 720x400 picture at 40, 50 in an 800x500 window, they are
    // two of 800x50 and two of 40x400. Empty strips are skipped by paint.
    const PixelRect around[] = {
        {0, 0, size.width, area.y},
        {0, below, size.width, size.height - below},
        {0, area.y, area.x, area.height},
        {right, area.y, size.width - right, area.height},
    };
    for (const PixelRect& part : around) {
        paint(part, true);
    }
    paint(area);
    frames_->send();
}

void WindowPresenter::paint(const PixelRect& part, bool black) {
    if (part.width <= 0 || part.height <= 0) {
        return;
    }
    if (const std::optional<FrameRoom> room = frames_->roomFor(part)) {
        if (black) {
            for (int y = 0; y < part.height; ++y) {
                // The room begins at the part's own first pixel, so rows count from 0, not from
                // part.y. Only the part's width is filled, as a longer stride runs over its
                // neighbours' pixels.
                std::fill_n(room->pixels.begin() + static_cast<std::ptrdiff_t>(y * room->stridePx),
                            part.width, 0U);
            }
        } else {
            scalePicture(picture_, shownArea_, part, inverted_, room->pixels, room->stridePx);
        }
        return;
    }
    // A part 1920 wide goes out 136 rows at a time, so 1080 rows make seven full bands and one of
    // 128. At least one row is taken, or the loop would not advance for a part wider than the
    // limit.
    const int rowsAtATime = std::max(1, mostPixelsAtATime / part.width);
    for (int top = part.y; top < part.y + part.height; top += rowsAtATime) {
        const PixelRect piece{part.x, top, part.width,
                              std::min(rowsAtATime, part.y + part.height - top)};
        pixels_.resize(static_cast<std::size_t>(piece.width) * piece.height);
        if (black) {
            std::ranges::fill(pixels_, 0U);
        } else {
            scalePicture(picture_, shownArea_, piece, inverted_, pixels_);
        }
        // The next band overwrites pixels_, so put must have finished with them when it returns.
        frames_->put(piece, pixels_);
    }
}

// An inversion changes no cell, so present would not notice it; the whole window is shown again.
void WindowPresenter::setInverted(bool inverted) {
    if (inverted == inverted_) {
        return;
    }
    inverted_ = inverted;
    show();
}

// Draws nothing itself: the caller shows the window again afterwards.
void WindowPresenter::toggleFullScreen() {
    const bool entering = !fullScreen();
    sdl_.SetWindowFullscreen(window_, entering ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : 0U);
    placeWithoutWindowManager(entering);
}

void WindowPresenter::placeWithoutWindowManager(bool fullScreen) {
    if (!xWindow_ || xWindow_->windowManagerRuns()) {
        return;
    }
    if (!fullScreen) {
        // Empty if the window never took the screen's place itself; then there is nothing to
        // restore.
        if (windowedPlace_) {
            xWindow_->place(*windowedPlace_);
            windowedPlace_.reset();
        }
        return;
    }
    SDL_Rect screen{};
    // A negative display index means that SDL failed to find it, and the first display is used.
    if (sdl_.GetDisplayBounds(std::max(sdl_.GetWindowDisplayIndex(window_), 0), &screen) != 0) {
        return;
    }
    // Read before the move below, and kept if already set, so that the full screen's own place is
    // not saved as the windowed one.
    if (!windowedPlace_) {
        windowedPlace_ = xWindow_->geometry();
    }
    xWindow_->place({screen.x, screen.y, screen.w, screen.h});
}

bool WindowPresenter::fullScreen() const {
    // The desktop full screen flag includes this bit, so the test holds for it too.
    return (sdl_.GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

std::uint32_t WindowPresenter::windowId() const {
    return sdl_.GetWindowID(window_);
}

} // namespace vorna
