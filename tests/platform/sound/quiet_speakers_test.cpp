#include "console/console.h"
#include "platform/sound/quiet_speakers.h"
#include "tests/support/scripted_device.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vorna {
namespace {

using namespace std::chrono_literals;

// Writes what it is asked to do into a shared log.
class LoggingSpeaker final : public Speaker {
public:
    explicit LoggingSpeaker(std::vector<std::string>& log) : log_(log) {}
    void startTone(int frequencyHz, std::chrono::microseconds duration) override {
        log_.push_back("tone " + std::to_string(frequencyHz) + " " +
                       std::to_string(duration.count()));
    }
    void silence() override { log_.push_back("silence"); }
    void beep() override { log_.push_back("beep"); }
    std::optional<std::chrono::microseconds> settle() override {
        log_.push_back("settle");
        return 5ms;
    }

private:
    // A reference, since the speaker itself is moved into the bell: the log must outlive both.
    std::vector<std::string>& log_;
};

TEST(VisualBell, EveryToneAndBeepSoundsAndFlashesTheScreen) {
    std::vector<std::string> log;
    VisualBell bell(std::make_unique<LoggingSpeaker>(log), [&log] { log.push_back("flash"); });
    bell.startTone(440, 100ms);
    bell.beep();
    bell.silence();
    EXPECT_EQ(bell.settle(), std::chrono::microseconds(5ms));
    EXPECT_EQ(log, (std::vector<std::string>{"tone 440 100000", "flash", "beep", "flash", "silence",
                                             "settle"}));
}

// The page's settings change as the game goes: each tone follows them as they stand then, and
// a muted sound still lets go of its device when its turn comes.
TEST(SpeakerSettings, AreReadAgainAtEveryTone) {
    std::vector<std::string> log;
    bool muted = false;
    bool flashing = false;
    VisualBell speaker(
        std::make_unique<MuteSpeaker>(std::make_unique<LoggingSpeaker>(log),
                                      [&muted] { return muted; }),
        [&log] { log.push_back("flash"); }, [&flashing] { return flashing; });
    speaker.startTone(440, 1ms);
    muted = true;
    flashing = true;
    speaker.beep();
    speaker.startTone(880, 1ms);
    speaker.silence();
    EXPECT_EQ(speaker.settle(), std::chrono::microseconds(5ms));
    muted = false;
    flashing = false;
    speaker.beep();
    EXPECT_EQ(log, (std::vector<std::string>{"tone 440 1000", "flash", "flash", "silence", "settle",
                                             "beep"}));
}

// The console still waits for each tone to end before the next, so the game keeps its pace.
TEST(MuteSpeaker, TonesAreSilentButTimedAsBefore) {
    const auto playTwoTones = [](Speaker* speaker) {
        testing::ScriptedDevice device;
        Devices devices = device.devices();
        // Just the speaker is swapped; the clock stays the device's, so elapsed() measures both
        // runs alike.
        Console console(speaker
                            ? Devices{devices.display, devices.keyboard, *speaker, devices.clock}
                            : devices);
        console.playTone(440, 18.2);
        console.playTone(880, 18.2);
        return std::make_pair(device.elapsed(), device.tones().size());
    };
    MuteSpeaker mute;
    const auto [mutedTime, mutedTones] = playTwoTones(&mute);
    const auto [soundedTime, soundedTones] = playTwoTones(nullptr);
    EXPECT_EQ(soundedTones, 2U);
    EXPECT_EQ(mutedTones, 0U);
    // Without this, two runs that took no time would pass the comparison below.
    EXPECT_GT(soundedTime, 900ms);
    EXPECT_EQ(mutedTime, soundedTime);
}

} // namespace
} // namespace vorna
