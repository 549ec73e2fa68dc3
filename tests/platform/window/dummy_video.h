#pragma once

#include "platform/sdl_functions.h"
#include "platform/sdl_library.h"
#include "tests/support/window_image.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace vorna::testing {

// Windows without a display: SDL's dummy video driver, drawn through the window surface, started
// through SDL's owner as the game starts it.
class DummyVideo : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(sdl_.start(SdlLibrary::Subsystem::video));
    }
    void TearDown() override {
        sdl_.stop(SdlLibrary::Subsystem::video);
        ::unsetenv("SDL_VIDEODRIVER");
    }

    SDL_Window* windowOf(std::uint32_t windowId) const {
        return sdl_.functions().GetWindowFromID(windowId);
    }

    // What the window shows now: its surface, where the dummy driver keeps the pixels.
    WindowImage windowImage(std::uint32_t windowId) const {
        const SdlFunctions& sdl = sdl_.functions();
        SDL_Surface* surface = sdl.GetWindowSurface(windowOf(windowId));
        WindowImage image;
        if (surface == nullptr) {
            ADD_FAILURE() << sdl.GetError();
            return image;
        }
        image.width = surface->w;
        image.height = surface->h;
        image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
        EXPECT_EQ(sdl.ConvertPixels(image.width, image.height, surface->format->format,
                                    surface->pixels, surface->pitch, SDL_PIXELFORMAT_RGB888,
                                    image.pixels.data(), image.width * 4),
                  0)
            << sdl.GetError();
        return image;
    }

    SdlLibrary sdl_;
};

} // namespace vorna::testing
