#pragma once

#include "console/console.h"
#include "console/devices.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::testing {

// Thrown when the game keeps waiting for keys after the script has run out.
class ScriptExhausted : public std::exception {
public:
    const char* what() const noexcept override { return "the key script has run out"; }
};

// Thrown when a flush of the type-ahead queue (the one before a fatal report) meets a key given
// with type: a key the test meant for the game would vanish unseen. Keys that a flush may drop
// are given with typeAhead, and a key for the report with answer.
class TypedKeyDropped : public std::logic_error {
public:
    TypedKeyDropped()
        : std::logic_error("a flush dropped a key given with type(); give keys that a flush may "
                           "drop with typeAhead(), and a key for a report with answer()") {}
};

// All four devices at once for tests: keys come from a script, frames and tones are recorded,
// and the clock is virtual, so waiting costs no real time.
class ScriptedDevice final : public Display, public Keyboard, public Speaker, public Clock {
public:
    struct Tone {
        std::chrono::microseconds startedAt;
        int frequencyHz;
        std::chrono::microseconds duration;
    };

    // Script: ordinary keys, one per byte, named control keys and extended keys, as in
    // type("4", ControlCode::enter) or press(ScanCode::up). The game may take them as soon as
    // it looks for a key; a flush of the type-ahead queue that meets one throws TypedKeyDropped.
    void type(std::string_view keys);
    void type(ControlCode key) { press(KeyEvent::control(key)); }
    template <typename... Keys>
    requires(sizeof...(Keys) > 1) void type(const Keys&... keys) { (type(keys), ...); }
    void press(KeyEvent key);
    void press(ScanCode scanCode) { press(KeyEvent::extended(scanCode)); }
    // Keys typed ahead as type gives them, which a flush may drop as the player's would be.
    void typeAhead(std::string_view keys);
    void typeAhead(KeyEvent key) { add(key, Given::typedAhead); }
    void typeAhead(ControlCode key) { typeAhead(KeyEvent::control(key)); }
    void typeAhead(ScanCode scanCode) { typeAhead(KeyEvent::extended(scanCode)); }
    template <typename... Keys>
    requires(sizeof...(Keys) > 1) void typeAhead(const Keys&... keys) { (typeAhead(keys), ...); }
    // Keys the player presses only once the game waits for one (a read with a timeout), in
    // answer to what is on the screen; a flush of the type-ahead queue does not see them.
    void answer(std::string_view keys);
    void answer(KeyEvent key);
    void answer(ScanCode scanCode) { answer(KeyEvent::extended(scanCode)); }
    std::size_t pendingKeys() const { return script_.size(); }

    Devices devices() { return {*this, *this, *this, *this}; }

    // Recordings.
    const std::vector<Tone>& tones() const { return tones_; }
    // The speaker holds its device until `at` on the virtual clock; at its first turn from
    // then on it lets go, and notes when.
    void holdSpeakerUntil(std::chrono::microseconds at) { speakerHeldUntil_ = at; }
    std::optional<std::chrono::microseconds> speakerLetGoAt() const { return speakerLetGoAt_; }
    int beeps() const { return beeps_; }
    int silences() const { return silences_; }
    int frames() const { return frames_; }
    const Screen& lastFrame() const { return lastFrame_; }
    const CursorState& lastCursor() const { return lastCursor_; }

    // Virtual clock.
    void setTimeOfDay(TimeOfDay time) { timeOfDay_ = time; }
    std::chrono::microseconds elapsed() const { return now_; }

    // Display, Keyboard, Speaker, Clock. A wait for a key that finds the script run out moves
    // the virtual clock on by its timeout; one without a time limit would never end, and
    // throws ScriptExhausted at once.
    void present(const Screen& screen, const CursorState& cursor) override;
    std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) override;
    // Drops the keys typed so far, up to the first that answers a waiting read; throws
    // TypedKeyDropped where one of them was given with type.
    void dropTypedAhead() override;
    void startTone(int frequencyHz, std::chrono::microseconds duration) override;
    void silence() override;
    void beep() override;
    std::optional<std::chrono::microseconds> settle() override;
    TimeOfDay timeOfDay() override { return timeOfDay_; }
    std::chrono::microseconds now() override { return now_; }
    void sleepFor(std::chrono::microseconds duration) override;

private:
    // How a test gave a key: typed, typed ahead for a flush to drop, or in answer to a wait.
    enum class Given { typed, typedAhead, answer };
    struct ScriptedKey {
        KeyEvent key;
        Given given = Given::typed;
    };
    void add(KeyEvent key, Given given) { script_.push_back({key, given}); }
    std::deque<ScriptedKey> script_;
    std::vector<Tone> tones_;
    std::optional<std::chrono::microseconds> speakerHeldUntil_;
    std::optional<std::chrono::microseconds> speakerLetGoAt_;
    int beeps_ = 0;
    int silences_ = 0;
    int frames_ = 0;
    Screen lastFrame_{};
    CursorState lastCursor_{};
    TimeOfDay timeOfDay_{};
    std::chrono::microseconds now_{0};
    int emptyAnswers_ = 0;
};

// Screen readers that name a place the way a player would (rows and columns from 1).
std::string screenText(const Screen& screen, int row, int column, int length);
std::uint8_t colours(const Screen& screen, int row, int column);

// A console on its own scripted device, for tests of the console itself.
struct ScriptedConsole {
    ScriptedDevice device;
    Console console{device.devices()};

    std::string screenText(int row, int column, int length) const {
        return testing::screenText(console.screen(), row, column, length);
    }
    std::uint8_t colours(int row, int column) const {
        return testing::colours(console.screen(), row, column);
    }
};

} // namespace vorna::testing
