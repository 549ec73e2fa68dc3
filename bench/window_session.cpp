// The real game in a window on Xvfb: start-up to the first frame, and CPU, wake-ups and threads
// while the game waits at the briefing, at the command loop (nothing blinks, no cursor) and on
// the closing screen; the window device alone in this process, waiting for a key without a
// time-out: its own wake-ups with nothing blinking, with a blinking cell and with the cursor;
// and at four window sizes, beside a minimal SDL2 program (bench/plain_sdl.cpp), the CPU of an
// arrow (the game's and the X server's) and the CPU and wake-ups of the find's blinking marker
// and of the site prompt's cursor; and at three window sizes, a whole new frame (the briefing
// leaving for the first site) beside the minimal program's fill of its whole surface.
//   window_session [--game PATH]... [startup] [idle] [device] [sizes] [frames]
#include "game/site/screen_layout.h"
#include "platform/sdl_functions.h"
#include "platform/system_clock.h"
#include "platform/window/window.h"
#include "tests/e2e/game_session.h"
#include "tests/e2e/window_game.h"
#include "tests/support/game_fixture.h"
#include "tests/support/process_probe.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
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

// Whether the window shows `screen` within the limit: all but 6 % of the pixels of its picture,
// so that a build whose glyphs differ from this build's (single lines for double ones) is
// measured too. The briefing, the site and the find differ from each other in far more; the
// site prompt adds a line to the briefing, so its check is a loose one.
bool shown(WindowGameRun& game, const vorna::Screen& screen) {
    constexpr double wrongShare = 0.06;
    const auto mismatch = game.waitForScreen(screen, frameLimit, wrongShare);
    const double pixels = static_cast<double>(game.image().width) * game.image().height;
    return mismatch.outsideNotBlack == 0 && mismatch.notPcColour == 0 && pixels > 0 &&
           mismatch.wrong <= wrongShare * pixels;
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
    std::printf(
        "  %-22s %.2f%% (utime+stime)  %.3f%% (scheduler run time)  %.1f wakeups/s "
        "(and %.1f preempted)  %d threads\n",
        place, 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds,
        100.0 * (after.runSeconds - before.runSeconds) / seconds,
        static_cast<double>(after.wakeUps - before.wakeUps) / seconds,
        static_cast<double>(after.switches - after.wakeUps - before.switches + before.wakeUps) /
            seconds,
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

// ---- Window sizes -------------------------------------------------------------------------

struct WindowSize {
    int width;
    int height;
};

constexpr WindowSize benchSizes[] = {{720, 400}, {1440, 800}, {2880, 1600}, {3840, 2160}};
// The size the windows open at, where the game's screens are checked.
constexpr WindowSize checkSize{960, 720};
constexpr int arrowRuns = 40;

// Waits until a program and the X server have used no CPU for a while: the frames are drawn
// and shown (at most a few seconds).
void settle(XServer& server, pid_t pid) {
    constexpr auto quiet = 200ms;
    const auto deadline = Clock::now() + 5s;
    const auto used = [&] {
        return vorna::testing::processUse(pid).runSeconds +
               vorna::testing::processUse(server.pid()).runSeconds;
    };
    double last = used();
    auto quietSince = Clock::now();
    while (Clock::now() < deadline && Clock::now() - quietSince < quiet) {
        std::this_thread::sleep_for(20ms);
        const double now = used();
        if (now != last) {
            last = now;
            quietSince = Clock::now();
        }
    }
}

// What a program and the X server used for some keys, per key, in milliseconds of the
// scheduler's run time (all threads).
struct KeyCost {
    double programMs = 0;
    double serverMs = 0;
};

KeyCost costPerKey(XServer& server, const std::string& window, pid_t pid,
                   const std::vector<std::string>& keys) {
    const auto before = vorna::testing::processUse(pid);
    const auto serverBefore = vorna::testing::processUse(server.pid());
    server.pressKeys(window, keys);
    settle(server, pid);
    const auto after = vorna::testing::processUse(pid);
    const auto serverAfter = vorna::testing::processUse(server.pid());
    const double count = static_cast<double>(keys.size());
    return {1000.0 * (after.runSeconds - before.runSeconds) / count,
            1000.0 * (serverAfter.runSeconds - serverBefore.runSeconds) / count};
}

// The median of a few rounds of costPerKey.
KeyCost medianCost(XServer& server, const std::string& window, pid_t pid,
                   const std::vector<std::string>& keys) {
    constexpr int rounds = 5;
    std::vector<double> program;
    std::vector<double> xServer;
    for (int round = 0; round < rounds; ++round) {
        const KeyCost cost = costPerKey(server, window, pid, keys);
        program.push_back(cost.programMs);
        xServer.push_back(cost.serverMs);
    }
    return {median(program), median(xServer)};
}

// CPU (scheduler run time, in % of one core) and wake-ups a second of a waiting program, and
// the X server's CPU meanwhile.
struct IdleUse {
    double cpuPercent = 0;
    double wakeUps = 0;
    double serverPercent = 0;
};

IdleUse idleUse(XServer& server, pid_t pid) {
    const auto before = vorna::testing::processUse(pid);
    const auto serverBefore = vorna::testing::processUse(server.pid());
    std::this_thread::sleep_for(idleTime);
    const auto after = vorna::testing::processUse(pid);
    const auto serverAfter = vorna::testing::processUse(server.pid());
    const double seconds = std::chrono::duration<double>(idleTime).count();
    return {100.0 * (after.runSeconds - before.runSeconds) / seconds,
            static_cast<double>(after.wakeUps - before.wakeUps) / seconds,
            100.0 * (serverAfter.runSeconds - serverBefore.runSeconds) / seconds};
}

std::string sizeName(WindowSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

void printIdleUse(const char* what, const IdleUse& use) {
    std::printf("  %s %.3f %% (X server %.3f %%) %.1f wakeups/s", what, use.cpuPercent,
                use.serverPercent, use.wakeUps);
}

void measureBaseline(XServer& server, WindowSize size) {
    const std::map<std::string, std::optional<std::string>> environment = {
        {"DISPLAY", server.display()}, {"WAYLAND_DISPLAY", std::nullopt}};
    const std::string width = std::to_string(size.width);
    const std::string height = std::to_string(size.height);
    KeyCost cost;
    {
        vorna::e2e::UnattendedProcess plain({VORNA_PLAIN_SDL, width, height}, "/dev/null",
                                            environment);
        const auto window = server.waitForWindow("plain_sdl", frameLimit);
        if (!window) {
            std::printf("  plain_sdl: no window\n");
            return;
        }
        settle(server, plain.pid());
        cost = medianCost(server, *window, plain.pid(),
                          std::vector<std::string>(2 * arrowRuns, "space"));
        server.pressKeys(*window, {"Escape"});
        plain.finish(frameLimit);
    }
    vorna::e2e::UnattendedProcess blinking({VORNA_PLAIN_SDL, width, height, "blink"}, "/dev/null",
                                           environment);
    const auto window = server.waitForWindow("plain_sdl", frameLimit);
    std::this_thread::sleep_for(500ms);
    const IdleUse blink = idleUse(server, blinking.pid());
    if (window) {
        server.pressKeys(*window, {"Escape"});
    }
    blinking.finish(frameLimit);
    std::printf("  %-40s %-9s key %.3f ms (X server %.3f ms)", "plain_sdl", sizeName(size).c_str(),
                cost.programMs, cost.serverMs);
    printIdleUse("  a blinking cell", blink);
    std::printf("\n");
}

// The keys from the command loop's start to the middle of the dig area, where an arrow over
// fresh ground changes only the position readout (a cell or three) and no arrow meets an edge,
// then on to the find; and the screen they lead to.
struct FindSteps {
    std::vector<std::string> toMiddle;
    std::vector<std::string> toFind;
    vorna::Screen screen{};
};

constexpr int middleRow = 11;
constexpr int middleColumn = 31;

// The arrows that move the site window's origin by `rows` and `columns`.
void addMoves(std::vector<std::string>& keys, int rows, int columns) {
    keys.insert(keys.end(), static_cast<std::size_t>(std::abs(rows)), rows > 0 ? "Down" : "Up");
    keys.insert(keys.end(), static_cast<std::size_t>(std::abs(columns)),
                columns > 0 ? "Right" : "Left");
}

FindSteps findSteps() {
    vorna::testing::GameFixture site;
    site.useShippedData();
    site.device.setTimeOfDay({vorna::e2e::frozenHours, 0, 0, 0});
    site.startAtCommandLoop();
    const int row = static_cast<int>(site.game.state.treasureRow) - vorna::markerRowOffset;
    const int column = static_cast<int>(site.game.state.treasureColumn) - vorna::markerColumnOffset;
    FindSteps steps;
    addMoves(steps.toMiddle, middleRow - 1, middleColumn - 1);
    addMoves(steps.toFind, row - middleRow, column - middleColumn);
    steps.toFind.emplace_back("p");
    // The same keys on the scripted device give the screen.
    const std::map<std::string, vorna::ScanCode> arrows = {{"Up", vorna::ScanCode::up},
                                                           {"Down", vorna::ScanCode::down},
                                                           {"Left", vorna::ScanCode::left},
                                                           {"Right", vorna::ScanCode::right}};
    vorna::testing::GameFixture find;
    find.useShippedData();
    find.device.setTimeOfDay({vorna::e2e::frozenHours, 0, 0, 0});
    find.device.type(" ");
    for (const auto* keys : {&steps.toMiddle, &steps.toFind}) {
        for (const std::string& key : *keys) {
            if (const auto arrow = arrows.find(key); arrow != arrows.end()) {
                find.device.press(arrow->second);
            } else {
                find.device.type(key);
            }
        }
    }
    find.run();
    steps.screen = find.device.lastFrame();
    return steps;
}

// A game in a window brought to `screen` at the size where it is checked; nullptr where it
// does not show it.
std::unique_ptr<WindowGameRun> gameAt(XServer& server, const std::string& binary,
                                      const GameFolder& folder, const vorna::Screen& briefing) {
    auto game = std::make_unique<WindowGameRun>(server, binary, folder.folder.path());
    if (!game->waitForWindow(frameLimit) || !shown(*game, briefing)) {
        return nullptr;
    }
    return game;
}

void measureGameAtSize(XServer& server, const std::string& binary, WindowSize size,
                       const FindSteps& find) {
    const vorna::Screen briefing = scriptedScreen("");
    KeyCost arrow;
    IdleUse atFind;
    bool findShown = false;
    {
        GameFolder folder;
        const auto game = gameAt(server, binary, folder, briefing);
        if (!game) {
            std::printf("  %s: no briefing\n", binary.c_str());
            return;
        }
        game->pressKeys({"space"});
        if (!shown(*game, scriptedScreen(" "))) {
            std::printf("  %s: no site\n", binary.c_str());
            return;
        }
        server.resize(*game->window(), size.width, size.height);
        game->pressKeys(find.toMiddle);
        settle(server, game->process().pid());
        // Right and left in turn over fresh ground: the readout's cells change.
        std::vector<std::string> arrows;
        for (int run = 0; run < arrowRuns; ++run) {
            arrows.insert(arrows.end(), {"Right", "Left"});
        }
        arrow = medianCost(server, *game->window(), game->process().pid(), arrows);
        game->pressKeys(find.toFind);
        // The find's tone plays out and the audio closes.
        std::this_thread::sleep_for(1500ms);
        atFind = idleUse(server, game->process().pid());
        server.resize(*game->window(), checkSize.width, checkSize.height);
        findShown = shown(*game, find.screen);
        endRun(*game);
    }
    IdleUse atPrompt;
    bool promptShown = false;
    {
        GameFolder folder;
        const auto game = gameAt(server, binary, folder, briefing);
        if (!game) {
            std::printf("  %s: no briefing\n", binary.c_str());
            return;
        }
        game->pressKeys({"j"});
        promptShown = shown(*game, scriptedScreen("j"));
        server.resize(*game->window(), size.width, size.height);
        settle(server, game->process().pid());
        atPrompt = idleUse(server, game->process().pid());
        endRun(*game);
    }
    std::printf("  %-40s %-9s arrow %.3f ms (X server %.3f ms)", binary.c_str(),
                sizeName(size).c_str(), arrow.programMs, arrow.serverMs);
    printIdleUse("  find", atFind);
    printIdleUse("  prompt", atPrompt);
    std::printf("%s\n", findShown && promptShown ? "" : "  (a screen was not as expected)");
}

void measureSizes(const std::vector<std::string>& games) {
    XServer server(benchSizes[std::size(benchSizes) - 1].width,
                   benchSizes[std::size(benchSizes) - 1].height);
    std::printf("at four window sizes, on an Xvfb screen of %s: CPU per key (scheduler run time, "
                "median of 5 rounds of %d keys), and CPU and wake-ups a second while a cell blinks "
                "(the find) and while "
                "the cursor blinks (the site prompt), %lld s each\n",
                sizeName(benchSizes[std::size(benchSizes) - 1]).c_str(), 2 * arrowRuns,
                static_cast<long long>(idleTime.count()));
    const FindSteps find = findSteps();
    for (const WindowSize size : benchSizes) {
        measureBaseline(server, size);
        for (const std::string& game : games) {
            measureGameAtSize(server, game, size, find);
        }
    }
}

// ---- Whole frames ---------------------------------------------------------------------------

constexpr WindowSize frameSizes[] = {{720, 400}, {1920, 1080}, {3840, 2160}};
constexpr int frameRuns = 7;

// What a whole new frame costs a program and the X server: the CPU of a key that brings one,
// less that of a key that brings none in the same program, each pressed alone.
struct FrameCost {
    KeyCost drawing;
    KeyCost nothing;
    double frameMs() const {
        return drawing.programMs + drawing.serverMs - nothing.programMs - nothing.serverMs;
    }
};

FrameCost medianOf(const std::vector<FrameCost>& runs) {
    const auto of = [&](auto field) {
        std::vector<double> values;
        for (const FrameCost& run : runs) {
            values.push_back(field(run));
        }
        return median(values);
    };
    return {{of([](const FrameCost& c) { return c.drawing.programMs; }),
             of([](const FrameCost& c) { return c.drawing.serverMs; })},
            {of([](const FrameCost& c) { return c.nothing.programMs; }),
             of([](const FrameCost& c) { return c.nothing.serverMs; })}};
}

// The minimal program filling its whole surface at Space; x draws nothing.
std::optional<FrameCost> fillCost(XServer& server, WindowSize size) {
    const std::map<std::string, std::optional<std::string>> environment = {
        {"DISPLAY", server.display()}, {"WAYLAND_DISPLAY", std::nullopt}};
    vorna::e2e::UnattendedProcess plain(
        {VORNA_PLAIN_SDL, std::to_string(size.width), std::to_string(size.height), "fill"},
        "/dev/null", environment);
    const auto window = server.waitForWindow("plain_sdl", frameLimit);
    if (!window) {
        return std::nullopt;
    }
    settle(server, plain.pid());
    std::vector<FrameCost> runs;
    for (int run = 0; run < frameRuns; ++run) {
        const KeyCost drawing = costPerKey(server, *window, plain.pid(), {"space"});
        runs.push_back({drawing, costPerKey(server, *window, plain.pid(), {"x"})});
    }
    server.pressKeys(*window, {"Escape"});
    plain.finish(frameLimit);
    return medianOf(runs);
}

// The game's key that ends the briefing, in a window of `size`: it reads the first site and
// draws its screen, which differs from the briefing in most cells; x at the site draws nothing.
// A game for each run.
std::optional<FrameCost> briefingLeavingCost(XServer& server, const std::string& binary,
                                             WindowSize size) {
    const vorna::Screen briefing = scriptedScreen("");
    const vorna::Screen site = scriptedScreen(" ");
    std::vector<FrameCost> runs;
    for (int run = 0; run < frameRuns; ++run) {
        GameFolder folder;
        const auto game = gameAt(server, binary, folder, briefing);
        if (!game) {
            return std::nullopt;
        }
        server.resize(*game->window(), size.width, size.height);
        settle(server, game->process().pid());
        const pid_t pid = game->process().pid();
        const KeyCost drawing = costPerKey(server, *game->window(), pid, {"space"});
        runs.push_back({drawing, costPerKey(server, *game->window(), pid, {"x"})});
        server.resize(*game->window(), checkSize.width, checkSize.height);
        const bool siteShown = shown(*game, site);
        endRun(*game);
        if (!siteShown) {
            return std::nullopt;
        }
    }
    return medianOf(runs);
}

void printFrameCost(const std::string& what, WindowSize size, const FrameCost& cost,
                    double baselineMs) {
    std::printf("  %-44s %-9s key %.3f + X server %.3f ms, a key drawing nothing %.3f + %.3f ms: "
                "frame %.3f ms",
                what.c_str(), sizeName(size).c_str(), cost.drawing.programMs, cost.drawing.serverMs,
                cost.nothing.programMs, cost.nothing.serverMs, cost.frameMs());
    if (baselineMs > 0) {
        std::printf(" (%.2fx the fill)", cost.frameMs() / baselineMs);
    }
    std::printf("\n");
}

void measureFrames(const std::vector<std::string>& games) {
    const WindowSize largest = frameSizes[std::size(frameSizes) - 1];
    XServer server(largest.width, largest.height);
    std::printf("a whole new frame at three window sizes, on an Xvfb screen of %s: CPU (scheduler "
                "run time) of the program and the X server for a key that brings one, less that "
                "of a key that brings none; medians of %d runs (the game: one each)\n",
                sizeName(largest).c_str(), frameRuns);
    for (const WindowSize size : frameSizes) {
        const auto fill = fillCost(server, size);
        if (!fill) {
            std::printf("  plain_sdl: no window\n");
            return;
        }
        printFrameCost("plain_sdl, its whole surface filled", size, *fill, 0);
        for (const std::string& game : games) {
            if (const auto cost = briefingLeavingCost(server, game, size)) {
                printFrameCost(game + ", the briefing leaving", size, *cost, fill->frameMs());
            } else {
                std::printf("  %s: a screen was not as expected\n", game.c_str());
            }
        }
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
        parts = {"startup", "idle", "device", "sizes", "frames"};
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
        } else if (part == "sizes") {
            measureSizes(games);
        } else if (part == "frames") {
            measureFrames(games);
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
