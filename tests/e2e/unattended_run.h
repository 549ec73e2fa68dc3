#pragma once

#include "tests/support/game_fixture.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vorna::e2e {

struct UnattendedResult {
    std::optional<int> status; // std::nullopt: still running at the limit, or ended by a signal
    int signal = 0;            // the signal that ended it, if one did
    std::string output;
    std::string errors;
};

// A program (`arguments`, the program first) running as a job with no terminal: in a session
// of its own, so without a controlling terminal, its standard input from `input`, its outputs
// captured. `environment` sets variables, or removes those given std::nullopt. Killed with the
// object if it is still running then.
class UnattendedProcess {
public:
    UnattendedProcess(const std::vector<std::string>& arguments,
                      const std::filesystem::path& input = "/dev/null",
                      const std::map<std::string, std::optional<std::string>>& environment = {});
    ~UnattendedProcess();
    UnattendedProcess(const UnattendedProcess&) = delete;
    UnattendedProcess& operator=(const UnattendedProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Waits for the program to end, killing it once `limit` has passed.
    UnattendedResult finish(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    vorna::testing::TemporaryFolder outputs_;
    pid_t pid_ = 0;
    bool finished_ = false;
};

// What a shell command line writes to its standard output, byte for byte; empty where it
// cannot run.
std::string commandOutput(const std::string& command);

// Runs a program as an UnattendedProcess to its end; one still running after `limit` is killed.
UnattendedResult
runUnattended(const std::vector<std::string>& arguments,
              const std::filesystem::path& input = "/dev/null",
              const std::map<std::string, std::optional<std::string>>& environment = {},
              std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace vorna::e2e
