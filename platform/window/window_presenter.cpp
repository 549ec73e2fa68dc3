#include "platform/window/window_presenter.h"

#include "platform/colour_map.h"
#include "platform/sdl_functions.h"
#include "platform/window/picture_placement.h"
#include "platform/window/window_icon.h"

#include <algorithm>

namespace vorna {

namespace {

std::string sdlError(const SdlFunctions& sdl, const char* what) {
    return std::string(what) + ": " + sdl.GetError();
}

constexpr int bytesPerPixel = sizeof(std::uint32_t);

} // namespace

WindowPresenter::Opening WindowPresenter::open(const SdlLibrary& library, int widthPx,
                                               int heightPx) {
    if (!library.running(SdlLibrary::Subsystem::video)) {
        return {nullptr, "SDL video is not started"};
    }
    const SdlFunctions& sdl = library.functions();
    std::unique_ptr<WindowPresenter> presenter(new WindowPresenter(sdl));
    presenter->window_ =
        sdl.CreateWindow("vorna", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, widthPx, heightPx,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (presenter->window_ == nullptr) {
        return {nullptr, sdlError(sdl, "no window opens")};
    }
    presenter->setIcon();
    // SDL's own renderer, which scales the picture on the processor and hands the window its
    // pixels: a frame comes only when cells or phases change, and this spares the run an
    // OpenGL driver's libraries, threads and memory (about 90 MB and 30 threads with Mesa's
    // software driver). The player's SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION win.
    sdl.SetHint(SDL_HINT_RENDER_DRIVER, "software");
    sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    presenter->renderer_ = sdl.CreateRenderer(presenter->window_, -1, 0);
    if (presenter->renderer_ == nullptr) {
        return {nullptr, sdlError(sdl, "the window cannot be drawn")};
    }
    // 0xRRGGBB in 32 bits, as the picture holds its pixels.
    presenter->texture_ =
        sdl.CreateTexture(presenter->renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                          pictureWidthPx, pictureHeightPx);
    if (presenter->texture_ == nullptr ||
        sdl.SetTextureScaleMode(presenter->texture_, SDL_ScaleModeNearest) != 0) {
        return {nullptr, sdlError(sdl, "the picture has no texture")};
    }
    // Black until the first frame, as a texture's first content is undefined.
    presenter->upload({0, 0, pictureWidthPx, pictureHeightPx});
    return {std::move(presenter), {}};
}

WindowPresenter::~WindowPresenter() {
    if (texture_ != nullptr) {
        sdl_.DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        sdl_.DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        sdl_.DestroyWindow(window_);
    }
}

void WindowPresenter::setIcon() {
    const IconDrawing drawing = windowIconDrawing();
    std::vector<std::uint32_t> pixels = iconPixels(drawing);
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
    for (const PixelRect& change : changes) {
        upload(change);
    }
    show();
    return true;
}

void WindowPresenter::upload(const PixelRect& change) {
    const SDL_Rect area{change.x, change.y, change.width, change.height};
    const auto pixels = picture_.pixels();
    const auto* first =
        pixels.data() + static_cast<std::size_t>(change.y) * pictureWidthPx + change.x;
    if (!inverted_) {
        sdl_.UpdateTexture(texture_, &area, first, pictureWidthPx * bytesPerPixel);
        return;
    }
    invertedPixels_.resize(static_cast<std::size_t>(change.width) * change.height);
    auto out = invertedPixels_.begin();
    for (int y = 0; y < change.height; ++y) {
        const auto* row = first + static_cast<std::size_t>(y) * pictureWidthPx;
        out = std::transform(row, row + change.width, out, oppositeColour);
    }
    sdl_.UpdateTexture(texture_, &area, invertedPixels_.data(), change.width * bytesPerPixel);
}

void WindowPresenter::show() {
    int widthPx = 0;
    int heightPx = 0;
    sdl_.GetRendererOutputSize(renderer_, &widthPx, &heightPx);
    const PixelRect place = placePicture(widthPx, heightPx);
    const SDL_Rect area{place.x, place.y, place.width, place.height};
    sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    sdl_.RenderClear(renderer_);
    sdl_.RenderCopy(renderer_, texture_, nullptr, &area);
    sdl_.RenderPresent(renderer_);
}

void WindowPresenter::setInverted(bool inverted) {
    if (inverted == inverted_) {
        return;
    }
    inverted_ = inverted;
    upload({0, 0, pictureWidthPx, pictureHeightPx});
    show();
}

void WindowPresenter::toggleFullScreen() {
    sdl_.SetWindowFullscreen(window_, fullScreen() ? 0U : Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP});
}

bool WindowPresenter::fullScreen() const {
    return (sdl_.GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

std::uint32_t WindowPresenter::windowId() const {
    return sdl_.GetWindowID(window_);
}

} // namespace vorna
