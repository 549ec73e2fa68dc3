#pragma once

#include "console/devices.h"
#include "game/flow/game.h"
#include "game/replay/recording.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vorna {

// Where a replay stands, as its status line tells it.
struct ReplayStanding {
    std::size_t played = 0;   // keys the game has been given
    std::size_t playable = 0; // keys it can be given
    std::chrono::milliseconds at{0};
    std::chrono::milliseconds length{0};
    int speedStep = 0; // replaySpeeds
    bool paused = false;
    bool beneathShown = false;
    // The game came out otherwise than recorded: it ended before its last key, or with other
    // money.
    bool otherwise = false;
    friend bool operator==(const ReplayStanding&, const ReplayStanding&) = default;
};

// The speeds of a replay, as fractions of the recorded pace; Up and Down step through them.
struct ReplaySpeed {
    int times = 1;
    int per = 1;
};
inline constexpr ReplaySpeed replaySpeeds[] = {{1, 4}, {1, 2}, {1, 1},  {2, 1},
                                               {4, 1}, {8, 1}, {16, 1}, {32, 1}};
inline constexpr int recordedSpeedStep = 2;

// What the replay's line says: "Replay 12/345  0:07/3:21  x1  paused", ASCII alone.
std::string replayStandingText(const ReplayStanding& standing);
// The line as row 25 of the screen shows it: the standing, then the keys, in 80 code page 437
// characters.
std::string replayStatusRow(const ReplayStanding& standing);
inline constexpr std::uint8_t replayStatusAttribute = 0x70;

struct ReplayOptions {
    // The line on row 25 of the screen shown; otherwise only `standingChanged` hears of it.
    bool statusOnScreen = true;
    // Told where the replay stands whenever that changes.
    std::function<void(const ReplayStanding&)> standingChanged;
};

// Plays a recording back on real devices: the game itself is run on devices of the replay's
// own, which give it the recording's keys (only when it waits for one, so that the console's
// type-ahead rules drop none of them), fix the time of day at the recording's seed, and pass the
// frames and tones on at the recorded pace. The player's keys control it: Space pauses and goes
// on, Right and Left step one key on and back, Up and Down change the speed, Home and End go to
// the start and to the last screen of the game, B shows what lies beneath the site, Esc leaves.
// A step back or a jump runs the game from the start without drawing or sounding anything, on a
// clock of its own, up to the key asked for.
class ReplayPlayer final : public Display,
                           public Keyboard,
                           public Speaker,
                           public Clock,
                           public GameObserver {
public:
    // `folder` holds the site files and the template the recording was made on; the best-game
    // file there is the recording's again at every run from the start.
    ReplayPlayer(const Recording& recording, std::filesystem::path folder, Devices devices,
                 ReplayOptions options = {});

    // Plays until the player leaves. Throws DeviceLost where the devices are lost.
    void run();

    // The screen the game shows once it has been given its first `keys` keys (at most the
    // playable ones), run from the start without drawing: for the tests and the benches.
    Screen screenAfter(std::size_t keys);

    const ReplayStanding& standing() const { return standing_; }

    // The game's devices.
    void present(const Screen& screen, const CursorState& cursor) override;
    std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) override;
    // The player's keys typed meanwhile stay theirs: a flush of the game does not reach them.
    void dropTypedAhead() override {}
    void startTone(int frequencyHz, std::chrono::microseconds duration) override;
    void silence() override;
    void beep() override;
    std::optional<std::chrono::microseconds> settle() override;
    TimeOfDay timeOfDay() override;
    std::chrono::microseconds now() override;
    void sleepFor(std::chrono::microseconds duration) override;
    void phaseBegins(const Game& game, Phase phase) override;

private:
    struct Restart {
        std::size_t target;
    };
    struct Leave {};
    struct Reached {};

    Devices gameDevices() { return {*this, *this, *this, *this}; }
    void playFromStart();
    KeyEvent feed();
    std::optional<KeyEvent> waitAndFeed(std::chrono::milliseconds timeout);
    // What a player's key does; the key to give the game now, where it steps on.
    std::optional<KeyEvent> control(const KeyEvent& key);
    void waitAfterTheEnd();
    void goSilent();
    void showAgain();
    void show();
    void noteStanding();
    Screen composed() const;
    std::chrono::microseconds delayOf(std::size_t key) const;

    const Recording& recording_;
    std::filesystem::path folder_;
    Devices real_;
    ReplayOptions options_;
    // The recorded time at each number of keys played.
    std::vector<std::chrono::milliseconds> times_;

    ReplayStanding standing_;
    ReplayStanding shownStanding_;
    std::size_t target_ = 0;
    bool silent_ = false;
    bool gameOver_ = false;
    // Runs only to the target, for screenAfter.
    bool stopAtTarget_ = false;
    std::chrono::microseconds lastFedAt_{0};
    // The game's clock: the real one shifted, or held while the replay runs without drawing.
    std::chrono::microseconds heldAt_{0};
    std::chrono::microseconds shift_{0};

    Screen frame_{};
    CursorState cursor_{};
    const Game* game_ = nullptr;
    Phase phase_ = Phase::startProgram;
};

// The screen a recording's game shows once it has been given its first `keys` keys, run without
// drawing in `folder` (as ReplayPlayer's folder): for the tests and the benches.
Screen replayScreenAfter(const Recording& recording, const std::filesystem::path& folder,
                         std::size_t keys);

} // namespace vorna
