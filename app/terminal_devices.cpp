#include "app/back_ends.h"
#include "platform/system_clock.h"
#include "platform/terminal/terminal.h"

namespace vorna {

namespace {

// The terminal as screen and keyboard. The tones sound through the sound the table gives, and
// the terminal's bell stands in where no audio device opens or the build has no sound.
class TerminalDevices final : public DeviceSet {
public:
    TerminalDevices(const Options& options, const MakeSound& sound)
        : speaker_(makeSpeaker(
              options, [this, &sound] { return sound([this] { terminal_.ringBell(); }); },
              [this] { terminal_.flashScreen(); })) {}

    Devices devices() override { return {terminal_, terminal_, *speaker_, clock_}; }
    void close() override { terminal_.close(); }

private:
    Terminal terminal_;
    std::unique_ptr<Speaker> speaker_;
    SystemClock clock_;
};

bool terminalHere() {
    return terminalToPlayOn().has_value();
}

std::unique_ptr<DeviceSet> makeTerminalDevices(const Options& options, const MakeSound& sound) {
    return std::make_unique<TerminalDevices>(options, sound);
}

} // namespace

const BackEndDevices terminalDevices{terminalHere, makeTerminalDevices, nullptr};

} // namespace vorna
