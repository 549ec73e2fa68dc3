#pragma once

#include "platform/window/screen_picture.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vorna {

// Room for a part's pixels where the screen takes them from: 0xRRGGBB, its rows `stridePx`
// pixels apart, from the part's first pixel to its last.
struct FrameRoom {
    std::span<std::uint32_t> pixels;
    std::size_t stridePx = 0;
};

// Where a window's pixels go on their way to the screen.
class WindowFrames {
public:
    virtual ~WindowFrames() = default;

    // The window's size in pixels for the next frame; 0 by 0 where it cannot be drawn.
    virtual PixelRect size() = 0;
    // Puts `pixels`, 0xRRGGBB row after row, into the part `area` of the window.
    virtual void put(const PixelRect& area, std::span<const std::uint32_t> pixels) = 0;
    // Room for the pixels of the part `area` of the window, to be drawn there in place of put,
    // until send; std::nullopt where they go through put.
    virtual std::optional<FrameRoom> roomFor(const PixelRect&) { return std::nullopt; }
    // Sends the parts put since the last time to the screen.
    virtual void send() = 0;
};

} // namespace vorna
