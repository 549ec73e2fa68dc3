#pragma once

#include "platform/sdl_library.h"
#include "platform/window/picture_device.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_presenter.h"

#include <chrono>
#include <memory>
#include <optional>

namespace vorna {

// How the player asked for the window: the full screen from the start, and the scaling.
struct WindowOptions {
    bool fullScreen = false;
    Scaling scaling = Scaling::fit;
};

// The PC's screen and keyboard in a window of its own on SDL's video: the picture device's
// picture in the window (WindowPresenter), the keys through WindowKeys, SDL's event wait as its
// event pump. A resized or uncovered window is shown again at once. Once the window is closed
// (by the player, or destroyed by another client on X: found out when it is hidden), nextKey
// and present throw DeviceLost; a display that goes away ends the process (see SdlLibrary).
// While the window is open, a signal that ends the process removes the files marked for it.
class Window final : public PictureDevice {
public:
    // Starts SDL's video through its owner and opens the window; `clock` times the phases.
    // Throws std::runtime_error when no window opens.
    Window(SdlLibrary& sdl, Clock& clock, const WindowOptions& options = {});
    ~Window() override;

    // Closes the window and stops SDL's video; further calls do nothing.
    void close();

    // The window's SDL id, which its events carry; for tests.
    std::uint32_t windowId() const;
    bool fullScreen() const;

private:
    void takeWaitingEvents() override;
    bool waitForEvent(std::optional<std::chrono::milliseconds> wait) override;
    void handle(const SDL_Event& event);

    SdlLibrary& sdl_;
    std::unique_ptr<WindowPresenter> presenter_;
    WindowKeys keys_;
};

} // namespace vorna
