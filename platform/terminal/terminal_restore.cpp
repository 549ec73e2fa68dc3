#include "platform/terminal/terminal_restore.h"

#include "platform/signal_cleanup.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace vorna {

namespace {

// Until the terminal's own sequence is known: ANSI reset, cursor shown, main screen.
constexpr std::string_view ansiReset = "\033[0m\033[?25h\033[?1049l";

struct RestoreState {
    int ttyFd = -1;
    bool haveModes = false;
    termios modes{};
    std::array<char, 256> reset{};
    volatile std::sig_atomic_t resetLength = 0;
};

RestoreState state;

bool writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written <= 0) {
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Called by the ending signal's handler once the marked files are gone.
void restoreTerminal() {
    restoreSavedTtyModes();
    // The screen goes out to the terminal itself, whatever standard output is.
    writeAll(state.ttyFd, state.reset.data(), static_cast<std::size_t>(state.resetLength));
}

} // namespace

void armTerminalRestore(int ttyFd) {
    state.ttyFd = ttyFd;
    state.haveModes = ::tcgetattr(ttyFd, &state.modes) == 0;
    setTerminalResetSequence(ansiReset);
    armEndingSignals(restoreTerminal);
}

void setTerminalResetSequence(std::string_view sequence) {
    const std::size_t length = std::min(sequence.size(), state.reset.size() - 1);
    state.resetLength = 0;
    std::memcpy(state.reset.data(), sequence.data(), length);
    state.resetLength = static_cast<std::sig_atomic_t>(length);
}

void restoreSavedTtyModes() {
    if (state.haveModes) {
        ::tcsetattr(state.ttyFd, TCSANOW, &state.modes);
    }
}

void disarmTerminalRestore() {
    disarmEndingSignals();
}

} // namespace vorna
