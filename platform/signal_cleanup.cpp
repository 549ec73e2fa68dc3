#include "platform/signal_cleanup.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <string_view>
#include <unistd.h>

namespace vorna {

namespace {

// The handler may run on any thread while the game thread changes a mark, so a slot's name
// counts only once its flag is set, and the flag is cleared before the name is reused.
struct Mark {
    std::atomic<bool> used{false};
    std::atomic<bool> folder{false};
    std::array<char, PATH_MAX> path{};
};
static_assert(std::atomic<bool>::is_always_lock_free);

std::array<Mark, 4> marks;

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

struct HandlerState {
    void (*volatile beforeEnd)() = nullptr;
    std::array<struct sigaction, NSIG> previous{}; // by signal number
    bool armed = false;
    // A stack of its own lets the handler run after a stack overflow; aligned as a stack must
    // be (the address sanitizer checks it on every throw).
    alignas(16) std::array<char, 64 * 1024> alternateStack{};
};

HandlerState handler;

extern "C" void cleanUpAndReraise(int signalNumber) {
    const int savedErrno = errno;
    removeMarkedFiles();
    if (handler.beforeEnd != nullptr) {
        handler.beforeEnd();
    }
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

void markInAFreeSlot(const std::filesystem::path& path, bool folder) {
    const std::string& name = path.native();
    if (name.size() >= PATH_MAX) {
        return;
    }
    for (Mark& mark : marks) {
        if (!mark.used.load()) {
            std::memcpy(mark.path.data(), name.c_str(), name.size() + 1);
            mark.folder.store(folder);
            mark.used.store(true);
            return;
        }
    }
}

// The files of the folder go, then the folder itself, by calls that are safe in a signal
// handler: the folder is read into a buffer on the stack. A pass that removes entries may miss
// some of those it did not yet reach, so the folder is read again until a pass removes nothing.
void removeFolderWithItsFiles(const char* path) {
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    alignas(struct dirent64) std::array<char, 4096> entries{};
    for (bool removed = true; removed;) {
        removed = false;
        ::lseek(folder, 0, SEEK_SET);
        for (;;) {
            const auto count = ::getdents64(
                folder, reinterpret_cast<struct dirent64*>(entries.data()), entries.size());
            if (count <= 0) {
                break;
            }
            for (std::size_t at = 0; at < static_cast<std::size_t>(count);) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(entries.data() + at);
                at += entry->d_reclen;
                const std::string_view name = entry->d_name;
                if (name != "." && name != ".." && ::unlinkat(folder, entry->d_name, 0) == 0) {
                    removed = true;
                }
            }
        }
    }
    ::close(folder);
    ::rmdir(path);
}

} // namespace

void markForRemovalOnSignal(const std::filesystem::path& path) {
    markInAFreeSlot(path, false);
}

void markFolderForRemovalOnSignal(const std::filesystem::path& folder) {
    markInAFreeSlot(folder, true);
}

void unmarkForRemovalOnSignal(const std::filesystem::path& path) {
    for (Mark& mark : marks) {
        if (mark.used.load() && path.native() == mark.path.data()) {
            mark.used.store(false);
        }
    }
}

void removeMarkedFiles() {
    for (Mark& mark : marks) {
        if (mark.used.load() && !mark.folder.load()) {
            ::unlink(mark.path.data());
        }
    }
    for (Mark& mark : marks) {
        if (mark.used.load() && mark.folder.load()) {
            removeFolderWithItsFiles(mark.path.data());
        }
    }
}

void armEndingSignals(void (*beforeEnd)()) {
    handler.beforeEnd = beforeEnd;
    if (handler.armed) {
        return;
    }
    stack_t stack{};
    stack.ss_sp = handler.alternateStack.data();
    stack.ss_size = handler.alternateStack.size();
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_handler = cleanUpAndReraise;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGPIPE);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    forEachEndingSignal([&action](int number) {
        struct sigaction& previous = handler.previous[static_cast<std::size_t>(number)];
        ::sigaction(number, &action, &previous);
        // A signal the caller ignores (nohup) stays ignored.
        if (previous.sa_handler == SIG_IGN) {
            ::sigaction(number, &previous, nullptr);
        }
    });
    handler.armed = true;
}

void endAsSignalled(int signalNumber) {
    removeMarkedFiles();
    if (handler.beforeEnd != nullptr) {
        handler.beforeEnd();
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signalNumber, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    // A signal whose default action does not end the process still ends it here.
    ::_exit(128 + signalNumber);
}

void disarmEndingSignals() {
    if (!handler.armed) {
        return;
    }
    forEachEndingSignal([](int number) {
        ::sigaction(number, &handler.previous[static_cast<std::size_t>(number)], nullptr);
    });
    handler.armed = false;
    handler.beforeEnd = nullptr;
}

} // namespace vorna
