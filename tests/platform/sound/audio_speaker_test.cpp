#include "platform/sound/audio_speaker.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorna {
namespace {

using namespace std::chrono_literals;

// SDL's disk audio driver writes what the device plays to a file, in real time.
class DiskAudio : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = std::filesystem::temp_directory_path() /
                ("vorna_audio_" + std::to_string(::getpid()) + ".raw");
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
        std::filesystem::remove(file_);
    }

    std::vector<std::int16_t> samples() const {
        std::ifstream in(file_, std::ios::binary);
        std::vector<std::int16_t> all;
        std::int16_t sample = 0;
        while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
            all.push_back(sample);
        }
        return all;
    }

    std::filesystem::path file_;
    SdlLibrary sdl_;
    int bells_ = 0;
};

struct Sounded {
    std::size_t length = 0; // samples from the first to the last non-silent one
    int signChanges = 0;
};

Sounded measure(const std::vector<std::int16_t>& samples) {
    Sounded sounded;
    std::size_t first = samples.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first == samples.size()) {
        return sounded;
    }
    sounded.length = last - first + 1;
    for (std::size_t i = first + 1; i <= last; ++i) {
        if ((samples[i] > 0) != (samples[i - 1] > 0)) {
            ++sounded.signChanges;
        }
    }
    return sounded;
}

TEST_F(DiskAudio, ToneHasTheAskedFrequencyAndLength) {
    int rateHz = 0;
    {
        AudioSpeaker speaker(sdl_, [this] { ++bells_; });
        ASSERT_TRUE(speaker.hasAudio());
        rateHz = speaker.sampleRateHz();
        speaker.startTone(880, 283'000us);
        std::this_thread::sleep_for(600ms);
    }
    const Sounded tone = measure(samples());
    const double seconds = static_cast<double>(tone.length) / rateHz;
    EXPECT_NEAR(seconds, 0.283, 0.001);
    // Two sign changes per period.
    EXPECT_NEAR(tone.signChanges / 2.0 / seconds, 880.0, 880.0 * 0.01);
    EXPECT_EQ(bells_, 0);
}

TEST_F(DiskAudio, SilenceCutsTheToneShort) {
    int rateHz = 0;
    {
        AudioSpeaker speaker(sdl_, [this] { ++bells_; });
        ASSERT_TRUE(speaker.hasAudio());
        rateHz = speaker.sampleRateHz();
        speaker.startTone(50, 2'000'000us);
        std::this_thread::sleep_for(150ms);
        speaker.silence();
        std::this_thread::sleep_for(300ms);
    }
    const Sounded tone = measure(samples());
    EXPECT_GT(tone.length, 0u);
    EXPECT_LT(static_cast<double>(tone.length) / rateHz, 0.5);
}

TEST(AudioSpeaker, WithoutAnAudioDeviceEachToneAndBeepRingsTheBell) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    int bells = 0;
    {
        SdlLibrary sdl;
        AudioSpeaker speaker(sdl, [&bells] { ++bells; });
        EXPECT_FALSE(speaker.hasAudio());
        speaker.startTone(880, 283'000us);
        speaker.startTone(50, 113'000us);
        speaker.beep();
        speaker.silence();
    }
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(bells, 3);
}

} // namespace
} // namespace vorna
