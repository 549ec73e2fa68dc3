#pragma once

#include "platform/terminal/terminal_restore.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vorna {

// Whether this process has a terminal to play on: its controlling terminal, or, without one,
// the terminal that its standard input and output both are.
bool hasTerminalToPlayOn();

// What the terminal is played as: a screen, drawn by placing the cursor, or plain lines one
// after another, which need nothing of the terminal's description.
enum class TerminalUse { screen, plainLines };

// The longest side of any real terminal, in rows or columns: a terminal that reports more is
// taken to be this large.
inline constexpr int largestTerminalSide = 1000;

// The terminal this process plays on, held for the time of play: its descriptors, its terminfo
// description set up, raw mode, and the handlers that give it back when a signal ends the
// process or stops it. Each of these is a member that gives back what it holds when it goes, so
// a session that cannot be made whole leaves nothing behind, and one that closes gives back
// everything in the reverse order. A display and a keyboard share it (the frame display or a
// display of plain lines, and the keyboard), each taking the terminal for its own part.
//
// The terminal is the controlling terminal (/dev/tty), so that standard input and output may be
// redirected; without one, standard input and output themselves where they are one terminal.
class TerminalSession {
public:
    // Throws std::runtime_error when there is no terminal or no file descriptor is left to drive
    // it, and for a screen where its type (TERM) is unset, unknown or cannot place the cursor.
    // Lines play on any type: where TERM names no description, without one.
    explicit TerminalSession(TerminalUse use = TerminalUse::screen);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Takes the terminal for one part (the display, the keyboard): `start` is written now and
    // again whenever the game continues after a stop; `reset` when the terminal is given back,
    // at the end, on a stop and on any signal that ends the process, the part taken last first.
    void take(std::string_view start, std::string_view reset);
    // Gives the terminal back: the resets, then the modes it had; further calls do nothing.
    void close();

    // Whether the terminal can still be played on: not closed, and not gone.
    bool usable() const { return held_ != nullptr && !lost_; }
    // Marks the terminal as gone and throws DeviceLost.
    [[noreturn]] void lose();
    // Writes all of `bytes`; false, with the terminal marked as gone, where it cannot take them.
    bool write(std::string_view bytes);
    // Reads what has come, at most `into.size()` bytes; throws DeviceLost once the terminal has
    // gone (its input ended or failed). Zero where the read was interrupted.
    std::size_t read(std::span<char> into);
    // What a wait for keys waits on; -1 once closed.
    int input() const;

    // The terminal's size as rows and columns, each from 1 up to the largest of a real terminal.
    std::pair<int, int> size() const;
    // The terminal's type, as TERM names it (empty where it is unset).
    const std::string& type() const { return type_; }
    // Whether the terminal's description places the cursor: a terminal of the screen kind,
    // which also takes the modes of the xterm kind or ignores them. One without shows any
    // escape sequence as text.
    bool placesCursor() const { return placesCursor_; }
    // Whether the locale sends and reads characters as UTF-8.
    bool utf8() const { return utf8_; }
    // The character that stops the game (the terminal's suspend character), where the game can
    // be stopped and continued: only on a controlling terminal, whose shell can bring it back.
    std::optional<char> suspendCharacter() const { return suspendCharacter_; }

    // What the signals told of the terminal (a stop and continue, a resize) since the last take.
    bool signalsWaiting() const;
    TerminalSignals takeSignals();
    // Readable once a signal has told something; a wait on it cannot miss a signal.
    int signalDescriptor() const;

private:
    // What the session holds while the terminal is taken, each part a member that lets go of
    // its own: the descriptors, the description, the signal handlers, raw mode.
    struct Held;

    std::string type_;
    bool utf8_ = false;
    bool placesCursor_ = false;
    bool lost_ = false;
    std::optional<char> suspendCharacter_;
    std::string starts_;
    std::string resets_;
    std::unique_ptr<Held> held_;
};

} // namespace vorna
