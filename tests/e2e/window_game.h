#pragma once

#include "console/devices.h"
#include "tests/e2e/unattended_run.h"
#include "tests/e2e/x_display.h"
#include "tests/support/window_image.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorna::e2e {

// The screen the game shows on the scripted device with the shipped data under the frozen time
// of day, once `keys` have been typed and it waits for the next. Throws std::runtime_error
// when the game ends before.
Screen scriptedScreen(const std::string& keys);
// The same with the files of `gameFolder`, each of `answers` pressed once the game waits for a
// key, as a player who waits for the screen.
Screen scriptedScreenIn(const std::filesystem::path& gameFolder,
                        const std::vector<KeyEvent>& answers);

// xdotool's name of a key: the arrows, Home, End, Space, Enter, Esc, or a letter or digit.
std::string xdotoolName(const KeyEvent& key);

// A game binary playing `--window --folder FOLDER` on an X server, under the frozen time of
// day (libfaketime) or the real one, with SDL's dummy audio driver. Killed with the object if
// it still runs.
class WindowGameRun {
public:
    enum class TimeOfDay { frozen, real };

    // Why the game cannot run in a window here, if it cannot.
    static std::optional<std::string> unavailable();

    // `arguments` follow the game's --window and --folder.
    WindowGameRun(XServer& server, const std::string& binary, const std::filesystem::path& folder,
                  TimeOfDay timeOfDay = TimeOfDay::frozen,
                  const std::vector<std::string>& arguments = {});

    UnattendedProcess& process() { return process_; }
    // Waits for the game's window to show; false when it does not within `timeout`.
    bool waitForWindow(std::chrono::milliseconds timeout);
    // Waits until the window shows `screen` in either blink phase (no cursor), all but a share
    // `wrongShare` of its pixels; the last difference where it never does within `timeout`.
    testing::PictureMismatch waitForScreen(const Screen& screen, std::chrono::milliseconds timeout,
                                           double wrongShare = 0);
    // The window's picture that waitForScreen read last.
    const testing::WindowImage& image() const { return image_; }
    void pressKeys(const std::vector<std::string>& keys);
    // The game's X window, once waitForWindow found it.
    const std::optional<std::string>& window() const { return window_; }

private:
    XServer& server_;
    UnattendedProcess process_;
    std::optional<std::string> window_;
    testing::WindowImage image_;
};

} // namespace vorna::e2e
