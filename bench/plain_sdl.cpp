// The baseline beside the window: a minimal SDL2 program that opens a window of the given size
// and draws through SDL's window surface in the X server's shared memory (no OpenGL): at every
// key one cell's worth of pixels in a new colour (with `fill`, the whole surface at Space alone),
// and with
// `blink` one cell on and off twice a second, each frame shown with SDL_UpdateWindowSurfaceRects.
// Esc ends it.
//   plain_sdl WIDTH HEIGHT [blink|fill]
#include <SDL.h>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    const int width = argc > 1 ? std::atoi(argv[1]) : 720;
    const int height = argc > 2 ? std::atoi(argv[2]) : 400;
    const bool blinking = argc > 3 && std::string_view(argv[3]) == "blink";
    const bool filling = argc > 3 && std::string_view(argv[3]) == "fill";
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("plain_sdl", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, 0);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window);
    // A cell of an 80 by 25 screen at this size.
    const SDL_Rect cell = filling ? SDL_Rect{0, 0, width, height}
                                  : SDL_Rect{width / 2, height / 2, width / 80, height / 25};
    const SDL_Rect blinkingCell{width / 4, height / 4, width / 80, height / 25};
    constexpr Uint32 halfCycleMs = 250;
    Uint32 nextBlink = SDL_GetTicks() + halfCycleMs;
    bool shown = false;
    Uint8 shade = 0;
    const auto draw = [&](const SDL_Rect& rect, Uint8 red) {
        surface = SDL_GetWindowSurface(window);
        SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, red, 0x55, 0));
        SDL_UpdateWindowSurfaceRects(window, &rect, 1);
    };
    for (;;) {
        const int waitMs = blinking ? static_cast<int>(nextBlink - SDL_GetTicks()) : -1;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, blinking ? SDL_max(waitMs, 0) : -1) == 1) {
            if (event.type == SDL_QUIT ||
                (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
                break;
            }
            // With `fill`, only Space draws; another key is one that draws nothing.
            if (event.type == SDL_KEYDOWN && (!filling || event.key.keysym.sym == SDLK_SPACE)) {
                draw(cell, shade += 37);
            }
        } else if (blinking && !SDL_TICKS_PASSED(SDL_GetTicks(), nextBlink)) {
            continue;
        } else if (blinking) {
            shown = !shown;
            draw(blinkingCell, shown ? 0xAA : 0);
            nextBlink += halfCycleMs;
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
