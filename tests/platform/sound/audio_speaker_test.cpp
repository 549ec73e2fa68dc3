#include "platform/sound/audio_speaker.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorna {
namespace {

using namespace std::chrono_literals;

// The threads of this process. One that has been joined may still be listed for a moment while
// the kernel ends it, so a count that should fall is read until it has, for at most a second.
std::size_t threadCount() {
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

std::size_t threadCountFallenTo(std::size_t expected) {
    for (int attempt = 0; attempt < 1000 && threadCount() > expected; ++attempt) {
        std::this_thread::sleep_for(1ms);
    }
    return threadCount();
}

// SDL's disk audio driver writes what the device plays to a file, in real time; the file is
// made anew each time the device opens.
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

// Gives the speaker its turns, as the console does while it waits for keys, until it has let go
// of the device; false when it still holds it after `limit`.
bool settleUntilClosed(AudioSpeaker& speaker, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (const auto turn = speaker.settle()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(*turn);
    }
    return true;
}

TEST_F(DiskAudio, ToneHasTheAskedFrequencyAndLength) {
    int rateHz = 0;
    {
        AudioSpeaker speaker(sdl_, [this] { ++bells_; });
        EXPECT_FALSE(speaker.deviceOpen()) << "the device opens at the first tone";
        speaker.startTone(880, 283'000us);
        ASSERT_TRUE(speaker.deviceOpen());
        rateHz = speaker.sampleRateHz();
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
        speaker.startTone(50, 2'000'000us);
        ASSERT_TRUE(speaker.deviceOpen());
        rateHz = speaker.sampleRateHz();
        std::this_thread::sleep_for(150ms);
        speaker.silence();
        std::this_thread::sleep_for(300ms);
    }
    const Sounded tone = measure(samples());
    EXPECT_GT(tone.length, 0u);
    EXPECT_LT(static_cast<double>(tone.length) / rateHz, 0.5);
}

TEST_F(DiskAudio, TheDeviceClosesOnceTheQueueHasPlayedOutAndOpensAgainForTheNextTone) {
    const std::size_t threadsBefore = threadCount();
    AudioSpeaker speaker(
        sdl_, [this] { ++bells_; }, 100ms);
    EXPECT_FALSE(speaker.settle()) << "no turn is needed before a tone";
    speaker.startTone(440, 150'000us);
    speaker.startTone(880, 100'000us);
    const auto turn = speaker.settle();
    ASSERT_TRUE(turn);
    EXPECT_GT(*turn, 300ms) << "both tones and the grace come first";
    ASSERT_TRUE(settleUntilClosed(speaker, 5s));
    EXPECT_FALSE(speaker.deviceOpen());
    EXPECT_FALSE(sdl_.running(SdlLibrary::Subsystem::audio));
    EXPECT_EQ(threadCountFallenTo(threadsBefore), threadsBefore)
        << "SDL's audio threads end with the device";
    const int rateHz = speaker.sampleRateHz();
    const Sounded both = measure(samples());
    EXPECT_NEAR(static_cast<double>(both.length) / rateHz, 0.250, 0.001)
        << "the queue plays out before the device closes";

    speaker.startTone(50, 113'000us);
    ASSERT_TRUE(speaker.deviceOpen());
    ASSERT_TRUE(settleUntilClosed(speaker, 5s));
    const Sounded again = measure(samples());
    const double seconds = static_cast<double>(again.length) / rateHz;
    EXPECT_NEAR(seconds, 0.113, 0.001);
    EXPECT_NEAR(again.signChanges / 2.0 / seconds, 50.0, 50.0 * 0.05);
    EXPECT_EQ(bells_, 0);
}

// Where SDL or its audio is missing, the bell stands in for every tone and beep, and nothing of
// SDL's audio stays started.
struct MissingAudio {
    const char* name;
    const char* library;
    const char* driver;
};

class WithoutAudio : public ::testing::TestWithParam<MissingAudio> {
protected:
    void SetUp() override { ::setenv("SDL_AUDIODRIVER", GetParam().driver, 1); }
    void TearDown() override { ::unsetenv("SDL_AUDIODRIVER"); }
};

TEST_P(WithoutAudio, EachToneAndBeepRingsTheBell) {
    int bells = 0;
    SdlLibrary sdl(GetParam().library);
    AudioSpeaker speaker(sdl, [&bells] { ++bells; });
    speaker.startTone(880, 283'000us);
    speaker.startTone(50, 113'000us);
    speaker.beep();
    speaker.silence();
    EXPECT_EQ(bells, 3);
    EXPECT_FALSE(speaker.deviceOpen());
    EXPECT_FALSE(speaker.settle());
    EXPECT_FALSE(sdl.running(SdlLibrary::Subsystem::audio));
}

INSTANTIATE_TEST_SUITE_P(
    Missing, WithoutAudio,
    ::testing::Values(MissingAudio{"NoLibrary", "libvorna-no-such-library.so.0", "dummy"},
                      MissingAudio{"NoDriver", "libSDL2-2.0.so.0", "no-such-driver"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorna
