/*
 * Checks who starts and ends SDL when a window and a speaker share one `SdlLibrary`. The library
 * is loaded on the first start of a subsystem, each user stops only its own subsystem, and the
 * library object ends the rest when it is destroyed. The failure cases show that a missing driver
 * affects one subsystem alone, while a missing library stops both.
 */
#include "platform/sdl_functions.h"
#include "platform/sdl_library.h"
#include "platform/sound/audio_speaker.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace vorna {
namespace {

using namespace std::chrono_literals;

// Drivers that need no sound card and no display.
class DummyDrivers : public ::testing::Test {
protected:
    // SDL reads these variables when a subsystem starts, so they must be set before a test calls
    // `start`.
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    void TearDown() override {
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_VIDEODRIVER");
    }
};

TEST_F(DummyDrivers, TheSpeakerEndsOnlyItsOwnSubsystemAndTheLibraryEndsSdl) {
    {
        SdlLibrary sdl;
        EXPECT_FALSE(sdl.loaded()) << "nothing is loaded before a device needs it";
        ASSERT_TRUE(sdl.start(SdlLibrary::Subsystem::video));
        EXPECT_TRUE(sdl.loaded());
        {
            // The speaker refers to `sdl` and so must be destroyed before it; the inner scope also
            // lets the test look at SDL in between.
            AudioSpeaker speaker(sdl, {});
            speaker.beep();
            ASSERT_TRUE(speaker.deviceOpen());
            EXPECT_NE(sdl.functions().WasInit(SDL_INIT_AUDIO), 0U);
        }
        EXPECT_EQ(sdl.functions().WasInit(SDL_INIT_AUDIO), 0U);
        EXPECT_NE(sdl.functions().WasInit(SDL_INIT_VIDEO), 0U)
            << "the speaker must leave the window's SDL";
    }
    // The next owner finds SDL ended.
    SdlLibrary sdl;
    ASSERT_TRUE(sdl.start(SdlLibrary::Subsystem::audio));
    // Video was never stopped by hand above, so this shows that destroying the first `SdlLibrary`
    // ended it.
    EXPECT_EQ(sdl.functions().WasInit(SDL_INIT_VIDEO), 0U);
}

TEST_F(DummyDrivers, ASubsystemWithoutADriverDoesNotStart) {
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    SdlLibrary sdl;
    EXPECT_FALSE(sdl.start(SdlLibrary::Subsystem::video));
    EXPECT_FALSE(sdl.running(SdlLibrary::Subsystem::video));
    // The failed video start must leave the same object able to start audio.
    EXPECT_TRUE(sdl.start(SdlLibrary::Subsystem::audio));
    EXPECT_TRUE(sdl.running(SdlLibrary::Subsystem::audio));
    sdl.stop(SdlLibrary::Subsystem::audio);
    EXPECT_FALSE(sdl.running(SdlLibrary::Subsystem::audio));
}

TEST_F(DummyDrivers, WithoutTheLibraryNothingStarts) {
    SdlLibrary sdl("libvorna-no-such-library.so.0");
    EXPECT_FALSE(sdl.start(SdlLibrary::Subsystem::audio));
    EXPECT_FALSE(sdl.start(SdlLibrary::Subsystem::video));
    EXPECT_FALSE(sdl.loaded());
    EXPECT_FALSE(sdl.running(SdlLibrary::Subsystem::audio));
}

} // namespace
} // namespace vorna
