#pragma once

#include "console/devices.h"
#include "platform/colour_map.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/key_decoder.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>

struct screen;
struct _win_st; // curses' WINDOW

namespace vorna {

// The terminal this process plays on: its controlling terminal (/dev/tty), or, without one,
// the terminal that its standard input and output are; std::nullopt when there is none.
std::optional<std::string> terminalToPlayOn();

// The escape time-out in milliseconds: ESCDELAY's value (`escDelay`, null when unset) where it
// is a whole number up to 10000, as curses programs read it, otherwise 25.
int escapeDelayFrom(const char* escDelay);

// The terminal as the PC's screen and keyboard, on terminalToPlayOn(), so that standard input
// and output may be redirected. Curses reads the keys; the frames are written here, with the
// terminal description's own strings, each frame once with what changed. It takes the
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
    // Takes what signals told since the last frame: after a resize or a stop, the whole screen
    // is drawn anew.
    void takeSignals();
    void drawRow(int row, bool wholeRow);
    void showTooSmall();
    void placeCursor(int visibleRows);
    const TerminalGlyph& glyphOf(Cell cell) const;
    // Writes the frame collected; throws DeviceLost when the terminal cannot take it.
    void writeFrame();
    bool writeAll(const std::string& bytes) const;
    bool emulatesBlink() const { return !hasBlink_ && blinkingCells_; }
    void toggleBlinkIfDue(SteadyTime now);
    // How long a wait for input may last: -1 without a limit.
    int readTimeoutMs(SteadyTime now, std::optional<SteadyTime> deadline) const;
    // Waits for a key, a signal about the terminal, or the time-out; draws after a signal.
    void waitForInput(int timeoutMs);
    // Throws DeviceLost when the terminal has hung up or reports an error.
    void checkStillThere();
    [[noreturn]] void lose();

    int ttyFd_ = -1;
    std::FILE* tty_ = nullptr;
    ::screen* session_ = nullptr;
    // Keys are read through a pad of their own, which curses never draws when it reads.
    ::_win_st* keys_ = nullptr;
    bool lost_ = false;
    bool hasBlink_ = false;
    ColourDepth depth_ = ColourDepth::monochrome;
    KeyDecoder decoder_;
    std::deque<KeyEvent> pending_;

    // Tables made once: how each attribute byte and each code page 437 byte is sent.
    std::array<TerminalStyle, 256> styles_{};
    std::array<TerminalGlyph, 256> glyphs_{};
    TerminalGlyph blank_{" ", false};
    FrameWriter writer_;

    Screen latest_{};
    std::optional<Screen> shown_;
    CursorState cursor_{};
    bool tooSmall_ = false;

    bool blinkingCells_ = false;
    bool blinkVisible_ = true;
    bool blinkChanged_ = false;
    SteadyTime nextBlinkToggle_{};
};

} // namespace vorna
