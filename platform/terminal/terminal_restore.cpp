#include "platform/terminal/terminal_restore.h"

#include "platform/signal_cleanup.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <span>
#include <string_view>
#include <termios.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace vorna {

namespace {

// Until the terminal's own sequence is known: ANSI reset, cursor shown, main screen.
constexpr std::string_view ansiReset = "\033[0m\033[?25h\033[?1049l";

// A sequence a handler writes, set from outside it.
struct HandlerSequence {
    std::array<char, 256> bytes{};
    volatile std::sig_atomic_t length = 0;

    void set(std::string_view sequence) {
        const std::size_t kept = std::min(sequence.size(), bytes.size() - 1);
        length = 0;
        std::copy_n(sequence.begin(), kept, bytes.begin());
        length = static_cast<std::sig_atomic_t>(kept);
    }
};

struct RestoreState {
    int ttyFd = -1;
    bool haveModes = false;
    termios modes{};
    HandlerSequence reset;
    HandlerSequence resume;
    // The handlers of the stop and resize signals write a byte to this pipe, and raise the
    // flag, which costs nothing to look at.
    std::array<int, 2> signalled{-1, -1};
    volatile std::sig_atomic_t told = 0;
    std::array<struct sigaction, 2> previous{}; // of the stop and the resize signal
    bool armed = false;
    // Whether the stop signal is heard here (not ignored: there is job control).
    bool stopsHandled = false;
    // Set while a stop has given the terminal back and the game has not taken it again: it is
    // the shell's then, the game stopped or in the background.
    volatile std::sig_atomic_t givenBack = 0;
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

void writeSequence(const HandlerSequence& sequence) {
    writeAll(state.ttyFd, sequence.bytes.data(), static_cast<std::size_t>(sequence.length));
}

void giveTerminalBack() {
    restoreSavedTtyModes();
    // The screen goes out to the terminal itself, whatever standard output is.
    writeSequence(state.reset);
}

// On the way out after an ending signal: the terminal given back, unless a stop gave it back
// already and the shell has it now. A game in the background that changed the terminal's modes
// or wrote to it would be stopped for it (SIGTTOU) and end only once brought back; held back,
// the signal lets the restore through at once.
void giveTerminalBackAtTheEnd() {
    if (state.givenBack != 0) {
        return;
    }
    sigset_t ttyOutput;
    sigemptyset(&ttyOutput);
    sigaddset(&ttyOutput, SIGTTOU);
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &ttyOutput, &before);
    giveTerminalBack();
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

constexpr char resumedByte = 'c';
constexpr char resizedByte = 'w';
// The signals the terminal hears of through the pipe.
constexpr std::array terminalSignals = {SIGTSTP, SIGWINCH};
static_assert(terminalSignals.size() == std::tuple_size_v<decltype(RestoreState::previous)>);

void tell(char byte) {
    state.told = 1;
    [[maybe_unused]] const ssize_t written = ::write(state.signalled[1], &byte, 1);
}

// Stops the process as SIGTSTP does by default, with the terminal given back meanwhile.
extern "C" void stopWithTerminalGivenBack(int /*signalNumber*/) {
    const int savedErrno = errno;
    termios playing{};
    const bool havePlaying = ::tcgetattr(state.ttyFd, &playing) == 0;
    giveTerminalBack();
    state.givenBack = 1;

    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    struct sigaction handler {};
    ::sigaction(SIGTSTP, &byDefault, &handler);
    sigset_t stopSignal;
    sigemptyset(&stopSignal);
    sigaddset(&stopSignal, SIGTSTP);
    sigset_t blocked;
    ::pthread_sigmask(SIG_UNBLOCK, &stopSignal, &blocked);
    ::kill(::getpid(), SIGTSTP);
    // Continued. The player may have changed the terminal's modes meanwhile: those are the
    // ones to give back at the end.
    ::pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
    ::sigaction(SIGTSTP, &handler, nullptr);
    state.haveModes = ::tcgetattr(state.ttyFd, &state.modes) == 0;
    if (havePlaying) {
        ::tcsetattr(state.ttyFd, TCSANOW, &playing);
    }
    writeSequence(state.resume);
    state.givenBack = 0;
    tell(resumedByte);
    errno = savedErrno;
}

extern "C" void noteResize(int /*signalNumber*/) {
    const int savedErrno = errno;
    tell(resizedByte);
    errno = savedErrno;
}

} // namespace

bool armTerminalRestore(int ttyFd) {
    state.ttyFd = ttyFd;
    state.haveModes = ::tcgetattr(ttyFd, &state.modes) == 0;
    state.reset.set(ansiReset);

    // The ending signals give the terminal back on their way out; the stop and resize signals
    // share their alternate stack.
    state.givenBack = 0;
    armEndingSignals(giveTerminalBackAtTheEnd);

    if (::pipe2(state.signalled.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        const int error = errno;
        disarmEndingSignals();
        errno = error;
        return false;
    }
    state.resume.set({});
    struct sigaction told {};
    sigemptyset(&told.sa_mask);
    told.sa_flags = SA_ONSTACK | SA_RESTART;
    for (std::size_t index = 0; index < terminalSignals.size(); ++index) {
        const int number = terminalSignals[index];
        told.sa_handler = number == SIGTSTP ? stopWithTerminalGivenBack : noteResize;
        struct sigaction& previous = state.previous[index];
        ::sigaction(number, &told, &previous);
        // Stops stay ignored where the caller ignores them (no job control).
        if (number == SIGTSTP && previous.sa_handler == SIG_IGN) {
            ::sigaction(number, &previous, nullptr);
        } else if (number == SIGTSTP) {
            state.stopsHandled = true;
        }
    }
    state.armed = true;
    return true;
}

void stopAsFromKeyboard() {
    if (state.armed && state.stopsHandled) {
        // The whole group, as the terminal's own suspend character would: a game in a pipeline
        // stops with the rest of it.
        ::kill(0, SIGTSTP);
    }
}

void setTerminalResetSequence(std::string_view sequence) {
    state.reset.set(sequence);
}

void setTerminalResumeSequence(std::string_view sequence) {
    state.resume.set(sequence);
}

bool terminalSignalsWaiting() {
    return state.told != 0;
}

TerminalSignals takeTerminalSignals() {
    state.told = 0;
    TerminalSignals signals;
    std::array<char, 64> bytes{};
    ssize_t count = 0;
    while (state.signalled[0] >= 0 &&
           (count = ::read(state.signalled[0], bytes.data(), bytes.size())) > 0) {
        for (const char byte : std::span(bytes.data(), static_cast<std::size_t>(count))) {
            signals.resumed = signals.resumed || byte == resumedByte;
            signals.resized = signals.resized || byte == resizedByte;
        }
    }
    return signals;
}

int terminalSignalDescriptor() {
    return state.signalled[0];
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
    disarmEndingSignals();
    for (std::size_t index = 0; index < terminalSignals.size(); ++index) {
        ::sigaction(terminalSignals[index], &state.previous[index], nullptr);
    }
    for (int& end : state.signalled) {
        ::close(std::exchange(end, -1));
    }
    state.armed = false;
    state.stopsHandled = false;
}

} // namespace vorna
