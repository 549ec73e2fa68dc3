#pragma once

#include "console/devices.h"
#include "platform/colour_map.h"
#include "platform/sdl_library.h"
#include "platform/window/screen_picture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace vorna {

// Shows the picture of the cells in a window of its own, titled "vorna" with the game's icon:
// one streaming texture of 720x400 pixels, updated only where cells changed, scaled by nearest
// neighbour into the window's 4:3 area with black around it. SDL's video must be started by
// its owner before a window opens and stopped only after the last one is closed; every call
// goes through the owner's table of SDL's functions.
class WindowPresenter {
public:
    struct Opening;
    // A window of `widthPx` by `heightPx`, which the player may resize.
    static Opening open(const SdlLibrary& sdl, int widthPx, int heightPx);

    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Brings the picture up to the cells and shows it when anything in it changed; returns
    // whether it did.
    bool present(const Screen& screen, const CursorState& cursor, BlinkPhase phase);
    // Shows the picture again as it stands, for a window that was resized or uncovered.
    void show();
    // Shows every colour as its opposite among the sixteen (black as white, blue as yellow,
    // ...), the visual bell, or as it is again.
    void setInverted(bool inverted);
    // Switches between the window and the full screen, where the picture keeps its 4:3 shape
    // on black.
    void toggleFullScreen();
    bool fullScreen() const;

    // The window's SDL id, which its events carry.
    std::uint32_t windowId() const;

private:
    explicit WindowPresenter(const SdlFunctions& sdl) : sdl_(sdl) {}

    void setIcon();
    void upload(const PixelRect& area);

    const SdlFunctions& sdl_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    ScreenPicture picture_;
    bool inverted_ = false;
    std::vector<std::uint32_t> invertedPixels_;
};

struct WindowPresenter::Opening {
    std::unique_ptr<WindowPresenter> presenter; // empty when no window opened
    std::string error;
};

} // namespace vorna
