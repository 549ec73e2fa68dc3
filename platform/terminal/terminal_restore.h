#pragma once

#include <string_view>

namespace vorna {

// Gives the terminal back when a signal ends the process (every signal whose default action
// ends it): the files marked for removal go, then the saved tty modes and the reset sequence
// come back (where a stop has not given them back already; a game in the background does not
// stop on it), then the signal's default action ends the process. A signal handler reaches no
// object, so the saved state lives in this module's own storage; one terminal is armed at a
// time.

// Saves the tty modes of `ttyFd` and installs the handlers. False (with errno set, and nothing
// left armed) when the pipe that the stop and resize signals are heard through cannot be made.
bool armTerminalRestore(int ttyFd);

// The bytes that show the cursor, reset the attributes and leave the alternate screen on
// this terminal (at most 255 bytes are kept).
void setTerminalResetSequence(std::string_view sequence);

// Puts the saved tty modes back now.
void restoreSavedTtyModes();

// Puts back the handlers that were there before arming.
void disarmTerminalRestore();

// A stop from outside (SIGTSTP) gives the terminal back in the same way, and the process
// stops as the signal would have stopped it. When it continues, the terminal's modes of the
// moment come back and `sequence` is sent (at most 255 bytes are kept: alternate screen,
// keypad); the screen must then be drawn anew.
void setTerminalResumeSequence(std::string_view sequence);

// Stops the game as Ctrl+Z stops a program in a shell with job control: the whole process
// group, the terminal given back meanwhile. Nothing happens where stops are ignored.
void stopAsFromKeyboard();

// What the signals told of the terminal since the last call: the process continued after a
// stop, the terminal's size changed (SIGWINCH).
struct TerminalSignals {
    bool resumed = false;
    bool resized = false;
};
TerminalSignals takeTerminalSignals();
// Whether a signal has told something since the last takeTerminalSignals; no system call.
bool terminalSignalsWaiting();
// Readable once a signal has told something of the terminal, until takeTerminalSignals;
// -1 unless armed. A wait on it cannot miss a signal that comes just before the wait.
int terminalSignalDescriptor();

} // namespace vorna
