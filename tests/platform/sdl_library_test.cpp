#include "platform/sdl_library.h"
#include "platform/sound/audio_speaker.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vorna {
namespace {

// Drivers that need no sound card and no display.
class DummyDrivers : public ::testing::Test {
protected:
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
        ASSERT_TRUE(sdl.start(SdlLibrary::Subsystem::video));
        {
            AudioSpeaker speaker(sdl, {});
            EXPECT_TRUE(speaker.hasAudio());
            EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0U);
        }
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0U);
        EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0U) << "the speaker must leave the window's SDL";
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0U);
}

TEST_F(DummyDrivers, ASubsystemWithoutADriverDoesNotStart) {
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    SdlLibrary sdl;
    EXPECT_FALSE(sdl.start(SdlLibrary::Subsystem::video));
    EXPECT_TRUE(sdl.start(SdlLibrary::Subsystem::audio));
}

} // namespace
} // namespace vorna
