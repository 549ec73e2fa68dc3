#pragma once

#include "app/device_set.h"
#include "app/options.h"

#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace vorna {

// The speaker of a run's tones, ringing `ringBell` where no audio device opens.
using MakeSound = std::function<std::unique_ptr<Speaker>(std::function<void()> ringBell)>;

// What a back end that this build has gives a run. Each is defined beside the back end's
// factory, in a file of its own that the back end's CMake option compiles in.
struct BackEndDevices {
    // Whether it can play here and now (a terminal to play in, a display to show a window on).
    bool (*usableHere)();
    // The run's devices, as the options ask (`options.display` is this back end). `sound`
    // makes the tones where the back end has no sound of its own.
    std::unique_ptr<DeviceSet> (*make)(const Options& options, const MakeSound& sound);
    // Tones for any display, with what they need of their own; null where it has none.
    std::unique_ptr<Speaker> (*makeSound)(std::function<void()> ringBell);
};

// Each back end's devices, defined by its factory's file (terminal_devices.cpp,
// window_devices.cpp) where the build has it.
extern const BackEndDevices terminalDevices;
extern const BackEndDevices windowDevices;

// One way to play that the program knows, and the words the command line uses for it.
struct BackEnd {
    Options::DisplayKind display;
    // Its option (--terminal) and its name in the refusal where the build lacks it.
    std::string_view name;
    // Its lines in --help: the option that asks for it, and the options of its own.
    std::string_view optionHelp;
    std::string_view ownOptionsHelp;
    // How the automatic choice plays on it ("in the terminal it was started from, ..."), and
    // what it lacks where it cannot ("terminal"), in the help's words.
    std::string_view choiceHelp;
    std::string_view lackedHelp;
    // Its failures, in the help's list of errors.
    std::string_view failuresHelp;
    // Why it cannot play here.
    std::string_view unusableHere;
    // Null where this build lacks it.
    const BackEndDevices* devices;

    bool built() const { return devices != nullptr; }
};

// Every back end the program knows, in the order the automatic choice tries them.
std::span<const BackEnd> backEnds();

// The entry of `display`, one of those in backEnds().
const BackEnd& backEndOf(Options::DisplayKind display);

// The tones of a run on any display: the sound of the first back end built that has one, the
// display's bell where none has.
MakeSound soundOfBuild();

} // namespace vorna
