#include "app/device_set.h"

#include "platform/sound/audio_speaker.h"
#include "platform/system_clock.h"
#include "platform/terminal/terminal.h"

#include <stdexcept>

namespace vorna {

namespace {

// The terminal as screen and keyboard; where no audio device opens, its bell stands in for the
// speaker.
class TerminalDevices final : public DeviceSet {
public:
    explicit TerminalDevices(SdlLibrary& sdl) : speaker_(sdl, [this] { terminal_.ringBell(); }) {}

    Devices devices() override { return {terminal_, terminal_, speaker_, clock_}; }
    void close() override { terminal_.close(); }

private:
    Terminal terminal_;
    AudioSpeaker speaker_;
    SystemClock clock_;
};

} // namespace

std::unique_ptr<DeviceSet> makeDevices(const Options& options, SdlLibrary& sdl) {
    switch (options.display) {
    case Options::DisplayKind::terminal:
        return std::make_unique<TerminalDevices>(sdl);
    }
    throw std::logic_error("no device for the chosen display");
}

} // namespace vorna
