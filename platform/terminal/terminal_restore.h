#pragma once

#include <string_view>

namespace vorna {

// Gives the terminal back when a signal ends the process (every signal whose default action
// ends it): the files marked for removal go, then the saved tty modes and the reset sequence
// come back, then the signal's default action ends the process. A signal handler reaches no
// object, so the saved state lives in this module's own storage; one terminal is armed at a
// time.

// Saves the tty modes of `ttyFd` and installs the handlers. Call before curses changes them.
void armTerminalRestore(int ttyFd);

// The bytes that show the cursor, reset the attributes and leave the alternate screen on
// this terminal (at most 255 bytes are kept).
void setTerminalResetSequence(std::string_view sequence);

// Puts the saved tty modes back now (after endwin, in case curses kept other ones).
void restoreSavedTtyModes();

// Puts back the handlers that were there before arming.
void disarmTerminalRestore();

} // namespace vorna
