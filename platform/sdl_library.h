#pragma once

namespace vorna {

// The SDL library for the whole run, shared by every device that uses it (the speaker now, a
// window later). Made once, before those devices, and gone after them: each device starts the
// subsystem it needs through it, and only it ends the library.
class SdlLibrary {
public:
    enum class Subsystem { audio, video };

    SdlLibrary();
    ~SdlLibrary();
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;

    // Starts a subsystem; false where it cannot start here (no such driver, no device).
    bool start(Subsystem subsystem);
    // Stops a subsystem that start started; the library and the other subsystems go on.
    void stop(Subsystem subsystem);

private:
    bool used_ = false;
};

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
