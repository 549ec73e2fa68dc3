#include "app/device_set.h"
#include "platform/sound/quiet_speakers.h"
#include "platform/system_clock.h"
#include "platform/terminal/frame_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_session.h"
#if VORNA_SDL_BUILT
#include "platform/sdl_library.h"
#include "platform/sound/audio_speaker.h"
#endif

namespace vorna {

namespace {

// The terminal as screen and keyboard: one session on the terminal, the frame display and the
// keyboard beside it, made in that order and given back in the reverse. The tones sound through
// SDL audio where this build has it, and the terminal's bell stands in where no audio device
// opens or the build has no sound.
class TerminalDevices final : public DeviceSet {
public:
    explicit TerminalDevices(const Options& options)
        : speaker_(makeSpeaker(
              options, [this] { return makeSound(); }, [this] { display_.flashScreen(); })) {}

    Devices devices() override { return {display_, keyboard_, *speaker_, clock_}; }
    void close() override {
        display_.close();
        session_.close();
    }

private:
    std::unique_ptr<Speaker> makeSound() {
        auto bell = [this] { display_.ringBell(); };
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
    FrameDisplay display_{session_};
    TerminalKeyboard keyboard_{session_, display_};
    std::unique_ptr<Speaker> speaker_;
    SystemClock clock_;
};

} // namespace

std::unique_ptr<DeviceSet> makeTerminalDevices(const Options& options) {
    return std::make_unique<TerminalDevices>(options);
}

} // namespace vorna
