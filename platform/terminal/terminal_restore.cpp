#include "platform/terminal/terminal_restore.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace vorna {

namespace {

constexpr std::array<int, 10> handledSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                                SIGBUS, SIGFPE,  SIGILL, SIGABRT, SIGTRAP};

// Until the terminal's own sequence is known: ANSI reset, cursor shown, main screen.
constexpr std::string_view ansiReset = "\033[0m\033[?25h\033[?1049l";

struct RestoreState {
    int ttyFd = -1;
    bool haveModes = false;
    termios modes{};
    std::array<char, 256> reset{};
    volatile std::sig_atomic_t resetLength = 0;
    std::array<struct sigaction, handledSignals.size()> previous{};
    bool armed = false;
    // A stack of its own lets the handler run after a stack overflow; aligned as a stack must
    // be (the address sanitizer checks it on every throw).
    alignas(16) std::array<char, 64 * 1024> alternateStack{};
};

RestoreState state;

void writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written <= 0) {
            return;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

extern "C" void restoreAndReraise(int signalNumber) {
    const int savedErrno = errno;
    if (state.haveModes) {
        ::tcsetattr(state.ttyFd, TCSANOW, &state.modes);
    }
    writeAll(STDOUT_FILENO, state.reset.data(), static_cast<std::size_t>(state.resetLength));
    errno = savedErrno;
    // SA_RESETHAND has put the default action back; SA_NODEFER lets it act at once.
    ::raise(signalNumber);
}

} // namespace

void armTerminalRestore(int ttyFd) {
    state.ttyFd = ttyFd;
    state.haveModes = ::tcgetattr(ttyFd, &state.modes) == 0;
    setTerminalResetSequence(ansiReset);

    stack_t stack{};
    stack.ss_sp = state.alternateStack.data();
    stack.ss_size = state.alternateStack.size();
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_handler = restoreAndReraise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        ::sigaction(handledSignals[i], &action, &state.previous[i]);
        // A signal the caller ignores (nohup) stays ignored.
        if (state.previous[i].sa_handler == SIG_IGN) {
            ::sigaction(handledSignals[i], &state.previous[i], nullptr);
        }
    }
    state.armed = true;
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
    if (!state.armed) {
        return;
    }
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        ::sigaction(handledSignals[i], &state.previous[i], nullptr);
    }
    state.armed = false;
}

} // namespace vorna
