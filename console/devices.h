#pragma once

#include "console/pc_keys.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace vorna {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;

// One character cell of the PC text screen: a code page 437 byte and an attribute byte
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Rows and columns from 0 here; the console's own interface counts from 1.
using Screen = std::array<std::array<Cell, screenColumns>, screenRows>;

struct CursorState {
    int row = 1;    // 1..25
    int column = 1; // 1..80 (a cursor waiting at column 81 is shown at 80)
    bool visible = false;
};

// Thrown by a device whose player has gone for good (the terminal hung up, its input ended):
// the run ends at once with the reason, without a report that nobody could see or answer.
class DeviceLost : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Presents the console's cells. Called when the game waits for input and before it sleeps.
class Display {
public:
    virtual ~Display() = default;
    // May throw DeviceLost.
    virtual void present(const Screen& screen, const CursorState& cursor) = 0;
};

// A key as the PC keyboard delivers it: an ordinary character, or an extended key by scan code.
struct KeyEvent {
    enum class Kind : std::uint8_t { character, extended };
    Kind kind = Kind::character;
    std::uint8_t code = 0; // the character code, or the scan code of an extended key
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;

    static constexpr KeyEvent character(std::uint8_t code) { return {Kind::character, code}; }
    static constexpr KeyEvent control(ControlCode code) { return {Kind::character, byteOf(code)}; }
    static constexpr KeyEvent extended(ScanCode code) { return {Kind::extended, byteOf(code)}; }
};

// The timeout of a wait for a key that only a key ends (or the device's end): no time limit.
inline constexpr std::chrono::milliseconds noTimeLimit = std::chrono::milliseconds::max();

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // The next key, waiting at most `timeout` for one: zero does not wait, `noTimeLimit` waits
    // until a key comes however long that takes. A device may wake for its own work meanwhile
    // (a resize, an emulated blink) but only returns without a key once `timeout` has passed.
    // Throws DeviceLost once no key can ever come.
    virtual std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) = 0;
    // Drops every key typed so far, those the device has not read yet included, and only those:
    // a key that comes later is kept. Every keyboard says what that means for it; a keyboard
    // that wraps another hands the call on, so that the keys it holds and the keys the inner
    // one holds go together and none reaches the game after the flush.
    virtual void dropTypedAhead() = 0;
};

class Speaker {
public:
    virtual ~Speaker() = default;
    // Starts a square-wave tone and returns at once; the console times the tones itself.
    virtual void startTone(int frequencyHz, std::chrono::microseconds duration) = 0;
    // Stops the sounding tone and drops any that wait.
    virtual void silence() = 0;
    // The short beep of control code 7 and of refused line-editor keys.
    virtual void beep() = 0;
    // Lets go of what sounding holds (an audio device and what runs for it) once the tones
    // have played out and a short grace has passed. Returns how long until it wants to be
    // called again; nothing while it holds nothing. The console calls it whenever it waits for
    // a key, and waits no longer than that.
    virtual std::optional<std::chrono::microseconds> settle() = 0;
};

struct TimeOfDay {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimeOfDay timeOfDay() = 0;
    // Monotonic time since an arbitrary start.
    virtual std::chrono::microseconds now() = 0;
    virtual void sleepFor(std::chrono::microseconds duration) = 0;
};

// The four devices the console talks to.
struct Devices {
    Display& display;
    Keyboard& keyboard;
    Speaker& speaker;
    Clock& clock;
};

} // namespace vorna
