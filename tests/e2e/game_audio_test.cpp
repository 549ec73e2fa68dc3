#include "tests/e2e/game_session.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace vorna::e2e {
namespace {

// Whether the process has a shared library of that name mapped.
bool mapsLibrary(pid_t pid, const std::string& name) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The threads of the process, and how many of them SDL started (it names them "SDL...").
struct Threads {
    int all = 0;
    int sdl = 0;
};

Threads threadsOf(pid_t pid) {
    Threads threads;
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

using GameAudio = GameSessionTest;

TEST_F(GameAudio, SdlIsLoadedAtTheFirstToneAndNothingOfItRunsOnceTheToneHasPlayedOut) {
    startAtBriefing();
    startExpedition();
    const pid_t pid = game_->gamePid();
    EXPECT_FALSE(mapsLibrary(pid, "libSDL2")) << "SDL is loaded only when a tone needs it";
    const int threadsBefore = threadsOf(pid).all;

    // A step off the top edge is refused with a tone.
    game_->keys({"Up"});
    ASSERT_TRUE(game_->pane().waitUntil([&] { return threadsOf(pid).sdl > 0; }, screenTimeout))
        << "the tone opens SDL's audio";
    EXPECT_TRUE(mapsLibrary(pid, "libSDL2"));
    EXPECT_TRUE(game_->pane().waitUntil([&] { return threadsOf(pid).sdl == 0; }, screenTimeout))
        << "the audio is closed once the tone has played out";
    EXPECT_EQ(threadsOf(pid).all, threadsBefore);

    game_->keys({"Escape"});
    ASSERT_TRUE(game_->waitForTextAt(6, 30, "THANKS FOR PLAYING!")) << screen();
    game_->keys({"Space"});
    EXPECT_EQ(game_->waitForExit(), 0);
}

} // namespace
} // namespace vorna::e2e
