#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorna::e2e {

struct UnattendedResult {
    std::optional<int> status; // std::nullopt: still running at the limit, or ended by a signal
    std::string output;
    std::string errors;
};

// Runs a program (`arguments`, the program first) as a job with no terminal: in a session of
// its own, so without a controlling terminal, its standard input from `input`, its outputs
// captured. `environment` sets variables, or removes those given std::nullopt. A program still
// running after `limit` is killed.
UnattendedResult
runUnattended(const std::vector<std::string>& arguments,
              const std::filesystem::path& input = "/dev/null",
              const std::map<std::string, std::optional<std::string>>& environment = {},
              std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace vorna::e2e
