#pragma once

#include "console/devices.h"
#include "platform/colour_map.h"
#include "platform/sdl_library.h"
#include "platform/window/picture_device.h"
#include "platform/window/picture_placement.h"
#include "platform/window/screen_picture.h"
#include "platform/window/window_frames.h"
#include "platform/window/x_window.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

namespace vorna {

// How a window opens: its size, or the full screen, and how the picture is scaled to it.
struct WindowShape {
    int widthPx = 0;
    int heightPx = 0;
    bool fullScreen = false;
    Scaling scaling = Scaling::fit;
};

// Shows the picture of the cells in a window of its own, titled "vorna" with the game's icon,
// never smaller than the picture's own 720x400 pixels: scaled by nearest neighbour into its
// place in the window (placePicture), black around it. A frame scales and sends only the
// window's pixels that show changed cells, so that its cost follows what changed, not the
// window's size. On X the pixels go to the server with Xlib (XWindowLink::frames), elsewhere
// through SDL's window surface. SDL's video must be started by its owner before a window opens
// and stopped only after the last one is closed; every SDL call goes through the owner's
// table of SDL's functions.
class WindowPresenter final : public PictureView {
public:
    struct Opening;
    // A window of `shape`, which the player may resize.
    static Opening open(const SdlLibrary& sdl, const WindowShape& shape);

    ~WindowPresenter() override;
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Brings the picture up to the cells and shows what changed; returns whether anything did.
    bool present(const Screen& screen, const CursorState& cursor, BlinkPhase phase) override;
    // Shows the whole window again as it stands, for a window that was resized or uncovered.
    void show() override;
    // Shows every colour as its opposite among the sixteen (black as white, blue as yellow,
    // ...), the visual bell, or as it is again.
    void setInverted(bool inverted) override;
    // Switches between the window and the full screen, where the picture keeps its place on
    // black. Where no window manager runs to give a full screen window the screen, the window
    // takes the screen's place itself, and its own place back when it leaves.
    void toggleFullScreen();
    bool fullScreen() const;

    // The window's SDL id, which its events carry.
    std::uint32_t windowId() const;
    // The X window under it, where SDL's video runs on X.
    const std::optional<XWindowLink>& xWindow() const { return xWindow_; }

private:
    WindowPresenter(const SdlFunctions& sdl, Scaling scaling) : sdl_(sdl), scaling_(scaling) {}

    void setIcon();
    // Where no window manager runs, the X window's own part in going to the full screen or back.
    void placeWithoutWindowManager(bool fullScreen);
    void showAll(const PixelRect& size);
    // Scales the part of the window that shows the picture there, or paints it black.
    void paint(const PixelRect& part, bool black = false);

    const SdlFunctions& sdl_;
    Scaling scaling_;
    SDL_Window* window_ = nullptr;
    std::optional<XWindowLink> xWindow_;
    std::unique_ptr<WindowFrames> frames_;
    ScreenPicture picture_;
    bool inverted_ = false;
    // The window's size and the picture's place in it as the last whole frame drew them.
    PixelRect shownSize_;
    PixelRect shownArea_;
    // Where the window was before it took the screen's place itself.
    std::optional<PixelRect> windowedPlace_;
    // A part's pixels on their way to the window.
    std::vector<std::uint32_t> pixels_;
};

struct WindowPresenter::Opening {
    std::unique_ptr<WindowPresenter> presenter; // empty when no window opened
    std::string error;
};

} // namespace vorna
