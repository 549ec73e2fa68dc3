#pragma once

#include "console/devices.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_session.h"

#include <chrono>
#include <deque>
#include <optional>

namespace vorna {

// The escape time-out in milliseconds: ESCDELAY's value (`escDelay`, null when unset) where it
// is a whole number up to 10000, as curses programs read it, otherwise 200.
int escapeDelayFrom(const char* escDelay);

// The PC's keyboard on the terminal, beside a display that shares its session. Keys are read
// from the terminal directly: a wait for input, one read of all that has come, decoded into PC
// key forms; the keypad's digits type digits where the display shows that the game reads a
// line, and move elsewhere; pasted text is dropped, up to its closing bracket or, where that
// never comes, until the link has been quiet for a second (five seconds at the most). Its waits
// serve the display (what the signals told, its own timer). Ctrl+Z stops the game as other
// full-screen programs stop (where the shell has job control); while the display shows no game,
// keys are dropped and Ctrl+C ends the game as an interrupt. Once the terminal has gone (hung
// up, its input ended, an error), nextKey throws DeviceLost.
class TerminalKeyboard final : public Keyboard {
public:
    // Takes the terminal for its keys (keypad mode, and where it places the cursor mouse
    // reports off and bracketed paste) in `session`; both `session` and `display` outlive it.
    TerminalKeyboard(TerminalSession& session, TerminalDisplay& display);

    // A look without waiting (a zero time-out) answers from the keys read so far; the terminal
    // is read by the waits, which end at once when keys have come.
    std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) override;
    // Reads what has come and drops it with every key read so far.
    void dropTypedAhead() override;

private:
    using SteadyTime = std::chrono::steady_clock::time_point;

    // Reads what has come and decodes it; throws DeviceLost once the terminal has gone.
    void readKeys();
    // Reads every byte that has come, without waiting.
    void readWhatHasCome();
    void takeKeys(const std::vector<KeyEvent>& keys);
    // Whether the decoder's wait that `ends` has run out, once what has come is read; it is
    // then over.
    bool waitIsOver(std::optional<SteadyTime>& ends, SteadyTime now);
    // Ends the escape wait and a paste without its closing bracket where they are due.
    void endWaitsIfDue(SteadyTime now);
    // How long a wait for input may last: -1 without a limit.
    int waitTimeoutMs(SteadyTime now, std::optional<SteadyTime> deadline) const;
    // Waits for input, a signal about the terminal, or the time-out; reads what came.
    void waitForInput(int timeoutMs);

    TerminalSession& session_;
    TerminalDisplay& display_;
    int escapeDelayMs_ = 0;
    KeyDecoder decoder_;
    std::optional<SteadyTime> escapeWaitEnds_;
    std::optional<SteadyTime> pasteBegan_;
    std::optional<SteadyTime> pasteEnds_;
    std::deque<KeyEvent> pending_;
};

} // namespace vorna
