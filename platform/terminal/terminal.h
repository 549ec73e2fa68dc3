#pragma once

#include "console/devices.h"
#include "platform/colour_map.h"
#include "platform/terminal/key_decoder.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>

struct screen;

namespace vorna {

// The terminal this process plays on: its controlling terminal (/dev/tty), or, without one,
// the terminal that its standard input and output are; std::nullopt when there is none.
std::optional<std::string> terminalToPlayOn();

// The escape time-out in milliseconds: ESCDELAY's value (`escDelay`, null when unset) where it
// is a whole number up to 10000, as curses programs read it, otherwise 25.
int escapeDelayFrom(const char* escDelay);

// The terminal as the PC's screen and keyboard, through ncursesw, on terminalToPlayOn(), so
// that standard input and output may be redirected. It takes the
// terminal over when made (raw mode, alternate screen) and gives it back when closed or
// destroyed, and on any signal that ends the process. Once the terminal has gone (hung up,
// its input ended, an error), nextKey and present throw DeviceLost.
class Terminal final : public Display, public Keyboard {
public:
    // Throws std::runtime_error when there is no terminal, or its type (TERM) is unknown or
    // cannot place the cursor.
    Terminal();
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void present(const Screen& screen, const CursorState& cursor) override;
    std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) override;

    void ringBell();
    // Flashes the screen (the terminal's visual bell).
    void flashScreen();
    // Gives the terminal back; further calls do nothing.
    void close();

    ColourDepth colourDepth() const { return depth_; }

private:
    using SteadyTime = std::chrono::steady_clock::time_point;

    void draw();
    void drawCell(int row, int column, Cell cell);
    void showTooSmall();
    void placeCursor(int visibleRows);
    short pairFor(int foreground, int background);
    bool emulatesBlink() const { return !hasBlink_ && blinkingCells_; }
    void toggleBlinkIfDue(SteadyTime now);
    int readTimeoutMs(SteadyTime now, SteadyTime deadline) const;
    // Throws DeviceLost when the terminal has hung up or reports an error.
    void checkStillThere();
    [[noreturn]] void lose();

    int ttyFd_ = -1;
    std::FILE* tty_ = nullptr;
    ::screen* session_ = nullptr;
    bool lost_ = false;
    bool utf8_ = false;
    // The line-drawing letters this terminal really has (its acsc); others fall back to ASCII.
    std::string acsLetters_;
    bool hasBlink_ = false;
    ColourDepth depth_ = ColourDepth::monochrome;
    KeyDecoder decoder_;
    std::deque<KeyEvent> pending_;
    std::map<std::pair<int, int>, short> pairs_;
    short nextPair_ = 1;

    Screen latest_{};
    std::optional<Screen> shown_;
    CursorState cursor_{};
    std::optional<bool> cursorShown_;
    bool tooSmall_ = false;

    bool blinkingCells_ = false;
    bool blinkVisible_ = true;
    bool blinkChanged_ = false;
    SteadyTime nextBlinkToggle_{};
};

} // namespace vorna
