#pragma once

#include "app/options.h"
#include "console/devices.h"
#include "platform/sdl_library.h"

#include <memory>

namespace vorna {

// The devices of one run, chosen from the options: the display with its keyboard, the speaker
// and the clock, owned here and handed to the console.
class DeviceSet {
public:
    virtual ~DeviceSet() = default;
    virtual Devices devices() = 0;
    // Gives the screen back to the player (the terminal to the shell), so that messages can
    // follow; further calls do nothing.
    virtual void close() = 0;
};

// `options.display` is the display chosen (chooseDisplay), not `automatic`. Throws
// std::runtime_error when it cannot be opened. `sdl` must outlive the devices.
std::unique_ptr<DeviceSet> makeDevices(const Options& options, SdlLibrary& sdl);

} // namespace vorna
