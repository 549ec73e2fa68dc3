#include "platform/terminal/frame_writer.h"

#include <array>
#include <curses.h>
#include <term.h>

namespace vorna {

namespace {

// The PC numbers its colours blue-green-cyan where ANSI numbers them red-green-yellow; the
// swap is its own inverse.
constexpr std::array<int, 8> swapPcAndAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// Moving left one column at a time is taken only over a few columns.
constexpr int mostSingleStepsLeft = 4;

std::string withoutPadding(std::string text) {
    for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos) {
            break;
        }
        text.erase(at, end + 1 - at);
    }
    return text;
}

bool terminfoFlag(const char* name) {
    return tigetflag(name) > 0;
}

// The first of two capabilities the terminal has.
std::string eitherString(const char* name, const char* otherName) {
    std::string value = terminfoString(name);
    return value.empty() ? terminfoString(otherName) : value;
}

} // namespace

std::string terminfoString(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return withoutPadding(value);
}

TerminalStrings TerminalStrings::fromTerminfo() {
    TerminalStrings strings;
    strings.clearScreen = terminfoString("clear");
    strings.cursorTo = terminfoString("cup");
    strings.cursorHome = terminfoString("home");
    strings.cursorToColumn = terminfoString("hpa");
    strings.cursorToRow = terminfoString("vpa");
    strings.cursorRight = terminfoString("cuf");
    strings.cursorLeftOne = terminfoString("cub1");
    strings.carriageReturn = terminfoString("cr");
    strings.attributesOff = terminfoString("sgr0");
    strings.boldOn = terminfoString("bold");
    strings.reverseOn = terminfoString("rev");
    strings.blinkOn = terminfoString("blink");
    strings.lineDrawingOn = terminfoString("smacs");
    strings.lineDrawingOff = terminfoString("rmacs");
    strings.pcColourOrder = terminfoString("setaf").empty();
    strings.foreground = eitherString("setaf", "setf");
    strings.background = eitherString("setab", "setb");
    strings.cursorHidden = terminfoString("civis");
    strings.cursorShown = terminfoString("cnorm");
    strings.wrapOff = terminfoString("rmam");
    strings.wrapOn = terminfoString("smam");
    strings.autoWrap = terminfoFlag("am");
    strings.wrapDeferred = terminfoFlag("xenl");
    strings.erasesInColour = terminfoFlag("bce");
    return strings;
}

FrameWriter::FrameWriter(TerminalStrings strings)
    : strings_(std::move(strings)), cursorTo_(strings_.cursorTo),
      cursorToColumn_(strings_.cursorToColumn), cursorToRow_(strings_.cursorToRow),
      cursorRight_(strings_.cursorRight), foreground_(strings_.foreground),
      background_(strings_.background) {}

const std::string& FrameWriter::Expansions::operator()(int first, int second) {
    const long key = static_cast<long>(first) << 24 | second;
    auto found = expanded_.find(key);
    if (found == expanded_.end()) {
        const char* expanded = tiparm(format_.c_str(), first, second);
        found = expanded_.emplace(key, withoutPadding(expanded != nullptr ? expanded : "")).first;
    }
    return found->second;
}

void FrameWriter::setSize(int rows, int width) {
    lines_ = rows;
    columns_ = width;
}

bool FrameWriter::clear(const TerminalStyle& style, int keptRows, int keptColumns) {
    setStyle(style, false);
    const bool cleared = !strings_.clearScreen.empty();
    if (cleared) {
        frame_ += strings_.clearScreen;
        place_.emplace(0, 0);
        if (strings_.erasesInColour || style.background < 0) {
            return true;
        }
    }
    const TerminalGlyph blank{" ", false};
    for (int row = 0; row < lines_; ++row) {
        for (int column = row < keptRows ? keptColumns : 0; column < columns_; ++column) {
            put(row, column, blank, style);
        }
    }
    return false;
}

void FrameWriter::put(int row, int column, const TerminalGlyph& glyph, const TerminalStyle& style) {
    // Without the deferred wrap, writing the last cell would scroll the whole screen up.
    const bool scrolls =
        row == lines_ - 1 && column == columns_ - 1 && strings_.autoWrap && !strings_.wrapDeferred;
    if (scrolls && strings_.wrapOff.empty()) {
        return;
    }
    moveTo(row, column);
    setStyle(style, glyph.lineDrawing);
    if (scrolls) {
        frame_ += strings_.wrapOff + glyph.bytes + strings_.wrapOn;
    } else {
        frame_ += glyph.bytes;
    }
    // After the last column the cursor waits at its edge or has wrapped, as the terminal has it.
    if (column + 1 < columns_) {
        place_.emplace(row, column + 1);
    } else {
        place_.reset();
    }
}

void FrameWriter::showCursor(std::optional<std::pair<int, int>> place) {
    if (place) {
        moveTo(place->first, place->second);
    }
    const bool shown = place.has_value();
    if (cursorShown_ != shown) {
        frame_ += shown ? strings_.cursorShown : strings_.cursorHidden;
        cursorShown_ = shown;
    }
}

std::size_t FrameWriter::moveCost(int row, int column) {
    return place_ == std::pair(row, column) ? 0 : bestMove(row, column).size();
}

bool FrameWriter::inStyle(const TerminalStyle& style, bool lineDrawing) const {
    return style_ == style && lineDrawing_ == lineDrawing;
}

std::string FrameWriter::takeReset() {
    std::string bytes = takeFrame();
    if (lineDrawing_) {
        bytes += strings_.lineDrawingOff;
    }
    bytes += strings_.attributesOff + strings_.cursorShown;
    forget();
    return bytes;
}

void FrameWriter::forget() {
    place_.reset();
    style_.reset();
    lineDrawing_ = false;
    cursorShown_.reset();
}

std::string FrameWriter::horizontalMove(int fromColumn, int toColumn) {
    std::string best = cursorToColumn_.available() ? cursorToColumn_(toColumn) : std::string();
    const auto consider = [&](std::string candidate) {
        if (best.empty() || candidate.size() < best.size()) {
            best = std::move(candidate);
        }
    };
    if (toColumn == 0 && !strings_.carriageReturn.empty()) {
        consider(strings_.carriageReturn);
    }
    if (toColumn < fromColumn && fromColumn - toColumn <= mostSingleStepsLeft &&
        !strings_.cursorLeftOne.empty()) {
        std::string steps;
        for (int step = toColumn; step < fromColumn; ++step) {
            steps += strings_.cursorLeftOne;
        }
        consider(std::move(steps));
    }
    if (toColumn > fromColumn && cursorRight_.available()) {
        consider(cursorRight_(toColumn - fromColumn));
    }
    return best;
}

std::string FrameWriter::bestMove(int row, int column) {
    std::string best = cursorTo_(row, column);
    if (row == 0 && column == 0 && !strings_.cursorHome.empty() &&
        strings_.cursorHome.size() < best.size()) {
        best = strings_.cursorHome;
    }
    if (!place_) {
        return best;
    }
    const auto [fromRow, fromColumn] = *place_;
    std::string horizontal;
    if (column != fromColumn) {
        horizontal = horizontalMove(fromColumn, column);
        if (horizontal.empty()) {
            return best;
        }
    }
    std::string candidate;
    if (row != fromRow) {
        if (!cursorToRow_.available()) {
            return best;
        }
        candidate = cursorToRow_(row);
    }
    candidate += horizontal;
    return candidate.size() < best.size() ? candidate : best;
}

void FrameWriter::moveTo(int row, int column) {
    if (place_ != std::pair(row, column)) {
        frame_ += bestMove(row, column);
        place_.emplace(row, column);
    }
}

int FrameWriter::colourNumber(int colour) const {
    if (!strings_.pcColourOrder || colour >= 16) {
        return colour;
    }
    return swapPcAndAnsi[static_cast<std::size_t>(colour & 7)] + (colour & 8);
}

void FrameWriter::setStyle(const TerminalStyle& style, bool lineDrawing) {
    if (inStyle(style, lineDrawing)) {
        return;
    }
    if (style_ && lineDrawing_ && !lineDrawing) {
        frame_ += strings_.lineDrawingOff;
    }
    // Attributes go off only all together, and the colours with them.
    const bool reset = !style_ || (style_->bold && !style.bold) ||
                       (style_->reverse && !style.reverse) || (style_->blink && !style.blink);
    const TerminalStyle now = reset ? TerminalStyle{} : *style_;
    if (reset) {
        frame_ += strings_.attributesOff;
    }
    if (style.bold && !now.bold) {
        frame_ += strings_.boldOn;
    }
    if (style.reverse && !now.reverse) {
        frame_ += strings_.reverseOn;
    }
    if (style.blink && !now.blink) {
        frame_ += strings_.blinkOn;
    }
    if (lineDrawing && (reset || !lineDrawing_)) {
        frame_ += strings_.lineDrawingOn;
    }
    if (style.foreground >= 0 && style.foreground != now.foreground) {
        frame_ += foreground_(colourNumber(style.foreground));
    }
    if (style.background >= 0 && style.background != now.background) {
        frame_ += background_(colourNumber(style.background));
    }
    style_ = style;
    lineDrawing_ = lineDrawing;
}

} // namespace vorna
