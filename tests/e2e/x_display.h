#pragma once

#include "tests/e2e/unattended_run.h"
#include "tests/support/window_image.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vorna::e2e {

// Reads an X window dump (xwd's format) of 24 or 32 bits a pixel; std::nullopt when the bytes
// are not one.
std::optional<vorna::testing::WindowImage> readWindowDump(std::string_view bytes);

// An X server of its own for a test (Xvfb, one 1024x768 screen of 24 bits), on a display
// number that it picks itself, with no window manager unless the test starts one (openbox);
// stopped with the object. Real key events come through xdotool, pictures of windows through
// xwd.
class XServer {
public:
    static constexpr int screenWidthPx = 1024;
    static constexpr int screenHeightPx = 768;

    // Why no X server can run here (Xvfb, xdotool or xwd missing), if it cannot.
    static std::optional<std::string> unavailable();
    // Why no window manager can run on one (openbox missing), if it cannot.
    static std::optional<std::string> windowManagerUnavailable();

    // Throws std::runtime_error when the server does not start. A screen of the given size;
    // without `sharedMemory`, the server lacks the extension for images in shared memory
    // (MIT-SHM), as a remote display does.
    explicit XServer(int widthPx = screenWidthPx, int heightPx = screenHeightPx,
                     bool sharedMemory = true);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

    // Starts openbox on the server, with its settings in a folder of its own, and waits until
    // it manages the screen. Throws std::runtime_error when it does not within a few seconds.
    void startWindowManager();

    // The window of a program by its class name (the program's name), once it is mapped;
    // std::nullopt when none shows within `timeout`.
    std::optional<std::string> waitForWindow(std::string_view className,
                                             std::chrono::milliseconds timeout);
    // Gives the window the keyboard and presses the keys, by xdotool's names ("space", "Up",
    // "Escape", "alt+Return").
    void pressKeys(const std::string& window, const std::vector<std::string>& keys);
    // What the window shows now; empty when it cannot be read.
    vorna::testing::WindowImage picture(const std::string& window);
    // Where the window is on the screen and its size; empty when it cannot be read.
    PixelRect geometry(const std::string& window);
    // Gives the window a new size, as a player dragging its edge would.
    void resize(const std::string& window, int widthPx, int heightPx);
    // Destroys the window, as another client may (xdotool windowclose).
    void destroyWindow(const std::string& window);
    // Ends the connection of the window's client (xdotool windowkill).
    void killClient(const std::string& window);
    // Stops the server; further calls find no display.
    void stop();

    pid_t pid() const { return pid_; }

private:
    std::string run(const std::string& command);

    pid_t pid_ = 0;
    std::string display_;
    std::unique_ptr<vorna::testing::TemporaryFolder> managerHome_;
    std::unique_ptr<UnattendedProcess> manager_;
};

} // namespace vorna::e2e
