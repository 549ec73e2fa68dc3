#pragma once

#include "platform/window/window_frames.h"

#include <memory>
#include <optional>

struct SDL_Window;

namespace vorna {

struct SdlFunctions;

// The X window under an SDL window, where SDL's video runs on X. Every X call goes through
// the Xlib that SDL's video has loaded.
class XWindowLink {
public:
    // std::nullopt where the window is no X window, or Xlib lacks a function the link uses.
    static std::optional<XWindowLink> of(const SdlFunctions& sdl, SDL_Window* window);

    unsigned long id() const { return window_; }
    // Whether the window still exists: another client may have destroyed it (xdotool
    // windowclose, say), which SDL does not report. Asks the X server and waits for its answer.
    bool exists() const;
    // For a window another client destroyed, before SDL destroys its own: SDL may still think
    // it shown (a window manager's last words about it say so) and then waits for the server to
    // report it unmapped, which it never will for a window that is gone. The report is put in
    // the display's queue of events for SDL to find.
    void reportUnmapped() const;

    // Whether a window manager runs on the window's screen: one that says so on the screen's
    // root window, as every current one does (_NET_SUPPORTING_WM_CHECK).
    bool windowManagerRuns() const;
    // Where the window is on its parent (the screen, with no window manager) and its size.
    PixelRect geometry() const;
    // Moves and resizes the window itself, as a window manager would.
    void place(const PixelRect& where) const;

    // The window's frames sent with Xlib: a small frame with PutImage, which waits for no
    // answer from the X server (SDL's window surface waits for one at every frame), so that a
    // blink phase costs one wake-up, not two; a large one, on a server of this machine, through
    // shared memory (MIT-SHM), which the server copies from at about the speed of memory.
    // Empty where the window's pixels are not 24-bit 0xRRGGBB.
    std::unique_ptr<WindowFrames> frames(const SdlFunctions& sdl, SDL_Window* window) const;

    struct Xlib;

private:
    XWindowLink(std::shared_ptr<const Xlib> xlib, void* display, unsigned long window)
        : xlib_(std::move(xlib)), display_(display), window_(window) {}

    std::shared_ptr<const Xlib> xlib_;
    void* display_;
    unsigned long window_;
};

} // namespace vorna
