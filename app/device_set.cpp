#include "app/device_set.h"

#include "platform/sound/audio_speaker.h"
#include "platform/sound/quiet_speakers.h"
#include "platform/system_clock.h"
#include "platform/terminal/terminal.h"
#include "platform/window/window.h"

#include <functional>
#include <stdexcept>

namespace vorna {

namespace {

// The speaker of a run: the tones through SDL audio, with `bell` where no audio device opens,
// or none with --mute; with --visual-bell each tone also calls `flash`.
std::unique_ptr<Speaker> makeSpeaker(const Options& options, SdlLibrary& sdl,
                                     std::function<void()> bell, std::function<void()> flash) {
    std::unique_ptr<Speaker> speaker;
    if (options.mute) {
        speaker = std::make_unique<MuteSpeaker>();
    } else {
        speaker = std::make_unique<AudioSpeaker>(sdl, std::move(bell));
    }
    if (options.visualBell) {
        speaker = std::make_unique<VisualBell>(std::move(speaker), std::move(flash));
    }
    return speaker;
}

// The terminal as screen and keyboard; where no audio device opens, its bell stands in for the
// speaker.
class TerminalDevices final : public DeviceSet {
public:
    TerminalDevices(const Options& options, SdlLibrary& sdl)
        : speaker_(makeSpeaker(
              options, sdl, [this] { terminal_.ringBell(); },
              [this] { terminal_.flashScreen(); })) {}

    Devices devices() override { return {terminal_, terminal_, *speaker_, clock_}; }
    void close() override { terminal_.close(); }

private:
    Terminal terminal_;
    std::unique_ptr<Speaker> speaker_;
    SystemClock clock_;
};

// The window as screen and keyboard; where no audio device opens, its flash stands in for the
// speaker. Its clock keeps the window up while the console sleeps.
class WindowDevices final : public DeviceSet {
public:
    WindowDevices(const Options& options, SdlLibrary& sdl)
        : window_(sdl, time_), clock_(window_, time_),
          speaker_(makeSpeaker(
              options, sdl, [this] { window_.flash(); }, [this] { window_.flash(); })) {}

    Devices devices() override { return {window_, window_, *speaker_, clock_}; }
    void close() override { window_.close(); }

private:
    SystemClock time_;
    Window window_;
    WindowClock clock_;
    std::unique_ptr<Speaker> speaker_;
};

} // namespace

std::unique_ptr<DeviceSet> makeDevices(const Options& options, SdlLibrary& sdl) {
    switch (options.display) {
    case Options::DisplayKind::terminal:
        return std::make_unique<TerminalDevices>(options, sdl);
    case Options::DisplayKind::window:
        return std::make_unique<WindowDevices>(options, sdl);
    case Options::DisplayKind::automatic:
        break;
    }
    throw std::logic_error("the display is chosen before the devices are made");
}

} // namespace vorna
