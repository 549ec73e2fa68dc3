#include "app/device_set.h"
#include "platform/sdl_library.h"
#include "platform/sound/audio_speaker.h"
#include "platform/system_clock.h"
#include "platform/window/window.h"

namespace vorna {

namespace {

WindowOptions windowOptions(const Options& options) {
    return {options.fullScreen, options.integerScaling ? Scaling::integer : Scaling::fit};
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

} // namespace

std::unique_ptr<DeviceSet> makeWindowDevices(const Options& options) {
    return std::make_unique<WindowDevices>(options);
}

} // namespace vorna
