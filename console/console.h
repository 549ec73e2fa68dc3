#pragma once

#include "console/console_observer.h"
#include "console/devices.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// The PC text console as the game sees it: 80x25 cells with colours and a cursor, the
// type-ahead queue, the tone player, the pseudo-random generator and the clock. Everything
// the game shows is first a change to these cells; the devices only present them.
class Console {
public:
    explicit Console(Devices devices);

    // Tells `observer` (none with null) what passes between the console and the game from now
    // on; the observer outlives the console or is taken away first.
    void setObserver(ConsoleObserver* observer) { observer_ = observer; }

    // Screen (rows and columns from 1).
    void moveCursor(int row, int column);
    void setColors(int foreground, int background);
    void clearScreen();
    void writeText(std::string_view text, bool endLine);
    void writeNumber(float value, bool endLine);
    void writePicture(std::string_view mask, float value, bool endLine);

    // Keyboard. pollKey answers empty at once when no key is pending; a poll that follows an
    // empty one waits until a key comes (or the speaker's next turn), as a game polling in a
    // loop would only spin until then.
    std::string pollKey();
    std::string waitKey();
    float promptNumber(std::string_view prompt);

    // Speaker.
    void playTone(int frequencyHz, double ticks);

    // Random numbers and the clock.
    void seedRandom(double value);
    float randomFraction();
    float secondsSinceMidnight();

    // Presents the screen as it stands, silences the speaker and drops waiting tones; the
    // driver then ends the run.
    void endProgram();

    // Output as the system writes it (the fatal-error report): characters only, keeping the
    // attributes already in the cells; CR and LF act, everything else is shown.
    void writeSystemText(std::string_view text);
    void systemLineBreak();
    // Empties the type-ahead queue, including keys the keyboard device still holds.
    void flushKeys();
    // Presents the screen, then waits without presenting again.
    void pause(std::chrono::milliseconds duration);

    // Read-only views for the devices' owners and for tests.
    const Screen& screen() const { return screen_; }
    Cell cell(int row, int column) const { return screen_[row - 1][column - 1]; }
    CursorState cursor() const { return {cursorRow_, cursorColumn_, cursorVisible_}; }
    std::uint8_t attribute() const { return attribute_; }
    std::uint32_t randomState() const { return randomState_; }

private:
    // An item under the write rule, with or without its fit test.
    void writeItem(std::string_view item, bool fitTest, bool endLine);
    // One character of an item: a control code acts, anything else is a glyph.
    void writeCharacter(std::uint8_t c);
    void putGlyph(std::uint8_t c);
    // Returns true when the window scrolled instead of the cursor moving down.
    bool lineBreak();
    void scrollWindow();
    void systemNextRow();

    // Takes what the keyboard holds into the type-ahead queue after the game was busy;
    // what the queue has no room for is dropped.
    void takeTypedAhead();
    KeyEvent nextKeyWaiting();
    // Takes the first key of the type-ahead queue for the game.
    KeyEvent takeQueuedKey();
    // Waits at most `timeout` for a key, and no longer than the speaker's next turn.
    std::optional<KeyEvent> nextKeyWithin(std::chrono::milliseconds timeout);
    // The line editor of promptNumber, in its steps: a typed character echoed, Backspace, Esc
    // (the whole line erased) and Ctrl+C (the break).
    struct TypedLine;
    std::string readLine();
    void echoTyped(TypedLine& line, std::uint8_t c);
    void eraseLastTyped(TypedLine& line);
    [[noreturn]] void breakLine();
    void presentIfChanged();

    Devices devices_;
    ConsoleObserver* observer_ = nullptr;
    Screen screen_{};
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool cursorVisible_ = false;
    std::uint8_t attribute_ = 0x07;
    std::deque<KeyEvent> typeAhead_;
    std::chrono::microseconds toneEndsAt_{0};
    int emptyPolls_ = 0;
    // The screen starts as whatever the system left, so the first wait presents it.
    bool screenChanged_ = true;
    CursorState presentedCursor_{};
    std::uint32_t randomState_ = 0x050000;
};

} // namespace vorna
