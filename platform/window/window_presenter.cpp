#include "platform/window/window_presenter.h"

#include "platform/sdl_functions.h"
#include "platform/window/picture_placement.h"

namespace vorna {

namespace {

std::string sdlError(const SdlFunctions& sdl, const char* what) {
    return std::string(what) + ": " + sdl.GetError();
}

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

void WindowPresenter::present(const Screen& screen, const CursorState& cursor, BlinkPhase phase) {
    const auto changes = picture_.draw(screen, cursor, phase);
    if (changes.empty()) {
        return;
    }
    const auto pixels = picture_.pixels();
    for (const PixelRect& change : changes) {
        const SDL_Rect area{change.x, change.y, change.width, change.height};
        const auto* first =
            pixels.data() + static_cast<std::size_t>(change.y) * pictureWidthPx + change.x;
        sdl_.UpdateTexture(texture_, &area, first, pictureWidthPx * sizeof(std::uint32_t));
    }
    show();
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

std::uint32_t WindowPresenter::windowId() const {
    return sdl_.GetWindowID(window_);
}

} // namespace vorna
