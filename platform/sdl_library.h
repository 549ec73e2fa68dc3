#pragma once

#include <array>
#include <memory>
#include <string>

namespace vorna {

struct SdlFunctions;

// The SDL library for the whole run, shared by every device that uses it (the speaker now, a
// window later). Made once, before those devices, and gone after them. The program does not
// link SDL: the library is loaded the first time a device starts a subsystem, so that a run
// that never sounds a tone never pays for SDL and the many libraries it brings. Each device
// starts the subsystem it needs through it, and only it ends the library.
class SdlLibrary {
public:
    enum class Subsystem { audio, video };

    // `file` is the shared library to load; SDL2's own by default.
    explicit SdlLibrary(std::string file = "libSDL2-2.0.so.0");
    ~SdlLibrary();
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;

    // Starts a subsystem, loading the library first where it is not loaded yet; false where
    // the library cannot be loaded (SDL is not installed) or the subsystem cannot start here
    // (no such driver, no device).
    bool start(Subsystem subsystem);
    // Stops a subsystem that start started; the library and the other subsystems go on.
    void stop(Subsystem subsystem);
    // Whether start started the subsystem and stop has not stopped it yet.
    bool running(Subsystem subsystem) const;
    bool loaded() const { return handle_ != nullptr; }

    // SDL's functions; to be called only while a subsystem runs.
    const SdlFunctions& functions() const { return *functions_; }

private:
    bool load();

    std::string file_;
    void* handle_ = nullptr;
    bool loadFailed_ = false;
    std::unique_ptr<SdlFunctions> functions_;
    std::array<int, 2> starts_{};
};

// Where SDL's video runs on X: the X errors that say that `xWindow`, the game's window, no
// longer exists do not end the process; the window device hears of the loss from the server.
void tolerateLossOfXWindow(unsigned long xWindow);
// Where SDL's video runs on X: the errors of the requests of one X extension, by its major
// opcode, do not end the process but are counted, for an extension that the server may refuse
// to serve (shared memory on a display of another machine).
void tolerateXErrorsOf(int majorOpcode);
unsigned long toleratedXErrors();

// Sends standard error to /dev/null while it lives. Sound and video drivers may print there
// while they probe their devices, and the terminal is the game's screen then.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

} // namespace vorna
