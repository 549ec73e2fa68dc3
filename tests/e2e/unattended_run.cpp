/*
 * Starts a program with posix_spawn and collects how it ended and what it wrote. The constructor
 * builds the child's environment, sends both outputs to files in the object's temporary folder and
 * keeps the process id. finish polls for the end, kills at the limit, reaps the process and reads
 * the files back; the destructor falls back on it when it was not called. commandOutput stands
 * apart and reads a shell command's output through a pipe.
 */
#include "tests/e2e/unattended_run.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vorna::e2e {

// `arguments` must not be empty, and its first word must be a path, since posix_spawn does not
// search PATH.
UnattendedProcess::UnattendedProcess(
    const std::vector<std::string>& arguments, const std::filesystem::path& input,
    const std::map<std::string, std::optional<std::string>>& environment) {
    const std::filesystem::path output = outputs_.path() / "stdout";
    const std::filesystem::path errors = outputs_.path() / "stderr";

    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        // Every name in `environment` is dropped from the inherited set, so a value set below
        // never appears twice. A name given std::nullopt is dropped here and skipped below, which
        // removes it.
        if (!environment.contains(std::string(text.substr(0, text.find('='))))) {
            variables.emplace_back(text);
        }
    }
    for (const auto& [name, value] : environment) {
        if (value) {
            variables.push_back(name + "=" + *value);
        }
    }
    // The pointers refer to the strings in `words`, which must stay alive and unchanged until
    // posix_spawn returns. The closing null marks the end of the list.
    const auto pointers = [](const std::vector<std::string>& words) {
        std::vector<char*> list;
        for (const auto& word : words) {
            list.push_back(const_cast<char*>(word.c_str()));
        }
        list.push_back(nullptr);
        return list;
    };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    // Files rather than pipes: nothing reads while finish waits, and a full pipe would block a
    // program that writes a lot.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const int spawned = posix_spawn(&pid_, arguments.front().c_str(), &actions, &attributes,
                                    pointers(arguments).data(), pointers(variables).data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + arguments.front());
    }
}

UnattendedProcess::~UnattendedProcess() {
    // Once finish has reaped the child, its process id may belong to another process, so it must
    // not be waited for or killed again.
    if (!finished_) {
        finish(std::chrono::milliseconds{0});
    }
}

UnattendedResult UnattendedProcess::finish(std::chrono::milliseconds limit) {
    UnattendedResult result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pid_t ended = 0;
    // The child is asked for before the clock is read, so even a limit of 0 ms recognises a
    // program that has already ended.
    while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    finished_ = true;
    // A program killed here reports neither status nor signal: the SIGKILL is this function's own,
    // and leaving `signal` at 0 tells a timeout from a program that died by a signal. The second
    // wait reaps it.
    if (ended == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    } else if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.output = vorna::testing::readWholeFile(outputs_.path() / "stdout");
    result.errors = vorna::testing::readWholeFile(outputs_.path() / "stderr");
    return result;
}

std::string commandOutput(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string output;
    std::array<char, 65536> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        // Appended by length, so zero bytes in binary output such as a window dump are kept.
        output.append(buffer.data(), got);
    }
    ::pclose(pipe);
    return output;
}

UnattendedResult runUnattended(const std::vector<std::string>& arguments,
                               const std::filesystem::path& input,
                               const std::map<std::string, std::optional<std::string>>& environment,
                               std::chrono::milliseconds limit) {
    return UnattendedProcess(arguments, input, environment).finish(limit);
}

} // namespace vorna::e2e
