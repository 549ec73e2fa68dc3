// The real game on a pseudo-terminal of 80 x 25 (TERM=xterm-256color, LANG=C.UTF-8), with the
// time of day frozen by libfaketime so that the seed, and with it the site, is the same on
// every run. Prints:
//   bytes    bytes written to the terminal per key, by kind of key, over a long session
//   idle     CPU of the whole process while it waits: briefing, command loop, find, closing
//   startup  time from start to the first complete screen, and peak memory
// Usage: terminal_session [bytes|idle|startup]...   (all three when none is named)
#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/resource.h>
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
constexpr int startupRuns = 20;

// Keys as an xterm sends them with the keypad in application mode, as curses sets it.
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

struct ExitReport {
    int status = 0;
    long maxRssKb = 0;
};

// The game binary on its own pseudo-terminal.
class GameProcess {
public:
    explicit GameProcess(const std::filesystem::path& folder) {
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
            setenv("LD_PRELOAD", VORNA_FAKETIME_LIBRARY, 1);
            execl(VORNA_BINARY, VORNA_BINARY, "--folder", ".", static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    ~GameProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) {
            close(master_);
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
            std::array<char, 65536> buffer{};
            const ssize_t count = read(master_, buffer.data(), buffer.size());
            if (count <= 0) {
                return bytes;
            }
            lastByteAt_ = Clock::now();
            bytes.append(buffer.data(), static_cast<std::size_t>(count));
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
            int status = 0;
            rusage usage{};
            const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
            if (done == pid_) {
                pid_ = -1;
                return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
            }
            readUntilQuiet(milliseconds{10}, milliseconds{100});
        }
        fail("the game did not end");
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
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

// Runs the script through the game library first: it must end at its Esc, not at a find or
// in bankruptcy.
void checkOnScriptedDevice(const std::vector<ScriptKey>& keys) {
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
    for (const ScriptKey& key : keys) {
        const auto arrow = std::find_if(scanCodes.begin(), scanCodes.end(), [&](const auto& entry) {
            return entry.first == key.bytes;
        });
        if (arrow != scanCodes.end()) {
            fixture.device.press(arrow->second);
        } else {
            fixture.device.type(key.bytes);
        }
    }
    fixture.device.type(vorna::ControlCode::escape);
    if (vorna::runCommandLoop(fixture.game) != vorna::Phase::showFinalTally) {
        fail("the scripted session ends in a find or in bankruptcy");
    }
    std::printf("session checked on the scripted device: %zu keys, money left $%.0f\n", keys.size(),
                static_cast<double>(fixture.game.state.wealth));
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

// Run time in ns and context switches, summed over the process's threads.
struct TaskTotals {
    double runSeconds = 0;
    long switches = 0;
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
            if (line.find("ctxt_switches:") != std::string::npos) {
                totals.switches += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return totals;
}

void measureBytes(FirstSite site) {
    const std::vector<ScriptKey> keys = longSession(site);
    checkOnScriptedDevice(keys);
    GameFolder folder;
    GameProcess game(folder.folder.path());
    const std::size_t firstScreen =
        game.readUntil("STARTS.", milliseconds{200}, milliseconds{10000}).size();
    const std::size_t expeditionScreen = game.keyBytes(" ");
    std::map<std::string, std::vector<std::size_t>> byKind;
    std::vector<std::size_t> allArrows;
    std::vector<std::size_t> allTools;
    const TaskTotals before = taskTotals(game.pid());
    for (const ScriptKey& key : keys) {
        const std::size_t bytes = game.keyBytes(key.bytes);
        byKind[key.kind].push_back(bytes);
        (key.kind.rfind("arrow", 0) == 0 ? allArrows : allTools).push_back(bytes);
    }
    const TaskTotals after = taskTotals(game.pid());
    game.send(escKey);
    game.readUntil("Press any key", quietGap, frameLimit);
    game.send(" ");
    const ExitReport exit = game.waitForExit();
    std::printf("bytes written to the terminal (80x25, xterm-256color, UTF-8)\n");
    std::printf("  %-26s %zu bytes\n", "first screen (briefing)", firstScreen);
    std::printf("  %-26s %zu bytes\n", "expedition screen", expeditionScreen);
    for (const auto& [kind, values] : byKind) {
        printSpread(kind, values);
    }
    printSpread("arrow, all", allArrows);
    printSpread("tool (S, T, P), all", allTools);
    std::printf("  game CPU per key, terminal output included: %.1f us\n",
                1e6 * (after.runSeconds - before.runSeconds) / static_cast<double>(keys.size()));
    std::printf("  session ended with status %d, peak memory %ld KiB\n", exit.status,
                exit.maxRssKb);
}

void printIdle(const std::string& label, GameProcess& game) {
    const double before = game.cpuSeconds();
    const TaskTotals tasksBefore = taskTotals(game.pid());
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double after = game.cpuSeconds();
    const TaskTotals tasksAfter = taskTotals(game.pid());
    std::printf("  %-26s %.2f%% (utime+stime)  %.3f%% (scheduler run time)  %.0f wakeups/s\n",
                label.c_str(), 100.0 * (after - before) / idleSeconds,
                100.0 * (tasksAfter.runSeconds - tasksBefore.runSeconds) / idleSeconds,
                static_cast<double>(tasksAfter.switches - tasksBefore.switches) / idleSeconds);
}

void measureIdle(FirstSite site) {
    GameFolder folder;
    GameProcess game(folder.folder.path());
    game.readUntil("STARTS.", milliseconds{200}, milliseconds{10000});
    std::printf("idle CPU, whole process, %d s each (target below 0.5%% of one core)\n",
                idleSeconds);
    printIdle("briefing (waitKey)", game);
    game.keyBytes(" ");
    printIdle("command loop", game);
    Script steer(site);
    steer.moveTo(site.treasureRow - vorna::markerRowOffset,
                 site.treasureColumn - vorna::markerColumnOffset, "arrow");
    for (const ScriptKey& key : steer.keys) {
        game.keyBytes(key.bytes);
    }
    game.send("P");
    game.readUntil("CONGRATULATIONS", quietGap, frameLimit);
    // The find tone goes on for about 283 ms after the panel stands.
    std::this_thread::sleep_for(milliseconds{500});
    printIdle("find (waiting for Enter)", game);
    game.send(enterKey);
    game.readUntilQuiet(milliseconds{200});
    game.send(escKey);
    game.readUntil("Press any key", quietGap, frameLimit);
    printIdle("closing screen", game);
    game.send(" ");
    game.waitForExit();
}

void measureStartup() {
    std::vector<double> startMs;
    std::vector<long> rssKb;
    for (int run = 0; run < startupRuns; ++run) {
        GameFolder folder;
        GameProcess game(folder.folder.path());
        game.readUntil("STARTS.", milliseconds{100}, milliseconds{10000});
        startMs.push_back(
            std::chrono::duration<double, std::milli>(game.lastByteAt() - game.started()).count());
        game.keyBytes(" ");
        game.send(escKey);
        game.readUntil("Press any key", quietGap, frameLimit);
        game.send(" ");
        rssKb.push_back(game.waitForExit().maxRssKb);
    }
    std::sort(startMs.begin(), startMs.end());
    std::sort(rssKb.begin(), rssKb.end());
    std::printf("start to first complete screen, %d runs: min %.1f ms, median %.1f ms, max "
                "%.1f ms\n",
                startupRuns, startMs.front(), startMs[startMs.size() / 2], startMs.back());
    std::printf("peak memory (max RSS) of a start, briefing, Esc, closing screen: median %ld "
                "KiB, max %ld KiB\n",
                rssKb[rssKb.size() / 2], rssKb.back());
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> parts(argv + 1, argv + argc);
    if (parts.empty()) {
        parts = {"bytes", "idle", "startup"};
    }
    try {
        const FirstSite site = firstSite();
        std::printf("first site for %s: treasure at grid row %d, column %d\n",
                    std::string(frozenTime).c_str(), site.treasureRow, site.treasureColumn);
        for (const std::string& part : parts) {
            if (part == "bytes") {
                measureBytes(site);
            } else if (part == "idle") {
                measureIdle(site);
            } else if (part == "startup") {
                measureStartup();
            } else {
                std::fprintf(stderr, "usage: terminal_session [bytes|idle|startup]...\n");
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
