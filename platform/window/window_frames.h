#pragma once

#include "platform/window/screen_picture.h"

#include <cstdint>
#include <span>

namespace vorna {

// Where a window's pixels go on their way to the screen.
class WindowFrames {
public:
    virtual ~WindowFrames() = default;

    // The window's size in pixels for the next frame; 0 by 0 where it cannot be drawn.
    virtual PixelRect size() = 0;
    // Puts `pixels`, 0xRRGGBB row after row, into the part `area` of the window.
    virtual void put(const PixelRect& area, std::span<const std::uint32_t> pixels) = 0;
    // Sends the parts put since the last time to the screen.
    virtual void send() = 0;
};

} // namespace vorna
