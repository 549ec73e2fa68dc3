/*
 * Works out the screens a game should show by playing it in process on a scripted device, and runs
 * the real binary in an X window to compare against them. Both sides use a frozen time of day, so
 * that a clock on the screen cannot make them differ. Constructing a WindowGameRun already starts
 * the process; waitForWindow must then succeed, since it stores the window id without which
 * waitForScreen and pressKeys do nothing. From there waitForScreen polls pictures of the window
 * until one matches, and keeps the last one read for closer checks.
 */
#include "tests/e2e/window_game.h"

#include "tests/e2e/game_session.h"
#include "tests/support/game_fixture.h"

#include <cctype>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace vorna::e2e {

Screen scriptedScreen(const std::string& keys) {
    vorna::testing::GameFixture fixture;
    fixture.useShippedData();
    fixture.device.setTimeOfDay({frozenHours, 0, 0, 0});
    fixture.device.type(keys);
    // A game that has ended has gone past the screen asked for, so its last frame would be a wrong
    // expectation. scriptedScreenIn accepts such a frame.
    if (fixture.run().where == vorna::testing::RunStop::Where::ended) {
        throw std::runtime_error("the scripted game ended before its keys ran out");
    }
    return fixture.device.lastFrame();
}

// Plays on a copy, so whatever the scripted game writes leaves `gameFolder` as it was; the replay
// test relies on this when it calls again and again with a longer list of answers. The folder must
// hold plain files only, as copy_file throws on a directory.
Screen scriptedScreenIn(const std::filesystem::path& gameFolder,
                        const std::vector<KeyEvent>& answers) {
    vorna::testing::GameFixture fixture;
    // The fixture's own files go first: copy_file fails on a name that exists, and a file missing
    // from `gameFolder` must be missing here too.
    for (const auto& entry : std::filesystem::directory_iterator(fixture.folder.path())) {
        std::filesystem::remove(entry.path());
    }
    for (const auto& entry : std::filesystem::directory_iterator(gameFolder)) {
        std::filesystem::copy_file(entry.path(), fixture.folder.path() / entry.path().filename());
    }
    fixture.device.setTimeOfDay({frozenHours, 0, 0, 0});
    for (const KeyEvent& key : answers) {
        fixture.device.answer(key);
    }
    // Whether the game ended or waits for a key, its last frame is the screen.
    static_cast<void>(fixture.run());
    return fixture.device.lastFrame();
}

std::string xdotoolName(const KeyEvent& key) {
    static const std::vector<std::pair<KeyEvent, std::string>> named = {
        {KeyEvent::extended(ScanCode::up), "Up"},
        {KeyEvent::extended(ScanCode::down), "Down"},
        {KeyEvent::extended(ScanCode::left), "Left"},
        {KeyEvent::extended(ScanCode::right), "Right"},
        {KeyEvent::extended(ScanCode::home), "Home"},
        {KeyEvent::extended(ScanCode::end), "End"},
        {KeyEvent::character(' '), "space"},
        {KeyEvent::control(ControlCode::enter), "Return"},
        {KeyEvent::control(ControlCode::escape), "Escape"},
    };
    // Keys whose name differs from their character are looked up first. Space needs its entry,
    // since the letter and digit test below would refuse it.
    for (const auto& [namedKey, name] : named) {
        if (namedKey == key) {
            return name;
        }
    }
    // A letter or digit is its own name, 'a' giving "a" and '5' giving "5"; a full stop or an
    // unlisted control key throws.
    if (key.kind != KeyEvent::Kind::character || !std::isalnum(key.code)) {
        throw std::invalid_argument("no window key for code " + std::to_string(key.code));
    }
    return std::string(1, static_cast<char>(key.code));
}

std::optional<std::string> WindowGameRun::unavailable() {
    if (const auto why = XServer::unavailable()) {
        return why;
    }
    if (std::string_view(VORNA_FAKETIME_LIBRARY).empty()) {
        return "libfaketime is not installed";
    }
    return std::nullopt;
}

namespace {

std::map<std::string, std::optional<std::string>> gameEnvironment(const XServer& server,
                                                                  bool frozenTimeOfDay) {
    // Without WAYLAND_DISPLAY, SDL cannot open the window in the desktop session of whoever runs
    // the tests. TZ keeps the machine's own time zone out of the time shown.
    std::map<std::string, std::optional<std::string>> environment = {
        {"DISPLAY", server.display()},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"SDL_AUDIODRIVER", "dummy"},
        {"TZ", "UTC"},
    };
    if (frozenTimeOfDay) {
        environment.insert({
            // Only the time of day stands still; the monotonic clock times the blinking.
            {"FAKETIME", frozenTime},
            {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
            // libfaketime comes before the sanitizer's runtime; and a sanitizer build's leak
            // check at the end, which stops every thread, aborts in libfaketime ("The futex
            // facility returned an unexpected error code") once SDL's video has run. The
            // leak check runs in the games without it.
            {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"},
            {"LD_PRELOAD", VORNA_FAKETIME_LIBRARY},
        });
    }
    return environment;
}

} // namespace

namespace {

std::vector<std::string> windowCommand(const std::string& binary,
                                       const std::filesystem::path& folder,
                                       const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {binary, "--window", "--folder", folder.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

} // namespace

// The server is held by reference and must outlive this object, so a test that replaces its server
// destroys the game first.
WindowGameRun::WindowGameRun(XServer& server, const std::string& binary,
                             const std::filesystem::path& folder, TimeOfDay timeOfDay,
                             const std::vector<std::string>& arguments)
    : server_(server), process_(windowCommand(binary, folder, arguments), "/dev/null",
                                gameEnvironment(server, timeOfDay == TimeOfDay::frozen)) {}

bool WindowGameRun::waitForWindow(std::chrono::milliseconds timeout) {
    window_ = server_.waitForWindow("vorna", timeout);
    return window_.has_value();
}

testing::PictureMismatch WindowGameRun::waitForScreen(const Screen& screen,
                                                      std::chrono::milliseconds timeout,
                                                      double wrongShare) {
    // The cursor is hidden in both pictures; they differ only in the blink phase, as the moment of
    // the reading is not known.
    const ScreenPicture pictures[] = {testing::pictureOf(screen, {}, {true, false}),
                                      testing::pictureOf(screen, {}, {false, false})};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Starts as a difference, so that a call without a window does not pass for a match.
    testing::PictureMismatch mismatch{0, 0, 1};
    while (window_) {
        image_ = server_.picture(*window_);
        for (const auto& picture : pictures) {
            mismatch = mismatchOf(image_, picture);
            const double pixels = static_cast<double>(image_.width) * image_.height;
            // Only wrong pixels have an allowance: at 960x720 a `wrongShare` of 0.001 lets 691 of
            // the 691200 differ.
            if (mismatch.outsideNotBlack == 0 && mismatch.notPcColour == 0 &&
                mismatch.wrong <= wrongShare * pixels) {
                return mismatch;
            }
        }
        // Checked after the comparison, so a timeout of 0 still reads the window once.
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return mismatch;
}

void WindowGameRun::pressKeys(const std::vector<std::string>& keys) {
    if (window_) {
        server_.pressKeys(*window_, keys);
    }
}

} // namespace vorna::e2e
