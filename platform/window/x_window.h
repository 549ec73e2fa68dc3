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

    // The window's frames sent with Xlib's PutImage: a frame waits for no answer from the X
    // server, where SDL's window surface waits for one at every frame, so that a blink phase
    // costs one wake-up, not two. Empty where the window's pixels are not 24-bit 0xRRGGBB.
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
