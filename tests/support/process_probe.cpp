/*
 * Reads a Linux process's threads, processor use and mapped files from the text under /proc.
 * Nothing is kept between calls: each result is a fresh reading, so the use over a stretch of time
 * is the difference of two processUse results. A process that has already gone gives zeros or
 * false, since a file that fails to open yields no lines and opening a task folder reports into an
 * error code.
 */
#include "tests/support/process_probe.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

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

ProcessUse processUse(pid_t pid) {
    ProcessUse use;
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    std::ifstream stat(process / "stat");
    std::string line;
    // The last ')' is sought because a command's name may hold spaces and parentheses itself. With
    // an empty line, npos + 2 wraps round to 1, min cuts that to 0, and no field is read.
    std::getline(stat, line);
    // After the command's name in parentheses: field 3 onwards; utime and stime are 14 and 15.
    std::istringstream fields(line.substr(std::min(line.rfind(')') + 2, line.size())));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index >= 14) {
            ticks += std::stod(field);
        }
    }
    use.cpuSeconds = ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::error_code error;
    // Ended threads have no folder here, so their run time and switches drop out of these sums,
    // while the ticks above still include them.
    for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double runNs = 0;
        schedstat >> runNs;
        use.runSeconds += runNs / 1e9;
        std::ifstream status(task.path() / "status");
        for (std::string entry; std::getline(status, entry);) {
            // Matches the voluntary and the nonvoluntary line alike; only the former starts with
            // "voluntary_", so the latter adds to `switches` alone.
            if (entry.find("ctxt_switches:") != std::string::npos) {
                const long count = std::stol(entry.substr(entry.find(':') + 1));
                use.switches += count;
                use.wakeUps += entry.rfind("voluntary_", 0) == 0 ? count : 0;
            }
        }
    }
    return use;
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
