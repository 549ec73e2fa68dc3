// The real game in a window on Xvfb: start-up to the first frame, and CPU, wake-ups and threads
// while the game waits at the briefing, at the command loop (nothing blinks, no cursor) and on
// the closing screen; and the window device alone in this process, waiting for a key without
// a time-out: its own wake-ups with nothing blinking, with a blinking cell and with the cursor.
//   window_session [--game PATH]... [startup] [idle] [device]
#include "platform/sdl_functions.h"
#include "platform/system_clock.h"
#include "platform/window/window.h"
#include "tests/e2e/window_game.h"
#include "tests/support/game_fixture.h"
#include "tests/support/process_probe.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vorna::e2e::scriptedScreen;
using vorna::e2e::WindowGameRun;
using vorna::e2e::XServer;

constexpr int startupRuns = 20;
constexpr auto idleTime = 10s;
constexpr auto frameLimit = 10s;

// A fresh copy of the shipped data for one run.
struct GameFolder {
    vorna::testing::TemporaryFolder folder;
    GameFolder() { vorna::testing::copyShippedData(folder.path()); }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool shown(WindowGameRun& game, const vorna::Screen& screen) {
    return game.waitForScreen(screen, frameLimit) == vorna::testing::PictureMismatch{};
}

void endRun(WindowGameRun& game) {
    ::kill(game.process().pid(), SIGTERM);
    game.process().finish(frameLimit);
}

// From starting the program to the window's first complete frame, the briefing, read back
// with xwd as often as it can be.
void measureStartup(XServer& server, const std::vector<std::string>& games) {
    const vorna::Screen briefing = scriptedScreen("");
    std::vector<std::vector<double>> times(games.size());
    std::vector<double> pollMs;
    for (int run = 0; run < startupRuns; ++run) {
        for (std::size_t g = 0; g < games.size(); ++g) {
            GameFolder folder;
            const auto started = Clock::now();
            WindowGameRun game(server, games[g], folder.folder.path());
            if (!game.waitForWindow(frameLimit) || !shown(game, briefing)) {
                std::printf("  %s: no briefing\n", games[g].c_str());
                return;
            }
            times[g].push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - started).count());
            const auto before = Clock::now();
            shown(game, briefing);
            pollMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            endRun(game);
        }
    }
    std::printf("start to the first complete frame, %d runs each (one read of the window: "
                "median %.1f ms)\n",
                startupRuns, median(pollMs));
    for (std::size_t g = 0; g < games.size(); ++g) {
        std::printf("  %-50s min %.1f  median %.1f  max %.1f ms\n", games[g].c_str(),
                    *std::min_element(times[g].begin(), times[g].end()), median(times[g]),
                    *std::max_element(times[g].begin(), times[g].end()));
    }
}

void printIdle(const char* place, pid_t pid) {
    const auto before = vorna::testing::processUse(pid);
    std::this_thread::sleep_for(idleTime);
    const auto after = vorna::testing::processUse(pid);
    const double seconds = std::chrono::duration<double>(idleTime).count();
    std::printf("  %-22s %.2f%% (utime+stime)  %.3f%% (scheduler run time)  %.1f wakeups/s  "
                "%d threads\n",
                place, 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds,
                100.0 * (after.runSeconds - before.runSeconds) / seconds,
                static_cast<double>(after.switches - before.switches) / seconds,
                vorna::testing::threadsOf(pid).all);
}

// The peak of resident memory so far (VmHWM), in KiB.
long peakMemoryKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(line.find(':') + 1));
        }
    }
    return 0;
}

void measureIdle(XServer& server, const std::string& binary) {
    std::printf("idle in the window, %s, %lld s each (target below 0.5%% of one core)\n",
                binary.c_str(), static_cast<long long>(idleTime.count()));
    GameFolder folder;
    WindowGameRun game(server, binary, folder.folder.path());
    const pid_t pid = game.process().pid();
    if (!game.waitForWindow(frameLimit) || !shown(game, scriptedScreen(""))) {
        std::printf("  no briefing\n");
        return;
    }
    std::printf("  peak memory at the first frame: %ld KiB\n", peakMemoryKb(pid));
    printIdle("briefing", pid);
    game.pressKeys({"space"});
    shown(game, scriptedScreen(" "));
    printIdle("command loop", pid);
    game.pressKeys({"Escape"});
    shown(game, scriptedScreen(" \x1B"));
    printIdle("closing screen", pid);
    game.pressKeys({"space"});
    const auto result = game.process().finish(frameLimit);
    std::printf("  ended with status %d\n", result.status.value_or(-1));
}

// Context switches of one thread of this process so far: those where it went to sleep (its
// wake-ups) and those where another task took the processor.
struct Switches {
    long voluntary = 0;
    long involuntary = 0;
};

Switches threadSwitches(pid_t thread) {
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    Switches switches;
    for (std::string line; std::getline(status, line);) {
        const auto count = [&] { return std::stol(line.substr(line.find(':') + 1)); };
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            switches.voluntary = count();
        } else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
            switches.involuntary = count();
        }
    }
    return switches;
}

void measureDevice(XServer& server) {
    ::setenv("DISPLAY", server.display().c_str(), 1);
    vorna::SystemClock clock;
    vorna::SdlLibrary sdl;
    vorna::Window window(sdl, clock);
    std::printf("the window device waiting for a key without a time-out, %lld s each\n",
                static_cast<long long>(idleTime.count()));
    struct Case {
        const char* what;
        std::uint8_t attribute;
        bool cursor;
    };
    const Case cases[] = {{"nothing blinking, no cursor", 0x1F, false},
                          {"a blinking cell", 0x9F, false},
                          {"the cursor", 0x1F, true}};
    const pid_t waiter = static_cast<pid_t>(::syscall(SYS_gettid));
    for (const Case& entry : cases) {
        vorna::Screen screen{};
        screen[10][40] = {'+', entry.attribute};
        window.present(screen, {11, 41, entry.cursor});
        Switches before;
        Switches after;
        std::thread watcher([&] {
            before = threadSwitches(waiter);
            std::this_thread::sleep_for(idleTime);
            after = threadSwitches(waiter);
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.keysym.sym = SDLK_ESCAPE;
            sdl.functions().PushEvent(&key);
        });
        window.nextKey(std::chrono::milliseconds::max());
        watcher.join();
        const double seconds = std::chrono::duration<double>(idleTime).count();
        std::printf("  %-28s %.1f wakeups/s (and %.1f preempted)\n", entry.what,
                    static_cast<double>(after.voluntary - before.voluntary) / seconds,
                    static_cast<double>(after.involuntary - before.involuntary) / seconds);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> games;
    std::vector<std::string> parts;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--game" && i + 1 < argc) {
            games.emplace_back(argv[++i]);
        } else {
            parts.push_back(word);
        }
    }
    if (games.empty()) {
        games.emplace_back(VORNA_BINARY);
    }
    if (parts.empty()) {
        parts = {"startup", "idle", "device"};
    }
    if (const auto why = WindowGameRun::unavailable()) {
        std::printf("window_session: %s\n", why->c_str());
        return 1;
    }
    XServer server;
    for (const std::string& part : parts) {
        if (part == "startup") {
            measureStartup(server, games);
        } else if (part == "device") {
            measureDevice(server);
        } else if (part == "idle") {
            for (const std::string& game : games) {
                measureIdle(server, game);
            }
        } else {
            std::printf("window_session: unknown part %s\n", part.c_str());
            return 2;
        }
    }
    return 0;
}
