#include "app/back_ends.h"
#include "platform/sdl_library.h"
#include "platform/sound/audio_speaker.h"
#include "platform/system_clock.h"
#include "platform/window/window.h"

#include <cstdlib>

namespace vorna {

namespace {

WindowOptions windowOptions(const Options& options) {
    return {options.fullScreen,
            options.scaling == Options::Scaling::integer ? Scaling::integer : Scaling::fit};
}

// The window as screen and keyboard, and SDL audio for the tones; where no audio device opens,
// the window's flash stands in for the speaker. Its clock keeps the window up while the console
// sleeps. The one SDL library of the run serves both and goes last.
class WindowDevices final : public DeviceSet {
public:
    explicit WindowDevices(const Options& options)
        : window_(sdl_, time_, windowOptions(options)), clock_(window_, time_),
          speaker_(makeSpeaker(
              options,
              [this] { return std::make_unique<AudioSpeaker>(sdl_, [this] { window_.flash(); }); },
              [this] { window_.flash(); })) {}

    Devices devices() override { return {window_, window_, *speaker_, clock_}; }
    void close() override { window_.close(); }

private:
    SdlLibrary sdl_;
    SystemClock time_;
    Window window_;
    IdlingClock clock_;
    std::unique_ptr<Speaker> speaker_;
};

// SDL audio for another back end's display, with the SDL library of its own that the run then
// has.
class SdlSound final : public Speaker {
public:
    explicit SdlSound(std::function<void()> ringBell) : speaker_(sdl_, std::move(ringBell)) {}

    void startTone(int frequencyHz, std::chrono::microseconds duration) override {
        speaker_.startTone(frequencyHz, duration);
    }
    void silence() override { speaker_.silence(); }
    void beep() override { speaker_.beep(); }
    std::optional<std::chrono::microseconds> settle() override { return speaker_.settle(); }

private:
    SdlLibrary sdl_;
    AudioSpeaker speaker_;
};

bool variableSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool displayHere() {
    return variableSet("WAYLAND_DISPLAY") || variableSet("DISPLAY");
}

// The window has its own sound, on the SDL library it shares.
std::unique_ptr<DeviceSet> makeWindowDevices(const Options& options, const MakeSound&) {
    return std::make_unique<WindowDevices>(options);
}

std::unique_ptr<Speaker> makeSdlSound(std::function<void()> ringBell) {
    return std::make_unique<SdlSound>(std::move(ringBell));
}

} // namespace

const BackEndDevices windowDevices{displayHere, makeWindowDevices, makeSdlSound};

} // namespace vorna
