/*
 * Runs a program in a forked child whose standard input and output are the slave end of a new
 * pseudo-terminal, while the parent drives it through the master end. Output reaches output_ only
 * through readSome, which readFor and waitForExit call in short slices, so a caller that stops
 * reading leaves it in the terminal. exitStatus reaps the child without blocking and keeps the
 * result, which later calls return again.
 */
#include "tests/e2e/pty_process.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorna::e2e {

PtyProcess::PtyProcess(const std::vector<std::string>& arguments, const Options& options) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    std::array<char, 256> name{};
    if (::openpty(&master_, &slave_, name.data(), nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setsid();
        // TIOCSCTTY needs a session leader that has no controlling terminal, which setsid has just
        // made of the child.
        if (options.controllingTerminal) {
            ::ioctl(slave_, TIOCSCTTY, 0);
        } else {
            // Nobody may open it by name: the program has only the descriptors it was given.
            ::chmod(name.data(), 0);
        }
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {
            ::dup2(slave_, fd);
        }
        // Opened before the change of user below, so the file needs to be writable only for the
        // user who started the test.
        const int errors = ::open(options.errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        ::dup2(errors, STDERR_FILENO);
        ::close(master_);
        ::close(slave_);
        for (const auto& [variable, value] : options.environment) {
            if (value) {
                ::setenv(variable.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(variable.c_str());
            }
        }
        // The group goes first, because after setuid the process would no longer have the right to
        // change it. The user's number serves as the group's too. Status 126 means this step
        // failed, 127 that execv did.
        if (options.user && (::setgid(*options.user) != 0 || ::setuid(*options.user) != 0)) {
            ::_exit(126);
        }
        std::vector<char*> argv;
        for (const std::string& word : arguments) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        // execv needs the closing null pointer and does not search PATH, so the first argument
        // must be the program's path.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

PtyProcess::~PtyProcess() {
    // pid_ is 0 once exitStatus has reaped the child, so a number the system may have given to
    // another process is never killed.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
}

void PtyProcess::send(std::string_view bytes) {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write to the terminal");
    }
}

void PtyProcess::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProcess::readFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        // Short waits let the loop check the clock often, so a silent program holds it only about
        // 5 ms past the end.
        readSome(5);
    }
}

std::optional<int> PtyProcess::waitForExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exitStatus() && std::chrono::steady_clock::now() < deadline) {
        readSome(10);
    }
    // A program may end with output still in the terminal, so what is left is read without waiting
    // before returning.
    while (readSome(0)) {
    }
    return exitStatus_;
}

bool PtyProcess::readSome(int waitMs) {
    pollfd ready{master_, POLLIN, 0};
    // A timeout and an interrupted poll both count as nothing read.
    if (::poll(&ready, 1, waitMs) != 1 || (ready.revents & POLLIN) == 0) {
        return false;
    }
    std::array<char, 65536> buffer{};
    const ssize_t count = ::read(master_, buffer.data(), buffer.size());
    if (count <= 0) {
        return false;
    }
    output_.append(buffer.data(), static_cast<std::size_t>(count));
    return true;
}

std::optional<int> PtyProcess::exitStatus() {
    int status = 0;
    if (!exitStatus_ && pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        // An exit with 3 gives 3, and an end by SIGKILL (9) gives 128 + 9 = 137.
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return exitStatus_;
}

int PtyProcess::unreadInput() const {
    int waiting = 0;
    ::ioctl(slave_, FIONREAD, &waiting);
    return waiting;
}

} // namespace vorna::e2e
