#include "platform/window/window_presenter.h"

#include "platform/window/picture_placement.h"

#include <SDL.h>

namespace vorna {

namespace {

std::string sdlError(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

} // namespace

WindowPresenter::Opening WindowPresenter::open(int widthPx, int heightPx) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return {nullptr, "SDL video is not started"};
    }
    std::unique_ptr<WindowPresenter> presenter(new WindowPresenter);
    presenter->window_ =
        SDL_CreateWindow("vorna", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, widthPx, heightPx,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (presenter->window_ == nullptr) {
        return {nullptr, sdlError("no window opens")};
    }
    presenter->renderer_ = SDL_CreateRenderer(presenter->window_, -1, 0);
    if (presenter->renderer_ == nullptr) {
        return {nullptr, sdlError("the window cannot be drawn")};
    }
    // 0xRRGGBB in 32 bits, as the picture holds its pixels.
    presenter->texture_ =
        SDL_CreateTexture(presenter->renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                          pictureWidthPx, pictureHeightPx);
    if (presenter->texture_ == nullptr ||
        SDL_SetTextureScaleMode(presenter->texture_, SDL_ScaleModeNearest) != 0) {
        return {nullptr, sdlError("the picture has no texture")};
    }
    return {std::move(presenter), {}};
}

WindowPresenter::~WindowPresenter() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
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
        SDL_UpdateTexture(texture_, &area, first, pictureWidthPx * sizeof(std::uint32_t));
    }
    show();
}

void WindowPresenter::show() {
    int widthPx = 0;
    int heightPx = 0;
    SDL_GetRendererOutputSize(renderer_, &widthPx, &heightPx);
    const PixelRect place = placePicture(widthPx, heightPx);
    const SDL_Rect area{place.x, place.y, place.width, place.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &area);
    SDL_RenderPresent(renderer_);
}

std::uint32_t WindowPresenter::windowId() const {
    return SDL_GetWindowID(window_);
}

} // namespace vorna
