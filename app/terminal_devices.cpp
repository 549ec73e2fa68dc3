#include "app/back_ends.h"
#include "platform/system_clock.h"
#include "platform/terminal/frame_display.h"
#include "platform/terminal/line_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_session.h"

#include <optional>

namespace vorna {

namespace {

// The terminal as screen and keyboard: one session on the terminal, the display and the
// keyboard beside it, made in that order and given back in the reverse. The display is the frame
// display, or with --screen-reader the display of plain lines, which then is the describer's
// transcript and plays on any terminal type, even one that cannot place the cursor. The tones sound
// through the sound the table gives, and the terminal's bell stands in where no audio device opens
// or the build has no sound.
class TerminalDevices final : public DeviceSet {
public:
    TerminalDevices(const Options& options, const MakeSound& sound)
        : session_(options.screenReader ? TerminalUse::plainLines : TerminalUse::screen),
          frames_(options.screenReader ? std::nullopt : std::make_optional<FrameDisplay>(session_)),
          lines_(options.screenReader ? std::make_optional<LineDisplay>(session_) : std::nullopt),
          speaker_(makeSpeaker(
              options, [this, &sound] { return sound([this] { ringBell(); }); },
              [this] { flash(); })) {}

    Devices devices() override { return {display(), keyboard_, *speaker_, clock_}; }
    Transcript* transcript() override { return lines_ ? &*lines_ : nullptr; }
    void close() override {
        if (frames_) {
            frames_->close();
        }
        session_.close();
    }

private:
    TerminalDisplay& display() {
        return frames_ ? static_cast<TerminalDisplay&>(*frames_) : *lines_;
    }
    void ringBell() {
        if (frames_) {
            frames_->ringBell();
        } else {
            lines_->ringBell();
        }
    }
    // The frame display's visual bell; plain lines have none to flash, so the bell rings.
    void flash() {
        if (frames_) {
            frames_->flashScreen();
        } else {
            lines_->ringBell();
        }
    }

    TerminalSession session_;
    std::optional<FrameDisplay> frames_;
    std::optional<LineDisplay> lines_;
    TerminalKeyboard keyboard_{session_, display()};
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
