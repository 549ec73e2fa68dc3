#pragma once

#include "console/transcript.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_session.h"

namespace vorna {

// The terminal as a transcript for a screen reader: the describer's sentences as plain lines in
// the terminal's normal screen, each ended with a line break so the cursor always stands after
// the newest; no alternate screen, no cursor addressing, no colour. The PC's screen itself is
// never drawn. Glyphs go as UTF-8 where the locale has it, otherwise as ASCII stand-ins. Once
// the terminal has gone, present throws DeviceLost.
class LineDisplay final : public TerminalDisplay, public Transcript {
public:
    // Writes on `session`, which outlives it.
    explicit LineDisplay(TerminalSession& session) : session_(session) {}

    void present(const Screen& screen, const CursorState& cursor) override;
    // Lines need no drawing anew after a resize or a continue.
    void terminalChanged(TerminalSignals) override {}
    bool readsLine() const override { return readsLine_; }

    void say(std::string_view line, Urgency urgency) override;
    void ringBell();

private:
    TerminalSession& session_;
    bool readsLine_ = false;
};

} // namespace vorna
