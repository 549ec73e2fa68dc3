#include "platform/terminal/terminal_restore.h"

#include "platform/signal_cleanup.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace vorna {

namespace {

// Every signal whose default action ends the process, besides the real-time ones, whose
// numbers are known only at run time.
constexpr std::array namedEndingSignals = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
    SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGIO,
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPWR,  SIGSYS,
};

template <typename Action> void forEachEndingSignal(Action action) {
    for (const int number : namedEndingSignals) {
        action(number);
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        action(number);
    }
}

// Until the terminal's own sequence is known: ANSI reset, cursor shown, main screen.
constexpr std::string_view ansiReset = "\033[0m\033[?25h\033[?1049l";

struct RestoreState {
    int ttyFd = -1;
    bool haveModes = false;
    termios modes{};
    std::array<char, 256> reset{};
    volatile std::sig_atomic_t resetLength = 0;
    std::array<struct sigaction, NSIG> previous{}; // by signal number
    bool armed = false;
    // A stack of its own lets the handler run after a stack overflow; aligned as a stack must
    // be (the address sanitizer checks it on every throw).
    alignas(16) std::array<char, 64 * 1024> alternateStack{};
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

extern "C" void restoreAndReraise(int signalNumber) {
    const int savedErrno = errno;
    removeMarkedFiles();
    if (state.haveModes) {
        ::tcsetattr(state.ttyFd, TCSANOW, &state.modes);
    }
    // The screen goes out to the terminal itself, whatever standard output is.
    writeAll(state.ttyFd, state.reset.data(), static_cast<std::size_t>(state.resetLength));
    errno = savedErrno;
    // SA_RESETHAND has put the default action back; SA_NODEFER lets it act at once.
    ::raise(signalNumber);
    // Only SIGPIPE comes back here: the handler holds it back so that a write to a broken pipe
    // fails instead of ending the process half way. Let through, it ends it now.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_UNBLOCK, &pipeSignal, nullptr);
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
    sigaddset(&action.sa_mask, SIGPIPE);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    forEachEndingSignal([&action](int number) {
        struct sigaction& previous = state.previous[static_cast<std::size_t>(number)];
        ::sigaction(number, &action, &previous);
        // A signal the caller ignores (nohup) stays ignored.
        if (previous.sa_handler == SIG_IGN) {
            ::sigaction(number, &previous, nullptr);
        }
    });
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
    forEachEndingSignal([](int number) {
        ::sigaction(number, &state.previous[static_cast<std::size_t>(number)], nullptr);
    });
    state.armed = false;
}

} // namespace vorna
