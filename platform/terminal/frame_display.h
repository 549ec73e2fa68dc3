#pragma once

#include "platform/colour_map.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_session.h"

#include <optional>
#include <utility>

namespace vorna {

// The PC's screen on the terminal, cell by cell, in the alternate screen. Its terminfo
// description gives the strings it is driven with; the frame writer writes each frame once with
// what changed. An 80x24 terminal shows rows 1 to 24, or 2 to 25 while row 25 holds text for
// the player; a smaller one shows a notice until it is made larger. Where the terminal cannot
// blink, and on the Linux console, blinking cells blink by the display's own timer. Once the
// terminal has gone (hung up, an error), present throws DeviceLost.
class FrameDisplay final : public TerminalDisplay {
public:
    // Takes the terminal for the frames (the alternate screen) in `session`, which outlives it.
    explicit FrameDisplay(TerminalSession& session);
    ~FrameDisplay() override;
    FrameDisplay(const FrameDisplay&) = delete;
    FrameDisplay& operator=(const FrameDisplay&) = delete;

    void present(const Screen& screen, const CursorState& cursor) override;
    void terminalChanged(TerminalSignals signals) override;
    std::optional<Time> nextOwnChange() const override;
    void makeOwnChanges(Time now) override;
    bool showsGame() const override { return !tooSmall_; }
    bool readsLine() const override { return cursor_.visible; }

    void ringBell();
    // Flashes the screen (the terminal's visual bell).
    void flashScreen();
    // Leaves the cursor where what the program writes after the game belongs, for the session
    // to give the terminal back; further calls do nothing.
    void close();

    ColourDepth colourDepth() const { return depth_; }

private:
    // Draws the latest screen; throws DeviceLost once the terminal is gone.
    void draw();
    // The game's rows: an 80x24 terminal shows rows 1 to 24, or 2 to 25 while row 25 holds
    // text for the player.
    void drawGame();
    void showTooSmall();
    // Takes what the signals told: after a resize or a continue, nothing is known of what the
    // terminal shows.
    void takeChanges(TerminalSignals signals);
    void takeSize();
    // The cursor's place on the terminal, where the game's visible cursor shows there.
    std::optional<std::pair<int, int>> cursorPlace() const;
    // Where what the program writes after the game belongs: at the game's cursor, the row
    // below the last where the cursor stands on a row 25 that the terminal does not show.
    std::optional<std::pair<int, int>> closingPlace() const;
    bool emulatesBlink() const { return !hasBlink_ && blinkingCells_; }

    TerminalSession& session_;
    bool closed_ = false;
    bool hasBlink_ = false;
    ColourDepth depth_ = ColourDepth::monochrome;
    FrameWriter writer_;

    Screen latest_{};
    CursorState cursor_{};
    bool drawn_ = false;
    bool tooSmall_ = false;
    // The game's row shown on the terminal's first row (from 0).
    int firstGameRow_ = 0;

    bool blinkingCells_ = false;
    bool blinkVisible_ = true;
    Time nextBlinkToggle_{};
};

} // namespace vorna
