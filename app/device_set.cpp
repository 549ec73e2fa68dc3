/*
 * Turns the chosen options into a run's devices by calling the `make` of the display's back end
 * with the build's sound, and stacks the speaker that the options ask for.
 */
#include "app/device_set.h"

#include "app/back_ends.h"
#include "platform/sound/quiet_speakers.h"

#include <stdexcept>

namespace vorna {

std::unique_ptr<Speaker> makeSpeaker(const Options& options,
                                     const std::function<std::unique_ptr<Speaker>()>& makeSound,
                                     std::function<void()> flash) {
    // With --mute `makeSound` is not called at all, so no audio device is opened for a silent run.
    std::unique_ptr<Speaker> speaker = options.mute ? std::make_unique<MuteSpeaker>() : makeSound();
    // The bell wraps whichever speaker was made, the mute one too, so --mute with --visual-bell
    // still flashes.
    if (options.visualBell) {
        speaker = std::make_unique<VisualBell>(std::move(speaker), std::move(flash));
    }
    return speaker;
}

std::unique_ptr<DeviceSet> makeDevices(const Options& options) {
    const BackEnd& end = backEndOf(options.display);
    if (!end.built()) {
        throw std::logic_error(
            "the display is chosen among those built before the devices are made");
    }
    return end.devices->make(options, soundOfBuild());
}

} // namespace vorna
