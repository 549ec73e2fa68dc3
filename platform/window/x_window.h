#pragma once

#include "platform/window/window_frames.h"

#include <memory>
#include <optional>

struct SDL_Window;
union SDL_Event;

namespace vorna {

struct SdlFunctions;

// The X window under an SDL window, where SDL's video runs on X. Every X call goes through
// the Xlib that SDL's video has loaded.
class XWindowLink {
public:
    // std::nullopt where the window is no X window.
    static std::optional<XWindowLink> of(const SdlFunctions& sdl, SDL_Window* window);

    unsigned long id() const { return window_; }
    // Whether `event`, one of SDL's system events, is the X server's word that another client
    // destroyed the window (xdotool windowclose, say), which SDL does not report.
    bool destroyedBy(const SDL_Event& event) const;

    // The window's frames sent with Xlib's PutImage: a frame waits for no answer from the X
    // server, where SDL's window surface waits for one at every frame, so that a blink phase
    // costs one wake-up, not two. Empty where the window's pixels are not 24-bit 0xRRGGBB.
    std::unique_ptr<WindowFrames> frames(const SdlFunctions& sdl, SDL_Window* window) const;

private:
    XWindowLink(void* display, unsigned long window) : display_(display), window_(window) {}

    void* display_;
    unsigned long window_;
};

} // namespace vorna
