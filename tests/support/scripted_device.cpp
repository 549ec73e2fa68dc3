/*
 * Feeds a game scripted keys and records its frames and sounds. Elapsed time is a counter that
 * moves only when a wait for a key runs out or the game sleeps, so the times noted are the same on
 * each run. All keys share one queue in the order given, and the way each was given decides which
 * reads may take it and what a flush does with it.
 */
#include "tests/support/scripted_device.h"

namespace vorna::testing {

namespace {

// A game that keeps asking for keys this many times in a row after the script ran out is
// only waiting; the test has seen all it scripted.
constexpr int emptyAnswerLimit = 2000;

} // namespace

void ScriptedDevice::type(std::string_view keys) {
    for (const char c : keys) {
        press(KeyEvent::character(static_cast<std::uint8_t>(c)));
    }
}

void ScriptedDevice::press(KeyEvent key) {
    add(key, Given::typed);
}

void ScriptedDevice::typeAhead(std::string_view keys) {
    for (const char c : keys) {
        add(KeyEvent::character(static_cast<std::uint8_t>(c)), Given::typedAhead);
    }
}

void ScriptedDevice::answer(std::string_view keys) {
    for (const char c : keys) {
        answer(KeyEvent::character(static_cast<std::uint8_t>(c)));
    }
}

void ScriptedDevice::answer(KeyEvent key) {
    add(key, Given::answer);
}

void ScriptedDevice::present(const Screen& screen, const CursorState& cursor) {
    ++frames_;
    lastFrame_ = screen;
    lastCursor_ = cursor;
}

std::optional<KeyEvent> ScriptedDevice::nextKey(std::chrono::milliseconds timeout) {
    // Only the front key is considered, so an answer also holds back the keys behind it until a
    // read with a timeout takes it.
    if (!script_.empty() && (script_.front().given != Given::answer || timeout.count() > 0)) {
        emptyAnswers_ = 0;
        const KeyEvent key = script_.front().key;
        script_.pop_front();
        return key;
    }
    // A wait that only a key ends would never end.
    if (timeout == noTimeLimit) {
        throw ScriptExhausted();
    }
    now_ += timeout;
    // Polls with a zero timeout don't move the clock, so empty reads are counted instead, to stop
    // a game that only polls. Each key taken starts the count again.
    if (++emptyAnswers_ >= emptyAnswerLimit) {
        throw ScriptExhausted();
    }
    return std::nullopt;
}

void ScriptedDevice::dropTypedAhead() {
    while (!script_.empty() && script_.front().given != Given::answer) {
        // Keys typed ahead in front of the typed one are already gone when this throws.
        if (script_.front().given == Given::typed) {
            throw TypedKeyDropped();
        }
        script_.pop_front();
    }
}

void ScriptedDevice::startTone(int frequencyHz, std::chrono::microseconds duration) {
    tones_.push_back({now_, frequencyHz, duration});
}

void ScriptedDevice::silence() {
    ++silences_;
}

void ScriptedDevice::beep() {
    ++beeps_;
}

std::optional<std::chrono::microseconds> ScriptedDevice::settle() {
    if (!speakerHeldUntil_) {
        return std::nullopt;
    }
    // The speaker lets go at the first call at or after its time, not at that time itself. Held
    // until 500 and asked at 200, it answers 300 still to wait.
    if (now_ >= *speakerHeldUntil_) {
        speakerHeldUntil_.reset();
        speakerLetGoAt_ = now_;
        return std::nullopt;
    }
    return *speakerHeldUntil_ - now_;
}

void ScriptedDevice::sleepFor(std::chrono::microseconds duration) {
    now_ += duration;
}

std::string screenText(const Screen& screen, int row, int column, int length) {
    std::string text;
    const Cell* cells = &screen.at(static_cast<std::size_t>(row - 1)).at(0);
    // Text is cut at the right edge: 5 characters from column 78 of 80 give 3.
    for (int i = 0; i < length && column - 1 + i < screenColumns; ++i) {
        text.push_back(static_cast<char>(cells[column - 1 + i].character));
    }
    return text;
}

std::uint8_t colours(const Screen& screen, int row, int column) {
    return screen.at(static_cast<std::size_t>(row - 1))
        .at(static_cast<std::size_t>(column - 1))
        .attribute;
}

} // namespace vorna::testing
