#include "tests/e2e/ending_signals.h"

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorna::e2e {

namespace {

// Whether `number`, acting by default, ends a child process (rather than being ignored or
// stopping it).
bool endsAProcess(int number) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        // A signal that cannot be caught (or that the C library keeps for itself) is no
        // signal a program could give the terminal back on.
        if (number == SIGKILL || number == SIGSTOP ||
            ::sigaction(number, &byDefault, nullptr) != 0) {
            ::_exit(0);
        }
        sigset_t only{};
        sigemptyset(&only);
        sigaddset(&only, number);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(number);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == number;
}

} // namespace

std::vector<int> signalsThatEndAProcess() {
    std::vector<int> found;
    for (int number = 1; number <= SIGRTMAX; ++number) {
        if (endsAProcess(number)) {
            found.push_back(number);
        }
    }
    return found;
}

std::string signalName(int number) {
    if (number == SIGRTMIN) {
        return "RTMIN";
    }
    if (number > SIGRTMIN && number <= SIGRTMAX) {
        return "RTMIN" + std::to_string(number - SIGRTMIN);
    }
    const char* name = sigabbrev_np(number);
    return name != nullptr ? name : "SIG" + std::to_string(number);
}

} // namespace vorna::e2e
