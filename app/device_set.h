#pragma once

#include "app/options.h"
#include "console/devices.h"
#include "console/transcript.h"

#include <functional>
#include <memory>

namespace vorna {

// The devices of one run, chosen from the options: the display with its keyboard, the speaker
// and the clock, owned here and handed to the console.
class DeviceSet {
public:
    virtual ~DeviceSet() = default;
    virtual Devices devices() = 0;
    // Where the sentences for a player who listens go, with --screen-reader; null otherwise.
    virtual Transcript* transcript() { return nullptr; }
    // Gives the screen back to the player (the terminal to the shell), so that messages can
    // follow; further calls do nothing.
    virtual void close() = 0;
};

// The devices of the back end `options.display` names: the display chosen (chooseDisplay), not
// `automatic`, and one this build has. Throws std::runtime_error when it cannot be opened.
std::unique_ptr<DeviceSet> makeDevices(const Options& options);

// The speaker of a run: the one `makeSound` makes, none with --mute; with --visual-bell each
// tone also calls `flash`.
std::unique_ptr<Speaker> makeSpeaker(const Options& options,
                                     const std::function<std::unique_ptr<Speaker>()>& makeSound,
                                     std::function<void()> flash);

} // namespace vorna
