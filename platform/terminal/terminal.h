#pragma once

#include "console/devices.h"
#include "platform/colour_map.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/key_decoder.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// The terminal this process plays on: its controlling terminal (/dev/tty), or, without one,
// the terminal that its standard input and output are; std::nullopt when there is none.
std::optional<std::string> terminalToPlayOn();

// The escape time-out in milliseconds: ESCDELAY's value (`escDelay`, null when unset) where it
// is a whole number up to 10000, as curses programs read it, otherwise 25.
int escapeDelayFrom(const char* escDelay);

// How each code page 437 byte and attribute is sent: glyphs as UTF-8 where the locale has it;
// otherwise ASCII stand-ins, and the line-drawing glyphs where the terminal has them (`acsc`
// pairs each VT100 letter with what the terminal sends for it in its line-drawing set, which
// `hasLineDrawing` tells it can enter).
TerminalLook terminalLook(bool utf8, ColourDepth depth, std::string_view acsc, bool hasLineDrawing);

// The terminal as the PC's screen and keyboard, on terminalToPlayOn(), so that standard input
// and output may be redirected. Its terminfo description gives the strings it is driven with;
// the frame writer writes everything it is sent, each frame once with what changed, and keys
// are read from it directly: a wait for input, one read of all that has come, one write of the
// frame. It takes the terminal over when made (raw mode, alternate screen) and gives it back
// when closed or destroyed, and on any signal that ends the process. Ctrl+Z stops the game
// as other full-screen programs stop (where the shell has job control); while the terminal is
// too small, Ctrl+C ends it as an interrupt. Once the terminal has gone (hung up, its input
// ended, an error), nextKey and present throw DeviceLost.
class Terminal final : public Display, public Keyboard {
public:
    // Throws std::runtime_error when there is no terminal, no file descriptor is left to drive
    // it, or its type (TERM) is unknown or cannot place the cursor.
    Terminal();
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void present(const Screen& screen, const CursorState& cursor) override;
    // A look without waiting (a zero time-out) answers from the keys read so far; the terminal
    // is read by the waits, which end at once when keys have come.
    std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) override;
    // Reads what has come and drops it with every key read so far.
    void dropTypedAhead() override;

    void ringBell();
    // Flashes the screen (the terminal's visual bell).
    void flashScreen();
    // Gives the terminal back; further calls do nothing.
    void close();

    ColourDepth colourDepth() const { return depth_; }

private:
    using SteadyTime = std::chrono::steady_clock::time_point;

    void draw();
    // The game's rows: an 80x24 terminal shows rows 1 to 24, or 2 to 25 while row 25 holds
    // text for the player.
    void drawGame();
    void showTooSmall();
    // Takes what the signals told: after a resize or a continue, nothing is known of what the
    // terminal shows.
    void takeSignals();
    void takeSize();
    // The cursor's place on the terminal, where the game's visible cursor shows there.
    std::optional<std::pair<int, int>> cursorPlace() const;
    // Where what the program writes after the game belongs: at the game's cursor, the row
    // below the last where the cursor stands on a row 25 that the terminal does not show.
    std::optional<std::pair<int, int>> closingPlace() const;
    // Writes the frame collected; throws DeviceLost when the terminal cannot take it.
    void writeFrame();
    bool writeAll(std::string_view bytes) const;
    // Reads what has come and decodes it; throws DeviceLost once the terminal has gone.
    void readKeys();
    void takeKeys(const std::vector<KeyEvent>& keys);
    bool emulatesBlink() const { return !hasBlink_ && blinkingCells_; }
    void toggleBlinkIfDue(SteadyTime now);
    void endEscapeWaitIfDue(SteadyTime now);
    // How long a wait for input may last: -1 without a limit.
    int waitTimeoutMs(SteadyTime now, std::optional<SteadyTime> deadline) const;
    // Waits for input, a signal about the terminal, or the time-out; reads what came.
    void waitForInput(int timeoutMs);
    [[noreturn]] void lose();

    int ttyFd_ = -1;
    bool lost_ = false;
    bool hasBlink_ = false;
    ColourDepth depth_ = ColourDepth::monochrome;
    int escapeDelayMs_ = 0;
    // The character that stops the game (the terminal's suspend character), if any.
    std::optional<char> suspendCharacter_;
    KeyDecoder decoder_;
    std::optional<SteadyTime> escapeWaitEnds_;
    std::deque<KeyEvent> pending_;
    FrameWriter writer_;

    Screen latest_{};
    CursorState cursor_{};
    bool drawn_ = false;
    bool tooSmall_ = false;
    // The game's row shown on the terminal's first row (from 0).
    int firstGameRow_ = 0;

    bool blinkingCells_ = false;
    bool blinkVisible_ = true;
    SteadyTime nextBlinkToggle_{};
};

} // namespace vorna
