#include "platform/terminal/frame_display.h"

#include "platform/terminal/terminal_look.h"

#include <algorithm>
#include <array>
#include <curses.h>
#include <string_view>
#include <term.h>
#include <thread>
#include <vector>

namespace vorna {

namespace {

constexpr auto blinkHalfPeriod = std::chrono::milliseconds(250);
// What a cleared screen holds: blank cells of this attribute.
constexpr std::uint8_t plainAttribute = Cell{}.attribute;
constexpr Cell plainBlank{' ', plainAttribute};
constexpr std::string_view tooSmallMessage =
    "Please make the terminal at least 80 x 24, or press Ctrl+C to quit";

// Whether a row holds anything for the player to read: any character but blanks.
bool holdsText(const std::array<Cell, screenColumns>& row) {
    return std::any_of(row.begin(), row.end(), [](Cell cell) {
        return cell.character != ' ' && cell.character != 0 && cell.character != 255;
    });
}

} // namespace

FrameDisplay::FrameDisplay(TerminalSession& session) : session_(session) {
    TerminalStrings strings = TerminalStrings::fromTerminfo();
    // The Linux console's framebuffer shows the blink attribute as a bright background (the
    // find's marker would be yellow on yellow), so there the display blinks cells itself.
    if (session_.type().starts_with("linux")) {
        strings.blinkOn.clear();
    }
    hasBlink_ = !strings.blinkOn.empty();
    if (!strings.foreground.empty() && !strings.background.empty()) {
        depth_ = colourDepthFor(tigetnum("colors"));
    }
    TerminalLook look = terminalLook(session_.utf8(), depth_, terminfoString("acsc"),
                                     !strings.lineDrawingOn.empty());
    writer_ = FrameWriter(std::move(strings), std::move(look));
    session_.take(writer_.startSequence(), writer_.resetSequence());
    takeSize();
}

FrameDisplay::~FrameDisplay() {
    close();
}

void FrameDisplay::close() {
    if (std::exchange(closed_, true)) {
        return;
    }
    // What the program writes afterwards belongs where the game's cursor stands.
    session_.write(writer_.takeClosing(closingPlace()));
}

void FrameDisplay::takeSize() {
    const auto [height, width] = session_.size();
    writer_.setSize(height, width);
}

void FrameDisplay::ringBell() {
    if (!closed_ && session_.usable()) {
        writer_.ringBell();
        session_.write(writer_.takeFrame());
    }
}

void FrameDisplay::flashScreen() {
    if (closed_ || !session_.usable()) {
        return;
    }
    for (const TimedBytes& step : writer_.takeFlash()) {
        if (!session_.write(step.bytes)) {
            return;
        }
        std::this_thread::sleep_for(step.pauseAfter);
    }
}

void FrameDisplay::present(const Screen& screen, const CursorState& cursor) {
    latest_ = screen;
    cursor_ = cursor;
    draw();
}

void FrameDisplay::terminalChanged(TerminalSignals signals) {
    takeChanges(signals);
    draw();
}

void FrameDisplay::takeChanges(TerminalSignals signals) {
    if (signals.resized) {
        takeSize();
    }
    // After a resize or a stop, nothing is known of what the terminal shows.
    if (signals.resized || signals.resumed) {
        writer_.forget();
        drawn_ = false;
        tooSmall_ = false;
    }
}

void FrameDisplay::draw() {
    if (closed_ || !session_.usable()) {
        session_.lose();
    }
    // A resize or a stop that came while the game was busy counts before anything is drawn.
    if (session_.signalsWaiting()) {
        takeChanges(session_.takeSignals());
    }
    if (writer_.width() < screenColumns || writer_.height() < screenRows - 1) {
        showTooSmall();
    } else {
        drawGame();
    }
    if (!session_.write(writer_.takeFrame())) {
        session_.lose();
    }
}

void FrameDisplay::drawGame() {
    if (tooSmall_ || !drawn_) {
        writer_.clear(plainAttribute);
        tooSmall_ = false;
        drawn_ = true;
    }
    const int rows = writer_.height();
    firstGameRow_ = rows < screenRows && holdsText(latest_[screenRows - 1]) ? screenRows - rows : 0;
    const int visibleRows = std::min(rows, screenRows);
    const bool hideBlinking = !hasBlink_ && !blinkVisible_;
    bool blinking = false;
    std::vector<Cell> line(static_cast<std::size_t>(writer_.width()), plainBlank);
    for (int row = 0; row < rows; ++row) {
        std::fill(line.begin(), line.end(), plainBlank);
        if (row < visibleRows) {
            const auto& cells = latest_[static_cast<std::size_t>(row + firstGameRow_)];
            for (std::size_t column = 0; column < cells.size(); ++column) {
                Cell cell = cells[column];
                if ((cell.attribute & 0x80) != 0) {
                    blinking = true;
                    // A blink emulated shows the cell blank half the time.
                    if (hideBlinking) {
                        cell.character = ' ';
                    }
                }
                line[column] = cell;
            }
        }
        writer_.writeRow(row, line);
    }
    if (blinking && !blinkingCells_) {
        nextBlinkToggle_ = std::chrono::steady_clock::now() + blinkHalfPeriod;
    }
    blinkingCells_ = blinking;
    writer_.showCursor(cursorPlace());
}

std::optional<std::pair<int, int>> FrameDisplay::cursorPlace() const {
    const int row = cursor_.row - 1 - firstGameRow_;
    if (!cursor_.visible || row < 0 || row >= std::min(writer_.height(), screenRows)) {
        return std::nullopt;
    }
    return std::pair(row, std::clamp(cursor_.column, 1, screenColumns) - 1);
}

std::optional<std::pair<int, int>> FrameDisplay::closingPlace() const {
    if (!drawn_ || tooSmall_) {
        return std::nullopt;
    }
    const int row = std::clamp(cursor_.row - 1 - firstGameRow_, 0, writer_.height());
    return std::pair(row, std::clamp(cursor_.column, 1, screenColumns) - 1);
}

void FrameDisplay::showTooSmall() {
    if (!tooSmall_) {
        // What lies around the message stays black, as around the game.
        writer_.clear(plainAttribute);
        tooSmall_ = true;
        drawn_ = false;
        blinkingCells_ = false;
    }
    const int rows = writer_.height();
    const int width = writer_.width();
    std::vector<std::vector<Cell>> message(
        static_cast<std::size_t>(rows),
        std::vector<Cell>(static_cast<std::size_t>(width), plainBlank));
    // Word by word, so that even a narrow terminal shows the whole request.
    int row = 0;
    int column = 0;
    for (std::size_t at = 0; at < tooSmallMessage.size() && row < rows;) {
        const std::size_t end = std::min(tooSmallMessage.find(' ', at), tooSmallMessage.size());
        const int length = static_cast<int>(end - at);
        if (column > 0 && column + 1 + length > width) {
            ++row;
            column = 0;
        } else if (column > 0) {
            ++column;
        }
        for (int letter = 0; letter < std::min(length, width) && row < rows; ++letter) {
            const auto character = static_cast<std::uint8_t>(tooSmallMessage[at + letter]);
            message[static_cast<std::size_t>(row)][static_cast<std::size_t>(column + letter)] =
                Cell{character, plainAttribute};
        }
        column += length;
        at = end + 1;
    }
    for (row = 0; row < rows; ++row) {
        writer_.writeRow(row, message[static_cast<std::size_t>(row)]);
    }
    writer_.showCursor(std::nullopt);
}

std::optional<TerminalDisplay::Time> FrameDisplay::nextOwnChange() const {
    // The only timer of its own: the blink it shows, while it shows one.
    if (!emulatesBlink()) {
        return std::nullopt;
    }
    return nextBlinkToggle_;
}

void FrameDisplay::makeOwnChanges(Time now) {
    if (!emulatesBlink() || now < nextBlinkToggle_) {
        return;
    }
    blinkVisible_ = !blinkVisible_;
    nextBlinkToggle_ = now + blinkHalfPeriod;
    draw();
}

} // namespace vorna
