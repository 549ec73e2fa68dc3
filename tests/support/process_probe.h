#pragma once

#include <string>
#include <sys/types.h>

namespace vorna::testing {

// What /proc tells about another process's threads: all of them, and those SDL started (it
// names them "SDL...").
struct ThreadCount {
    int all = 0;
    int sdl = 0;
};

ThreadCount threadsOf(pid_t pid);

// Whether the process has a file whose path contains `name` mapped, as a shared library is.
bool mapsFile(pid_t pid, const std::string& name);

} // namespace vorna::testing
