#include "tests/support/process_probe.h"

#include <filesystem>
#include <fstream>

namespace vorna::testing {

ThreadCount threadsOf(pid_t pid) {
    ThreadCount threads;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        ++threads.all;
        threads.sdl += name.rfind("SDL", 0) == 0 ? 1 : 0;
    }
    return threads;
}

bool mapsFile(pid_t pid, const std::string& name) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace vorna::testing
