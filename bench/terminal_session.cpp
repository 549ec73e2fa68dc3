// The real game on a pseudo-terminal of 80 x 25 (TERM=xterm-256color, LANG=C.UTF-8), with the
// time of day frozen by libfaketime so that the seed, and with it the site, is the same on
// every run. Beside the game runs a trivial curses program as the baseline, in the same
// environment. Prints:
//   bytes    bytes, write calls and CPU per key, by kind of key, over a long session
//   idle     CPU, threads and wake-ups of the whole process while it waits: briefing, command
//            loop, find, closing screen; the find again where the game blinks the marker itself
//   startup  start to the first complete screen, memory and libraries at that screen, and the
//            key on the closing screen to the process's exit; the baseline beside it
//   exit     the key on the closing screen to the exit, after a tone has played out
//   tone     a tone through SDL's disk driver: from the key to its first sample, how long the
//            audio stays open, threads and wake-ups after it, its length; the bell where the
//            machine's own driver opens no device
//   syscalls system calls per key, all of them and by name, counted by tracing the game
// Usage: terminal_session [--game PATH]... [bytes|idle|startup|exit|tone|syscalls]...
//   (all parts when none is named; each --game is measured in turn, the built game by default)
#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"
#include "tests/support/process_probe.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view frozenTime = "2026-01-01 12:00:00";
constexpr vorna::TimeOfDay frozenTimeOfDay{12, 0, 0, 0};
constexpr milliseconds quietGap{30};
constexpr milliseconds frameLimit{3000};
constexpr int idleSeconds = 10;
constexpr int startupRuns = 30;
constexpr int toneRuns = 10;
constexpr int exitRuns = 20;
// Longer than a refusal tone (113 ms) and the speaker's grace after it (500 ms).
constexpr milliseconds toneSettles{1500};

// Keys as an xterm sends them with the keypad in application mode, as the game sets it.
constexpr std::string_view upKey = "\x1bOA";
constexpr std::string_view downKey = "\x1bOB";
constexpr std::string_view rightKey = "\x1bOC";
constexpr std::string_view leftKey = "\x1bOD";
const std::string escKey(1, vorna::charOf(vorna::ControlCode::escape));
const std::string enterKey(1, vorna::charOf(vorna::ControlCode::enter));

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what);
}

// A copy of the shipped game folder that goes away with the object.
struct GameFolder {
    vorna::testing::TemporaryFolder folder;
    GameFolder() {
        for (const auto& entry : std::filesystem::directory_iterator(VORNA_DATA_DIR)) {
            if (entry.path().filename().string().rfind("VORNA.", 0) == 0) {
                std::filesystem::copy_file(entry.path(), folder.path() / entry.path().filename());
            }
        }
    }
};

// A program the bench runs: the game, or the baseline beside it.
struct Program {
    std::string label;
    std::string path;
    bool game = true;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

struct ExitReport {
    int status = 0;
    long maxRssKb = 0;
    Clock::time_point exitedAt;
};

// What /proc tells about a running process.
struct ProcessSnapshot {
    long peakKb = 0; // VmHWM
    long rssKb = 0;  // VmRSS
    int threads = 0;
    int sharedObjects = 0; // distinct shared libraries mapped
};

ProcessSnapshot snapshot(pid_t pid) {
    ProcessSnapshot result;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
        const auto number = [&] { return std::stol(line.substr(line.find(':') + 1)); };
        if (line.rfind("VmHWM:", 0) == 0) {
            result.peakKb = number();
        } else if (line.rfind("VmRSS:", 0) == 0) {
            result.rssKb = number();
        } else if (line.rfind("Threads:", 0) == 0) {
            result.threads = static_cast<int>(number());
        }
    }
    std::ifstream maps(proc + "/maps");
    std::vector<std::string> objects;
    for (std::string line; std::getline(maps, line);) {
        const auto path = line.find('/');
        if (path != std::string::npos && line.find(".so", path) != std::string::npos) {
            objects.push_back(line.substr(path));
        }
    }
    std::sort(objects.begin(), objects.end());
    result.sharedObjects =
        static_cast<int>(std::unique(objects.begin(), objects.end()) - objects.begin());
    return result;
}

// A program on its own pseudo-terminal, started in `folder`.
class GameProcess {
public:
    GameProcess(const Program& program, const std::filesystem::path& folder,
                const Environment& environment = {}, const std::string& preload = {}) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        started_ = Clock::now();
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) {
            fail("forkpty failed");
        }
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) {
                _exit(127);
            }
            const std::string fake(frozenTime);
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            setenv("TZ", "UTC", 1);
            setenv("FAKETIME", fake.c_str(), 1);
            setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
            const std::string preloads =
                std::string(VORNA_FAKETIME_LIBRARY) + (preload.empty() ? "" : ":" + preload);
            setenv("LD_PRELOAD", preloads.c_str(), 1);
            for (const auto& [name, value] : environment) {
                setenv(name.c_str(), value.c_str(), 1);
            }
            // The game plays in the folder it is started in; the baseline takes no options.
            if (program.game) {
                execl(program.path.c_str(), program.path.c_str(), "--folder", ".",
                      static_cast<char*>(nullptr));
            } else {
                execl(program.path.c_str(), program.path.c_str(), static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        // The process's end as a descriptor to poll, so that its moment is known exactly.
        exitFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        if (exitFd_ < 0) {
            fail("pidfd_open failed");
        }
    }

    ~GameProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {master_, exitFd_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }
    // The moment the last byte came in.
    Clock::time_point lastByteAt() const { return lastByteAt_; }

    // Reads until no byte has come for `gap` (or the process closed the terminal), at most
    // for `limit`; returns what came.
    std::string readUntilQuiet(milliseconds gap = quietGap, milliseconds limit = frameLimit) {
        std::string bytes;
        const auto deadline = Clock::now() + limit;
        for (;;) {
            pollfd ready{master_, POLLIN, 0};
            const int waitMs = static_cast<int>(gap.count());
            const int result = poll(&ready, 1, waitMs);
            if (result < 0 && errno == EINTR) {
                continue;
            }
            if (result <= 0 || Clock::now() > deadline) {
                return bytes;
            }
            if (!readSome(bytes)) {
                return bytes;
            }
        }
    }

    // Reads until `text` has come and the output is quiet again.
    std::string readUntil(std::string_view text, milliseconds gap, milliseconds limit) {
        std::string bytes;
        const auto deadline = Clock::now() + limit;
        while (bytes.find(text) == std::string::npos) {
            if (Clock::now() > deadline) {
                fail("no \"" + std::string(text) + "\" on the terminal");
            }
            bytes += readUntilQuiet(gap, limit);
        }
        return bytes;
    }

    // The moment `byte` comes, reading at most for `limit`.
    std::optional<Clock::time_point> timeOfByte(char byte, milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, 1) > 0) {
                std::string bytes;
                if (!readSome(bytes)) {
                    return std::nullopt;
                }
                if (bytes.find(byte) != std::string::npos) {
                    return lastByteAt_;
                }
            }
        }
        return std::nullopt;
    }

    void send(std::string_view keys) {
        if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
            fail("cannot write to the terminal");
        }
    }

    // Bytes that came in answer to one key.
    std::size_t keyBytes(std::string_view key) {
        send(key);
        return readUntilQuiet().size();
    }

    // utime + stime of the whole process, in seconds.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int index = 3; fields >> field && index <= 15; ++index) {
            if (index >= 14) {
                ticks += std::stod(field);
            }
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    ExitReport waitForExit() {
        // Drain the terminal while waiting, or a last frame could block the game on write.
        for (auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
            std::array<pollfd, 2> ready{{{master_, POLLIN, 0}, {exitFd_, POLLIN, 0}}};
            if (poll(ready.data(), ready.size(), 100) <= 0) {
                continue;
            }
            if ((ready[1].revents & POLLIN) != 0) {
                const Clock::time_point exitedAt = Clock::now();
                int status = 0;
                rusage usage{};
                wait4(pid_, &status, 0, &usage);
                pid_ = -1;
                return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss, exitedAt};
            }
            std::string ignored;
            readSome(ignored);
        }
        fail("the program did not end");
    }

private:
    bool readSome(std::string& bytes) {
        std::array<char, 65536> buffer{};
        const ssize_t count = read(master_, buffer.data(), buffer.size());
        if (count <= 0) {
            return false;
        }
        lastByteAt_ = Clock::now();
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int exitFd_ = -1;
    Clock::time_point started_;
    Clock::time_point lastByteAt_;
};

// Where the treasure of the first site lies for the frozen time of day, from the game itself on
// the scripted device; and the check that a key script neither finds nor goes bankrupt.
struct FirstSite {
    int treasureRow = 0;
    int treasureColumn = 0;
};

FirstSite firstSite() {
    vorna::testing::GameFixture fixture;
    fixture.useShippedData();
    fixture.device.setTimeOfDay(frozenTimeOfDay);
    fixture.startAtCommandLoop();
    return {static_cast<int>(fixture.game.state.treasureRow),
            static_cast<int>(fixture.game.state.treasureColumn)};
}

// ---- Key scripts ---------------------------------------------------------------------------

struct ScriptKey {
    std::string kind;
    std::string_view bytes;
    int rowStep = 0;
    int columnStep = 0;
};

const std::array<ScriptKey, 4> arrowKeys = {{
    {"arrow", upKey, -1, 0},
    {"arrow", downKey, 1, 0},
    {"arrow", leftKey, 0, -1},
    {"arrow", rightKey, 0, 1},
}};

// Builds a session while following the window origin (rows 1..33, columns 1..84).
class Script {
public:
    explicit Script(FirstSite site) : site_(site) {}

    std::vector<ScriptKey> keys;
    int row = 1;
    int column = 1;

    void move(std::size_t arrow, const std::string& kind) {
        ScriptKey key = arrowKeys[arrow];
        key.kind = kind;
        row += key.rowStep;
        column += key.columnStep;
        keys.push_back(key);
    }

    void moveTo(int toRow, int toColumn, const std::string& kind) {
        while (row != toRow) {
            move(row < toRow ? 1 : 0, kind);
        }
        while (column != toColumn) {
            move(column < toColumn ? 3 : 2, kind);
        }
    }

    void tool(std::string_view key, const std::string& where) {
        keys.push_back({std::string(key) + ", " + where, key});
    }

    bool onTreasure() const {
        return row == site_.treasureRow - vorna::markerRowOffset &&
               column == site_.treasureColumn - vorna::markerColumnOffset;
    }

    // A walk within the given origin bounds; tools by share in hundredths.
    void walk(int count, int top, int bottom, int left, int right, int blockShare, int trenchShare,
              int probeShare, const std::string& where) {
        const std::string kind = "arrow, " + where;
        std::uniform_int_distribution<int> percent(0, 99);
        std::uniform_int_distribution<std::size_t> direction(0, 3);
        for (int i = 0; i < count; ++i) {
            const int pick = percent(random_);
            if (pick < blockShare) {
                tool("S", where);
            } else if (pick < blockShare + trenchShare) {
                tool("T", where);
            } else if (pick < blockShare + trenchShare + probeShare && !onTreasure()) {
                tool("P", where);
            } else {
                std::size_t arrow = direction(random_);
                const ScriptKey& key = arrowKeys[arrow];
                const int toRow = row + key.rowStep;
                const int toColumn = column + key.columnStep;
                if (toRow < top || toRow > bottom || toColumn < left || toColumn > right) {
                    arrow ^= 1U; // the opposite arrow
                }
                move(arrow, kind);
            }
        }
    }

private:
    FirstSite site_;
    std::mt19937 random_{20260101};
};

// The long session: to the middle over fresh ground, a walk with tools now and then, a patch
// dug with S, then a walk inside the dug patch.
constexpr int patchTop = 12;
constexpr int patchLeft = 30;
constexpr int patchBlockRows = 3;
constexpr int patchBlockColumns = 4;

std::vector<ScriptKey> longSession(FirstSite site) {
    Script script(site);
    script.moveTo(17, 42, "arrow, fresh ground");
    script.walk(250, 2, 32, 2, 83, 2, 3, 6, "fresh ground");
    script.moveTo(patchTop, patchLeft, "arrow, fresh ground");
    for (int blockRow = 0; blockRow < patchBlockRows; ++blockRow) {
        for (int blockColumn = 0; blockColumn < patchBlockColumns; ++blockColumn) {
            script.moveTo(patchTop + 3 * blockRow, patchLeft + 7 * blockColumn,
                          "arrow, digging the patch");
            script.tool("S", "digging the patch");
        }
    }
    const int bottom = patchTop + 3 * (patchBlockRows - 1);
    const int right = patchLeft + 7 * (patchBlockColumns - 1);
    script.walk(150, patchTop, bottom, patchLeft, right, 0, 3, 10, "in the dug patch");
    return script.keys;
}

// Runs the script through the game library first, key by key: it must end at its Esc, not at
// a find or in bankruptcy. Returns how many cells of the screen each key changes.
std::vector<int> checkOnScriptedDevice(const std::vector<ScriptKey>& keys) {
    vorna::testing::GameFixture fixture;
    fixture.useShippedData();
    fixture.device.setTimeOfDay(frozenTimeOfDay);
    fixture.startAtCommandLoop();
    constexpr std::array<std::pair<std::string_view, vorna::ScanCode>, 4> scanCodes = {{
        {upKey, vorna::ScanCode::up},
        {downKey, vorna::ScanCode::down},
        {leftKey, vorna::ScanCode::left},
        {rightKey, vorna::ScanCode::right},
    }};
    std::vector<int> changedCells;
    fixture.runScripted(vorna::Phase::runCommandLoop);
    for (const ScriptKey& key : keys) {
        const vorna::Screen before = fixture.device.lastFrame();
        const auto arrow = std::find_if(scanCodes.begin(), scanCodes.end(), [&](const auto& entry) {
            return entry.first == key.bytes;
        });
        if (arrow != scanCodes.end()) {
            fixture.device.press(arrow->second);
        } else {
            fixture.device.type(key.bytes);
        }
        if (fixture.runScripted(vorna::Phase::runCommandLoop)) {
            fail("the scripted session ends in a find or in bankruptcy");
        }
        int changed = 0;
        for (int row = 0; row < vorna::screenRows; ++row) {
            for (int column = 0; column < vorna::screenColumns; ++column) {
                changed += before[row][column] != fixture.device.lastFrame()[row][column] ? 1 : 0;
            }
        }
        changedCells.push_back(changed);
    }
    fixture.device.type(vorna::ControlCode::escape);
    if (fixture.runScripted(vorna::Phase::runCommandLoop) != vorna::Phase::showFinalTally) {
        fail("the scripted session does not end at its Esc");
    }
    std::printf("session checked on the scripted device: %zu keys, money left $%.0f\n", keys.size(),
                static_cast<double>(fixture.game.state.wealth));
    return changedCells;
}

// Pressing Up at the start of the first expedition is refused with a tone.
void checkUpIsRefused() {
    vorna::testing::GameFixture fixture;
    fixture.useShippedData();
    fixture.device.setTimeOfDay(frozenTimeOfDay);
    fixture.startAtCommandLoop();
    fixture.device.press(vorna::ScanCode::up);
    fixture.device.type(vorna::ControlCode::escape);
    vorna::runCommandLoop(fixture.game);
    if (fixture.device.tones().size() != 1) {
        fail("Up at the start of the first expedition sounds no refusal tone");
    }
}

// ---- Figures -------------------------------------------------------------------------------

void printSpread(const std::string& label, std::vector<std::size_t> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) {
        return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
    };
    std::printf("  %-26s %4zu keys  median %6zu  p90 %6zu  max %6zu bytes\n", label.c_str(),
                values.size(), at(0.5), at(0.9), values.back());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// "min a, median b, max c" of a set of figures, each printed with `format`.
std::string spreadText(std::vector<double> values, const char* format) {
    if (values.empty()) {
        return "none";
    }
    std::sort(values.begin(), values.end());
    std::array<char, 160> text{};
    const std::string pattern =
        std::string("min ") + format + ", median " + format + ", max " + format;
    std::snprintf(text.data(), text.size(), pattern.c_str(), values.front(),
                  values[values.size() / 2], values.back());
    return text.data();
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string msText(std::optional<double> ms) {
    if (!ms) {
        return "none";
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f ms", *ms);
    return text.data();
}

// Run time and context switches, summed over the process's threads. A thread that went to
// sleep and woke again made one voluntary switch; one that another task took the processor
// from, an involuntary one.
struct TaskTotals {
    double runSeconds = 0;
    long wakeUps = 0;
    long preempted = 0;
};

TaskTotals taskTotals(pid_t pid) {
    TaskTotals totals;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double runNs = 0;
        schedstat >> runNs;
        totals.runSeconds += runNs / 1e9;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            const auto count = [&] { return std::stol(line.substr(line.find(':') + 1)); };
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                totals.wakeUps += count();
            } else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                totals.preempted += count();
            }
        }
    }
    return totals;
}

// The write calls the process has made (write, writev, pwrite...), from /proc/<pid>/io.
long writeCalls(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);) {
        if (line.rfind("syscw:", 0) == 0) {
            return std::stol(line.substr(line.find(':') + 1));
        }
    }
    fail("no write count in /proc/" + std::to_string(pid) + "/io");
}

// Sends the key on the closing screen (the baseline's only key) and times the process's end.
struct ClosingKey {
    double toExitMs = 0;
    ExitReport exit;
};

ClosingKey pressClosingKey(GameProcess& process) {
    const Clock::time_point sentAt = Clock::now();
    process.send(" ");
    const ExitReport exit = process.waitForExit();
    return {millisecondsBetween(sentAt, exit.exitedAt), exit};
}

// From the start to the first expedition's command loop.
void toCommandLoop(GameProcess& game) {
    game.readUntil("STARTS.", milliseconds{200}, milliseconds{10000});
    game.keyBytes(" ");
}

// SDL's disk audio driver, writing what the device plays to `file`.
Environment diskAudio(const std::filesystem::path& file) {
    return {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file.string()}};
}

void leaveForClosingScreen(GameProcess& game) {
    game.send(escKey);
    game.readUntil("Press any key", quietGap, frameLimit);
}

// What one key cost the game: bytes to the terminal, write calls, CPU of all its threads.
struct KeyCost {
    std::size_t bytes = 0;
    long writes = 0;
    double cpuUs = 0;
};

// Counts every system call a process and its threads make, by number: a thread of the bench
// seizes it with ptrace and stops it at each call's entry. The process is killed with the
// counter, whose thread reaps it.
class SyscallCounter {
public:
    explicit SyscallCounter(pid_t pid) : pid_(pid), thread_([this] { trace(); }) {
        std::unique_lock lock(mutex_);
        started_.wait(lock, [this] { return seized_.has_value(); });
        if (!*seized_) {
            thread_.join();
            fail("cannot trace the game (ptrace): " + std::string(std::strerror(errno_)));
        }
    }
    ~SyscallCounter() {
        kill(pid_, SIGKILL);
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    SyscallCounter(const SyscallCounter&) = delete;
    SyscallCounter& operator=(const SyscallCounter&) = delete;

    std::map<long, long> counts() {
        const std::lock_guard lock(mutex_);
        return counts_;
    }

private:
    void trace() {
        const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL;
        const bool seized = ptrace(PTRACE_SEIZE, pid_, nullptr, options) == 0 &&
                            ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) == 0;
        {
            const std::lock_guard lock(mutex_);
            errno_ = errno;
            seized_ = seized;
        }
        started_.notify_all();
        if (!seized) {
            return;
        }
        for (;;) {
            int status = 0;
            const pid_t task = waitpid(-1, &status, __WALL);
            if (task < 0) {
                return;
            }
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                if (task == pid_) {
                    return;
                }
                continue;
            }
            int signal = 0;
            if (WIFSTOPPED(status) && WSTOPSIG(status) == (SIGTRAP | 0x80)) {
                __ptrace_syscall_info info{};
                if (ptrace(PTRACE_GET_SYSCALL_INFO, task, sizeof info, &info) > 0 &&
                    info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                    const std::lock_guard lock(mutex_);
                    ++counts_[static_cast<long>(info.entry.nr)];
                }
            } else if (WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP && (status >> 16) == 0) {
                // A signal for the game: delivered as it came.
                signal = WSTOPSIG(status);
            }
            ptrace(PTRACE_SYSCALL, task, nullptr, signal);
        }
    }

    pid_t pid_;
    std::mutex mutex_;
    std::condition_variable started_;
    std::optional<bool> seized_;
    int errno_ = 0;
    std::map<long, long> counts_;
    std::thread thread_;
};

// The names of the calls a waiting game makes, for the figures.
std::string syscallName(long number) {
    constexpr std::array<std::pair<long, const char*>, 12> names = {{
        {SYS_read, "read"},
        {SYS_write, "write"},
        {SYS_poll, "poll"},
        {SYS_ppoll, "ppoll"},
        {SYS_ioctl, "ioctl"},
        {SYS_clock_nanosleep, "clock_nanosleep"},
        {SYS_nanosleep, "nanosleep"},
        {SYS_clock_gettime, "clock_gettime"},
        {SYS_rt_sigaction, "rt_sigaction"},
        {SYS_rt_sigprocmask, "rt_sigprocmask"},
        {SYS_futex, "futex"},
        {SYS_kill, "kill"},
    }};
    for (const auto& [entry, name] : names) {
        if (entry == number) {
            return name;
        }
    }
    return "#" + std::to_string(number);
}

// System calls per key of the long session's first keys, by kind of key: all of them, and
// each call by name over the whole kind.
void measureSyscalls(const Program& program, FirstSite site) {
    constexpr std::size_t tracedKeys = 200;
    std::vector<ScriptKey> keys = longSession(site);
    keys.resize(std::min(keys.size(), tracedKeys));
    GameFolder folder;
    GameProcess game(program, folder.folder.path());
    game.readUntil("STARTS.", milliseconds{200}, milliseconds{10000});
    game.keyBytes(" ");
    SyscallCounter counter(game.pid());
    const auto total = [](const std::map<long, long>& counts) {
        long sum = 0;
        for (const auto& [number, count] : counts) {
            sum += count;
        }
        return sum;
    };
    struct Kind {
        std::vector<double> perKey;
        std::map<long, long> byCall;
    };
    std::map<std::string, Kind> byKind;
    for (const ScriptKey& key : keys) {
        const std::map<long, long> before = counter.counts();
        game.keyBytes(key.bytes);
        const std::map<long, long> after = counter.counts();
        const bool arrow = key.kind.rfind("arrow", 0) == 0;
        Kind& kind = byKind[arrow ? "arrow" : "tool (S, T, P)"];
        kind.perKey.push_back(static_cast<double>(total(after) - total(before)));
        for (const auto& [number, count] : after) {
            const auto found = before.find(number);
            kind.byCall[number] += count - (found == before.end() ? 0 : found->second);
        }
    }
    std::printf("system calls per key on the terminal (80x25, xterm-256color, UTF-8), %zu keys "
                "traced\n",
                keys.size());
    for (const auto& [label, kind] : byKind) {
        std::printf("  %-16s %4zu keys  %s calls a key\n", label.c_str(), kind.perKey.size(),
                    spreadText(kind.perKey, "%.0f").c_str());
        std::string calls;
        for (const auto& [number, count] : kind.byCall) {
            if (count > 0) {
                std::array<char, 64> text{};
                std::snprintf(text.data(), text.size(), "%s %.2f  ", syscallName(number).c_str(),
                              static_cast<double>(count) / static_cast<double>(kind.perKey.size()));
                calls += text.data();
            }
        }
        std::printf("  %-16s a key on average: %s\n", "", calls.c_str());
    }
}

// The keys of one kind: bytes, writes and CPU.
void printCosts(const std::string& label, const std::vector<KeyCost>& costs) {
    if (costs.empty()) {
        return;
    }
    std::vector<std::size_t> bytes;
    std::vector<double> writes;
    std::vector<double> cpuUs;
    for (const KeyCost& cost : costs) {
        bytes.push_back(cost.bytes);
        writes.push_back(static_cast<double>(cost.writes));
        cpuUs.push_back(cost.cpuUs);
    }
    printSpread(label, bytes);
    std::printf("  %-26s %4s       writes %s, CPU %s us\n", "", "",
                spreadText(writes, "%.0f").c_str(), spreadText(cpuUs, "%.0f").c_str());
}

void measureBytes(const Program& program, FirstSite site) {
    const std::vector<ScriptKey> keys = longSession(site);
    const std::vector<int> changedCells = checkOnScriptedDevice(keys);
    GameFolder folder;
    GameProcess game(program, folder.folder.path());
    const auto keyCost = [&](std::string_view key) {
        const TaskTotals before = taskTotals(game.pid());
        const long writesBefore = writeCalls(game.pid());
        game.send(key);
        KeyCost cost;
        cost.bytes = game.readUntilQuiet().size();
        cost.writes = writeCalls(game.pid()) - writesBefore;
        cost.cpuUs = 1e6 * (taskTotals(game.pid()).runSeconds - before.runSeconds);
        return cost;
    };
    const long startWrites = writeCalls(game.pid());
    const std::size_t firstScreen =
        game.readUntil("STARTS.", milliseconds{200}, milliseconds{10000}).size();
    const long firstScreenWrites = writeCalls(game.pid()) - startWrites;
    const KeyCost expeditionScreen = keyCost(" ");
    std::map<std::string, std::vector<KeyCost>> byKind;
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const ScriptKey& key = keys[index];
        const KeyCost cost = keyCost(key.bytes);
        byKind[key.kind].push_back(cost);
        const bool arrow = key.kind.rfind("arrow", 0) == 0;
        byKind[arrow ? "arrow, all" : "tool (S, T, P), all"].push_back(cost);
        if (arrow && changedCells[index] >= 1 && changedCells[index] <= 3) {
            byKind["arrow changing 1-3 cells"].push_back(cost);
        }
    }
    leaveForClosingScreen(game);
    const ExitReport exit = pressClosingKey(game).exit;
    std::printf("bytes, write calls and CPU per key on the terminal (80x25, xterm-256color, "
                "UTF-8)\n");
    std::printf("  %-26s %zu bytes in %ld writes (start-up's included)\n",
                "first screen (briefing)", firstScreen, firstScreenWrites);
    std::printf("  %-26s %zu bytes in %ld writes\n", "expedition screen", expeditionScreen.bytes,
                expeditionScreen.writes);
    for (const auto& [kind, costs] : byKind) {
        printCosts(kind, costs);
    }
    std::printf("  session ended with status %d, peak memory %ld KiB\n", exit.status,
                exit.maxRssKb);
}

void printIdle(const std::string& label, GameProcess& game) {
    const double before = game.cpuSeconds();
    const TaskTotals tasksBefore = taskTotals(game.pid());
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double after = game.cpuSeconds();
    const TaskTotals tasksAfter = taskTotals(game.pid());
    const auto perSecond = [](long count) { return static_cast<double>(count) / idleSeconds; };
    std::printf("  %-34s %.2f%% (utime+stime)  %.3f%% (scheduler run time)  %.1f wakeups/s "
                "(and %.1f preempted)  %d threads\n",
                label.c_str(), 100.0 * (after - before) / idleSeconds,
                100.0 * (tasksAfter.runSeconds - tasksBefore.runSeconds) / idleSeconds,
                perSecond(tasksAfter.wakeUps - tasksBefore.wakeUps),
                perSecond(tasksAfter.preempted - tasksBefore.preempted),
                snapshot(game.pid()).threads);
}

// From the command loop to the find's panel, its tone played out and the audio closed.
void steerToFind(GameProcess& game, FirstSite site) {
    Script steer(site);
    steer.moveTo(site.treasureRow - vorna::markerRowOffset,
                 site.treasureColumn - vorna::markerColumnOffset, "arrow");
    for (const ScriptKey& key : steer.keys) {
        game.keyBytes(key.bytes);
    }
    game.send("P");
    game.readUntil("CONGRATULATIONS", quietGap, frameLimit);
    // The find tone goes on for about 283 ms after the panel stands, and the audio is let go
    // of some time after that.
    std::this_thread::sleep_for(toneSettles);
}

void measureIdle(const Program& program, FirstSite site) {
    GameFolder folder;
    GameProcess game(program, folder.folder.path());
    game.readUntil("STARTS.", milliseconds{200}, milliseconds{10000});
    std::printf("idle CPU, whole process, %d s each (target below 0.5%% of one core)\n",
                idleSeconds);
    printIdle("briefing (waitKey)", game);
    game.keyBytes(" ");
    printIdle("command loop", game);
    steerToFind(game, site);
    printIdle("find (waiting for Enter)", game);
    game.send(enterKey);
    game.readUntilQuiet(milliseconds{200});
    leaveForClosingScreen(game);
    printIdle("closing screen", game);
    pressClosingKey(game);

    // A terminal without blinking: the game blinks the find's marker itself.
    GameFolder plainFolder;
    GameProcess plain(program, plainFolder.folder.path(), {{"TERM", "xterm-color"}});
    plain.readUntil("STARTS.", milliseconds{200}, milliseconds{10000});
    plain.keyBytes(" ");
    steerToFind(plain, site);
    printIdle("find, blink emulated (xterm-color)", plain);
}

// Start-up, memory and exit of each program, the programs in turn in every run so that the
// machine's load falls on them alike.
void measureStartup(const std::vector<Program>& programs) {
    struct Figures {
        std::vector<double> startMs, exitMs, peakKb, rssKb, sharedObjects, threads, maxRssKb;
    };
    std::vector<Figures> figures(programs.size());
    for (int run = 0; run < startupRuns; ++run) {
        for (std::size_t index = 0; index < programs.size(); ++index) {
            Figures& figure = figures[index];
            GameFolder folder;
            GameProcess process(programs[index], folder.folder.path());
            process.readUntil("STARTS.", milliseconds{100}, milliseconds{10000});
            figure.startMs.push_back(millisecondsBetween(process.started(), process.lastByteAt()));
            const ProcessSnapshot shown = snapshot(process.pid());
            figure.peakKb.push_back(static_cast<double>(shown.peakKb));
            figure.rssKb.push_back(static_cast<double>(shown.rssKb));
            figure.sharedObjects.push_back(shown.sharedObjects);
            figure.threads.push_back(shown.threads);
            if (programs[index].game) {
                process.keyBytes(" ");
                leaveForClosingScreen(process);
            }
            const ClosingKey closing = pressClosingKey(process);
            figure.exitMs.push_back(closing.toExitMs);
            figure.maxRssKb.push_back(static_cast<double>(closing.exit.maxRssKb));
        }
    }
    const double baselineStartMs = median(figures.front().startMs);
    std::printf("start-up, memory and exit, %d runs each, the programs in turn\n", startupRuns);
    for (std::size_t index = 0; index < programs.size(); ++index) {
        const Figures& figure = figures[index];
        std::printf("  %s\n", programs[index].label.c_str());
        std::printf("    start to the first complete screen: %s ms (median %.2f x the "
                    "baseline's)\n",
                    spreadText(figure.startMs, "%.1f").c_str(),
                    median(figure.startMs) / baselineStartMs);
        std::printf("    at the first screen: peak memory %s KiB, resident %s KiB, %s shared "
                    "libraries, %s threads\n",
                    spreadText(figure.peakKb, "%.0f").c_str(),
                    spreadText(figure.rssKb, "%.0f").c_str(),
                    spreadText(figure.sharedObjects, "%.0f").c_str(),
                    spreadText(figure.threads, "%.0f").c_str());
        std::printf("    key on the closing screen to the exit: %s ms\n",
                    spreadText(figure.exitMs, "%.2f").c_str());
        std::printf("    peak memory of the whole run (max RSS): %s KiB\n",
                    spreadText(figure.maxRssKb, "%.0f").c_str());
    }
}

// The key on the closing screen to the exit once a tone has sounded and played out, the games in
// turn in every run.
void measureExitAfterTone(const std::vector<Program>& games) {
    std::vector<std::vector<double>> exitMs(games.size());
    for (int run = 0; run < exitRuns; ++run) {
        for (std::size_t index = 0; index < games.size(); ++index) {
            GameFolder folder;
            GameProcess game(games[index], folder.folder.path(),
                             diskAudio(folder.folder.path() / "tone.raw"));
            toCommandLoop(game);
            game.send(upKey);
            std::this_thread::sleep_for(toneSettles);
            leaveForClosingScreen(game);
            exitMs[index].push_back(pressClosingKey(game).toExitMs);
        }
    }
    std::printf("key on the closing screen to the exit, %d runs each, after a refusal tone has "
                "played out (disk driver)\n",
                exitRuns);
    for (std::size_t index = 0; index < games.size(); ++index) {
        std::printf("  %s: %s ms\n", games[index].label.c_str(),
                    spreadText(exitMs[index], "%.2f").c_str());
    }
}

// SDL's disk audio driver writes what the device plays to a file; the preloaded flusher brings
// it up to date after every buffer. A device that opens makes the file anew.
class SoundFile {
public:
    // The rate the game asks for, which the disk driver takes.
    static constexpr int rateHz = 44100;

    explicit SoundFile(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& path() const { return path_; }

    // What was played so far does not count.
    void skipPlayed() { offset_ = size(); }
    // The file of a device that has closed goes; the next device makes it anew.
    void remove() {
        std::filesystem::remove(path_);
        offset_ = 0;
    }

    // The moment a sample other than silence comes, after what was skipped.
    std::optional<Clock::time_point> firstSound(milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            const std::uintmax_t now = size();
            if (now < offset_) {
                offset_ = 0;
            }
            if (now > offset_ && hasSound(offset_, now)) {
                return Clock::now();
            }
            offset_ = now - now % 2;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return std::nullopt;
    }

    // Seconds from the first sample other than silence to the last.
    double soundSeconds() const {
        const auto samples = read(0, size());
        const auto sounding = [](std::int16_t sample) { return sample != 0; };
        const auto first = std::find_if(samples.begin(), samples.end(), sounding);
        if (first == samples.end()) {
            return 0;
        }
        const auto last = std::find_if(samples.rbegin(), samples.rend(), sounding).base();
        return static_cast<double>(last - first) / rateHz;
    }

private:
    std::uintmax_t size() const {
        std::error_code error;
        const std::uintmax_t bytes = std::filesystem::file_size(path_, error);
        return error ? 0 : bytes;
    }

    std::vector<std::int16_t> read(std::uintmax_t from, std::uintmax_t to) const {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        std::vector<std::int16_t> samples((to - from) / 2);
        in.read(reinterpret_cast<char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * 2));
        samples.resize(static_cast<std::size_t>(in.gcount()) / 2);
        return samples;
    }

    bool hasSound(std::uintmax_t from, std::uintmax_t to) const {
        const auto samples = read(from, to);
        return std::any_of(samples.begin(), samples.end(),
                           [](std::int16_t sample) { return sample != 0; });
    }

    std::filesystem::path path_;
    std::uintmax_t offset_ = 0;
};

// The moment no thread of SDL's is left in the process, within `limit`.
std::optional<Clock::time_point> sdlThreadsGone(pid_t pid, milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (vorna::testing::threadsOf(pid).sdl == 0) {
            return Clock::now();
        }
        std::this_thread::sleep_for(milliseconds{1});
    }
    return std::nullopt;
}

// The first tone of a run, each in a fresh session: the key to its first sample through SDL's
// disk driver, and the key to the bell with the machine's own driver where no device opens.
void measureFirstTones(const Program& program) {
    std::vector<double> firstSample;
    std::vector<double> bell;
    for (int run = 0; run < toneRuns; ++run) {
        GameFolder folder;
        SoundFile sound(folder.folder.path() / "tone.raw");
        GameProcess game(program, folder.folder.path(), diskAudio(sound.path()),
                         VORNA_FLUSH_WRITES_LIBRARY);
        toCommandLoop(game);
        sound.skipPlayed();
        const Clock::time_point sentAt = Clock::now();
        game.send(upKey);
        if (const auto first = sound.firstSound(milliseconds{1000})) {
            firstSample.push_back(millisecondsBetween(sentAt, *first));
        }
        GameFolder ownFolder;
        GameProcess own(program, ownFolder.folder.path());
        toCommandLoop(own);
        const Clock::time_point ownSentAt = Clock::now();
        own.send(upKey);
        if (const auto rung = own.timeOfByte('\a', milliseconds{2000})) {
            bell.push_back(millisecondsBetween(ownSentAt, *rung));
        }
    }
    std::printf("the first refusal tone of a run, %d fresh runs\n", toneRuns);
    std::printf("  key to its first sample, disk driver: %s ms\n",
                spreadText(firstSample, "%.1f").c_str());
    std::printf("  key to the bell, the machine's own driver: %s ms (rang in %zu of %d runs; "
                "a run without it opened a device)\n",
                spreadText(bell, "%.1f").c_str(), bell.size(), toneRuns);
}

void measureTone(const Program& program) {
    measureFirstTones(program);
    GameFolder folder;
    SoundFile sound(folder.folder.path() / "tone.raw");
    GameProcess game(program, folder.folder.path(), diskAudio(sound.path()),
                     VORNA_FLUSH_WRITES_LIBRARY);
    toCommandLoop(game);
    std::printf("refusal tones (50 Hz, 113 ms) in one session through SDL's disk driver\n");
    std::printf("  before the first tone: %d threads, %d of them SDL's\n",
                snapshot(game.pid()).threads, vorna::testing::threadsOf(game.pid()).sdl);

    // Sends Up; the time from the key to the tone's first sample, and to the audio's close
    // (SDL's threads gone), with the length of what the device played.
    struct Heard {
        std::optional<double> latencyMs;
        std::optional<double> closedAfterMs;
        double soundMs = 0;
    };
    const auto refusal = [&](bool waitForClose) {
        sound.skipPlayed();
        const Clock::time_point sentAt = Clock::now();
        game.send(upKey);
        Heard heard;
        if (const auto first = sound.firstSound(milliseconds{1000})) {
            heard.latencyMs = millisecondsBetween(sentAt, *first);
        }
        if (!waitForClose) {
            return heard;
        }
        const auto closed = sdlThreadsGone(game.pid(), milliseconds{3000});
        heard.soundMs = 1000 * sound.soundSeconds();
        if (closed) {
            heard.closedAfterMs = millisecondsBetween(sentAt, *closed);
            sound.remove();
        }
        return heard;
    };
    const Heard first = refusal(true);
    std::printf("  first tone: key to first sample %s; audio closed %s after the key (none: "
                "still open 3 s on); %.1f ms of sound\n",
                msText(first.latencyMs).c_str(), msText(first.closedAfterMs).c_str(),
                first.soundMs);
    printIdle("command loop after the tone", game);

    std::vector<double> again;
    std::vector<double> closedAfter;
    std::vector<double> soundMs;
    std::vector<double> whileOpen;
    for (int run = 0; run < toneRuns; ++run) {
        const Heard heard = refusal(true);
        if (heard.latencyMs) {
            again.push_back(*heard.latencyMs);
        }
        if (heard.closedAfterMs) {
            closedAfter.push_back(*heard.closedAfterMs);
            soundMs.push_back(heard.soundMs);
        }
    }
    for (int run = 0; run < toneRuns; ++run) {
        refusal(false);
        // The first tone has played out; the second comes within the grace.
        std::this_thread::sleep_for(milliseconds{300});
        if (const auto latency = refusal(true).latencyMs) {
            whileOpen.push_back(*latency);
        }
    }
    std::printf("  key to first sample, %d tones after the audio closed: %s ms\n", toneRuns,
                spreadText(again, "%.1f").c_str());
    std::printf("  key to first sample, %d tones while it is still open: %s ms\n", toneRuns,
                spreadText(whileOpen, "%.1f").c_str());
    std::printf("  audio closed after the key: %s ms; sound played before the close: %s ms\n",
                spreadText(closedAfter, "%.0f").c_str(), spreadText(soundMs, "%.1f").c_str());
    const ProcessSnapshot after = snapshot(game.pid());
    std::printf("  after the tones: %d threads, resident %ld KiB, peak %ld KiB, %d shared "
                "libraries\n",
                after.threads, after.rssKb, after.peakKb, after.sharedObjects);
    leaveForClosingScreen(game);
    std::printf("  key on the closing screen to the exit, after the tones: %.2f ms\n",
                pressClosingKey(game).toExitMs);

    // The machine's own driver: here the tone may find no device and ring the bell instead.
    GameFolder ownFolder;
    GameProcess own(program, ownFolder.folder.path());
    toCommandLoop(own);
    own.send(upKey);
    std::this_thread::sleep_for(toneSettles);
    std::printf("a refusal tone through the machine's own audio driver\n");
    printIdle("command loop after the tone", own);
    leaveForClosingScreen(own);
    std::printf("  key on the closing screen to the exit: %.2f ms\n",
                pressClosingKey(own).toExitMs);
}

} // namespace

int main(int argc, char** argv) {
    const Program baseline{"baseline: trivial curses program", VORNA_PLAIN_CURSES, false};
    std::vector<Program> games;
    std::vector<std::string> parts;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--game" && index + 1 < argc) {
            // The game starts in its own folder: a relative path would lead nowhere there.
            const std::string path = std::filesystem::absolute(argv[++index]).string();
            games.push_back({"game " + path, path, true});
        } else {
            parts.push_back(argument);
        }
    }
    if (games.empty()) {
        games.push_back({"game " + std::string(VORNA_BINARY), VORNA_BINARY, true});
    }
    if (parts.empty()) {
        parts = {"bytes", "idle", "startup", "exit", "tone", "syscalls"};
    }
    try {
        const FirstSite site = firstSite();
        std::printf("first site for %s: treasure at grid row %d, column %d\n",
                    std::string(frozenTime).c_str(), site.treasureRow, site.treasureColumn);
        for (const std::string& part : parts) {
            if (part == "startup") {
                std::vector<Program> programs{baseline};
                programs.insert(programs.end(), games.begin(), games.end());
                measureStartup(programs);
            } else if (part == "exit") {
                checkUpIsRefused();
                measureExitAfterTone(games);
            } else if (part == "bytes" || part == "idle" || part == "tone" || part == "syscalls") {
                if (part == "tone") {
                    checkUpIsRefused();
                }
                for (const Program& game : games) {
                    std::printf("%s\n", game.label.c_str());
                    if (part == "bytes") {
                        measureBytes(game, site);
                    } else if (part == "syscalls") {
                        measureSyscalls(game, site);
                    } else if (part == "idle") {
                        measureIdle(game, site);
                    } else {
                        measureTone(game);
                    }
                    std::fflush(stdout);
                }
            } else {
                std::fprintf(stderr, "usage: terminal_session [--game PATH]... "
                                     "[bytes|idle|startup|exit|tone|syscalls]...\n");
                return 2;
            }
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "terminal_session: %s\n", error.what());
        return 1;
    }
    return 0;
}
