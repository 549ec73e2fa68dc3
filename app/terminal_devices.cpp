#include "app/device_set.h"
#include "platform/sound/quiet_speakers.h"
#include "platform/system_clock.h"
#include "platform/terminal/frame_display.h"
#include "platform/terminal/line_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_session.h"
#if VORNA_SDL_BUILT
#include "platform/sdl_library.h"
#include "platform/sound/audio_speaker.h"
#endif

#include <optional>

namespace vorna {

namespace {

// The terminal as screen and keyboard: one session on the terminal, the display and the
// keyboard beside it, made in that order and given back in the reverse. The display is the frame
// display, or with --screen-reader the display of plain lines, which then is the describer's
// transcript. The tones sound through SDL audio where this build has it, and the terminal's bell
// stands in where no audio device opens or the build has no sound.
class TerminalDevices final : public DeviceSet {
public:
    explicit TerminalDevices(const Options& options)
        : frames_(options.screenReader ? std::nullopt : std::make_optional<FrameDisplay>(session_)),
          lines_(options.screenReader ? std::make_optional<LineDisplay>(session_) : std::nullopt),
          speaker_(makeSpeaker(
              options, [this] { return makeSound(); }, [this] { flash(); })) {}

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
    std::unique_ptr<Speaker> makeSound() {
        auto bell = [this] { ringBell(); };
#if VORNA_SDL_BUILT
        return std::make_unique<AudioSpeaker>(sdl_, bell);
#else
        return std::make_unique<BellSpeaker>(bell);
#endif
    }

#if VORNA_SDL_BUILT
    SdlLibrary sdl_;
#endif
    TerminalSession session_;
    std::optional<FrameDisplay> frames_;
    std::optional<LineDisplay> lines_;
    TerminalKeyboard keyboard_{session_, display()};
    std::unique_ptr<Speaker> speaker_;
    SystemClock clock_;
};

} // namespace

std::unique_ptr<DeviceSet> makeTerminalDevices(const Options& options) {
    return std::make_unique<TerminalDevices>(options);
}

} // namespace vorna
