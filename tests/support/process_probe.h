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

// What a process has used so far, summed over its threads: CPU time as utime+stime from
// /proc/<pid>/stat (in clock ticks of 10 ms), the scheduler's run time of every thread from
// /proc/<pid>/task/*/schedstat, and context switches (each one a wake-up or a preemption),
// with the wake-ups apart (the voluntary switches: a thread went to sleep and woke).
struct ProcessUse {
    double cpuSeconds = 0;
    double runSeconds = 0;
    long switches = 0;
    long wakeUps = 0;
};

ProcessUse processUse(pid_t pid);

// Whether the process has a file whose path contains `name` mapped, as a shared library is.
bool mapsFile(pid_t pid, const std::string& name);

} // namespace vorna::testing
