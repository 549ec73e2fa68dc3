#include "app/back_ends.h"
#include "platform/system_clock.h"
#include "platform/terminal/frame_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_session.h"

namespace vorna {

namespace {

// The terminal as screen and keyboard: one session on the terminal, the frame display and the
// keyboard beside it, made in that order and given back in the reverse. The tones sound through
// the sound the table gives, and the terminal's bell stands in where no audio device opens or
// the build has no sound.
class TerminalDevices final : public DeviceSet {
public:
    TerminalDevices(const Options& options, const MakeSound& sound)
        : speaker_(makeSpeaker(
              options, [this, &sound] { return sound([this] { display_.ringBell(); }); },
              [this] { display_.flashScreen(); })) {}

    Devices devices() override { return {display_, keyboard_, *speaker_, clock_}; }
    void close() override {
        display_.close();
        session_.close();
    }

private:
    TerminalSession session_;
    FrameDisplay display_{session_};
    TerminalKeyboard keyboard_{session_, display_};
    std::unique_ptr<Speaker> speaker_;
    SystemClock clock_;
};

bool terminalHere() {
    return hasTerminalToPlayOn();
}

std::unique_ptr<DeviceSet> makeTerminalDevices(const Options& options, const MakeSound& sound) {
    return std::make_unique<TerminalDevices>(options, sound);
}

} // namespace

const BackEndDevices terminalDevices{terminalHere, makeTerminalDevices, nullptr};

} // namespace vorna
