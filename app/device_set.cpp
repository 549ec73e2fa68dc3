/*
 * Builds what a run plays through: the devices come from the factory of the display already
 * chosen, and each back end passes in its own sound and flash for the speaker.
 */
#include "app/device_set.h"

#include "platform/sound/quiet_speakers.h"

#include <stdexcept>

namespace vorna {

std::unique_ptr<Speaker> makeSpeaker(const Options& options,
                                     const std::function<std::unique_ptr<Speaker>()>& makeSound,
                                     std::function<void()> flash) {
    // With mute, makeSound is not called at all, so the back end's sound is never constructed.
    std::unique_ptr<Speaker> speaker = options.mute ? std::make_unique<MuteSpeaker>() : makeSound();
    if (options.visualBell) {
        speaker = std::make_unique<VisualBell>(std::move(speaker), std::move(flash));
    }
    return speaker;
}

std::unique_ptr<DeviceSet> makeDevices(const Options& options) {
    switch (options.display) {
    case Options::DisplayKind::terminal:
#if VORNA_TERMINAL_BUILT
        return makeTerminalDevices(options);
#else
        break;
#endif
    case Options::DisplayKind::window:
#if VORNA_SDL_BUILT
        return makeWindowDevices(options);
#else
        break;
#endif
    case Options::DisplayKind::automatic:
        break;
    }
    // Reached with `automatic`, or with a display this build was compiled without.
    throw std::logic_error("the display is chosen among those built before the devices are made");
}

} // namespace vorna
