/*
 * Builds the bytes that bring a terminal from what it is believed to show to what a frame asks
 * for. The capabilities are read first from the terminal description, and the parametrised ones
 * are expanded on demand and kept. writeRow compares each wanted cell with shown_ and passes the
 * differing ones to put, which moves the cursor, sets the style, appends the glyph to frame_ and
 * records the cell. clear, showCursor and ringBell append to the same frame_, so the order of
 * calls is the order in which the terminal gets the bytes. setSize has to come before any row is
 * written, since it gives shown_ its size.
 */
#include "platform/terminal/frame_writer.h"

#include <array>
#include <charconv>
#include <curses.h>
#include <term.h>

namespace vorna {

namespace {

// The PC numbers its colours blue-green-cyan where ANSI numbers them red-green-yellow; the
// swap is its own inverse.
constexpr std::array<int, 8> swapPcAndAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// Moving left one column at a time is taken only over a few columns.
constexpr int mostSingleStepsLeft = 4;

// An unchanged stretch of a row this short or shorter is written again where that costs
// fewer bytes than moving past it.
constexpr int longestRewrittenGap = 4;

// Where "$<" padding begins in `text`, searched from `from`; the position after it and the
// milliseconds it asks for.
struct Padding {
    // npos marks that no padding was found; the loops over a string end on it.
    std::size_t start = std::string::npos;
    std::size_t end = std::string::npos;
    int milliseconds = 0;
};

// The end is one past the closing ">", so a caller can go on searching from there.
Padding findPadding(std::string_view text, std::size_t from) {
    Padding padding;
    padding.start = text.find("$<", from);
    if (padding.start == std::string::npos) {
        return padding;
    }
    padding.end = text.find('>', padding.start);
    if (padding.end == std::string::npos) {
        // A "$<" that is never closed counts as no padding, so callers keep it as ordinary text.
        return {};
    }
    ++padding.end;
    // Reading stops at the first character that is no digit: "$<100/>" gives 100 and "$<5.5>"
    // gives 5. Without digits the milliseconds stay 0.
    const char* digits = text.data() + padding.start + 2;
    std::from_chars(digits, text.data() + padding.end, padding.milliseconds);
    return padding;
}

// Joins the stretches between paddings: "ab$<5>cd" becomes "abcd".
std::string withoutPadding(std::string_view text) {
    std::string kept;
    std::size_t from = 0;
    for (Padding padding = findPadding(text, from); padding.start != std::string::npos;
         padding = findPadding(text, from)) {
        kept.append(text.substr(from, padding.start - from));
        from = padding.end;
    }
    kept.append(text.substr(from));
    return kept;
}

// tigetstr returns null for a capability the terminal lacks and -1 for a name that is no string
// capability; both become an empty string, which the writer tests for everywhere.
std::string rawString(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return value;
}

// tigetflag returns -1 for a name that is no flag, so only a positive result counts as set.
bool terminfoFlag(const char* name) {
    return tigetflag(name) > 0;
}

// The first of two capabilities the terminal has.
std::string eitherString(const char* name, const char* otherName) {
    std::string value = terminfoString(name);
    return value.empty() ? terminfoString(otherName) : value;
}

constexpr Cell blankIn(std::uint8_t attribute) {
    return Cell{' ', attribute};
}

} // namespace

std::string terminfoString(const char* name) {
    return withoutPadding(rawString(name));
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
    strings.scrollUp = terminfoString("ind");
    strings.insertCharacters = terminfoString("ich");
    strings.insertModeOff = terminfoString("rmir");
    strings.attributesOff = terminfoString("sgr0");
    strings.boldOn = terminfoString("bold");
    strings.reverseOn = terminfoString("rev");
    strings.blinkOn = terminfoString("blink");
    strings.lineDrawingOn = terminfoString("smacs");
    strings.lineDrawingOff = terminfoString("rmacs");
    strings.lineDrawingSetUp = terminfoString("enacs");
    // Without setaf the colours come from setf, whose numbering is the PC's. The flag holds for
    // the background too, as colourNumber serves both.
    strings.pcColourOrder = terminfoString("setaf").empty();
    strings.foreground = eitherString("setaf", "setf");
    strings.background = eitherString("setab", "setb");
    strings.cursorHidden = terminfoString("civis");
    strings.cursorShown = terminfoString("cnorm");
    strings.wrapOff = terminfoString("rmam");
    strings.wrapOn = terminfoString("smam");
    strings.alternateScreenOn = terminfoString("smcup");
    strings.alternateScreenOff = terminfoString("rmcup");
    strings.audibleBell = terminfoString("bel");
    // Read raw because takeFlash splits the string at its padding and takes the pauses from it.
    strings.flash = rawString("flash");
    strings.autoWrap = terminfoFlag("am");
    strings.wrapDeferred = terminfoFlag("xenl");
    strings.erasesInColour = terminfoFlag("bce");
    return strings;
}

// Members are initialised in the order the class declares them. The expansions copy their formats
// out of strings_, so strings_ has to stay declared before them.
FrameWriter::FrameWriter(TerminalStrings strings, TerminalLook look)
    : strings_(std::move(strings)), look_(std::move(look)), cursorTo_(strings_.cursorTo),
      cursorToColumn_(strings_.cursorToColumn), cursorToRow_(strings_.cursorToRow),
      cursorRight_(strings_.cursorRight), insertCharacters_(strings_.insertCharacters),
      foreground_(strings_.foreground), background_(strings_.background) {}

// Both parameters are packed into one key: row 2, column 5 gives 2 * 16777216 + 5 = 33554437. The
// second must not be negative and must stay below 2^24, or different pairs would share a key. The
// reference returned stays valid while more expansions are added, as the map does not move its
// elements.
const std::string& FrameWriter::Expansions::operator()(int first, int second) {
    const long key = static_cast<long>(first) << 24 | second;
    auto found = expanded_.find(key);
    if (found == expanded_.end()) {
        // A format that uses one parameter ignores the second. A failed expansion is kept as an
        // empty string and not tried again.
        const char* expanded = tiparm(format_.c_str(), first, second);
        found = expanded_.emplace(key, withoutPadding(expanded != nullptr ? expanded : "")).first;
    }
    return found->second;
}

// Made from the strings alone, without touching frame_ or the beliefs, so it can be asked for at
// any point of a frame.
std::string FrameWriter::startSequence() const {
    return strings_.alternateScreenOn + strings_.lineDrawingSetUp + strings_.insertModeOff;
}

std::string FrameWriter::resetSequence() const {
    return strings_.lineDrawingOff + strings_.attributesOff + strings_.cursorShown +
           strings_.alternateScreenOff;
}

void FrameWriter::setSize(int height, int width) {
    // An unchanged size keeps the beliefs, so the next frame still writes only differences.
    if (height == rows_ && width == columns_) {
        return;
    }
    rows_ = height;
    columns_ = width;
    // Comes after the new size is stored, because forget sizes shown_ from it.
    forget();
}

// An unknown cell equals no wanted cell, so the next writeRow writes every cell it is given, save
// a corner it cannot write. At 24 rows of 80 columns shown_ holds 1920 entries.
void FrameWriter::forget() {
    forgetState();
    shown_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_),
                  std::nullopt);
}

// Each empty value forces its string out again: the next move is absolute, the next style starts
// with a reset, and the cursor's visibility is sent whatever it was.
void FrameWriter::forgetState() {
    place_.reset();
    style_.reset();
    lineDrawing_.reset();
    cursorShown_.reset();
}

void FrameWriter::clear(std::uint8_t attribute) {
    // Without a clear string nothing is sent and the beliefs stand; writeRow then overwrites what
    // differs.
    if (strings_.clearScreen.empty()) {
        return;
    }
    const TerminalStyle& style = look_.styles[attribute];
    // The style goes out before the clear, since a terminal that erases in colour fills with the
    // background set at that moment.
    setStyle(style, false);
    frame_ += strings_.clearScreen;
    place_.emplace(0, 0);
    // Cleared cells take the background colour only where the terminal says so; reverse video
    // never.
    const bool blankInStyle = !style.reverse && (strings_.erasesInColour || style.background < 0);
    // Where the colour of the cleared cells is not certain they count as unknown, so blanks are
    // written out too.
    const std::optional<Cell> cleared =
        blankInStyle ? std::optional(blankIn(attribute)) : std::nullopt;
    shown_.assign(shown_.size(), cleared);
}

void FrameWriter::writeRow(int row, std::span<const Cell> cells) {
    // Cells beyond the terminal's width are dropped, and columns beyond the given cells stay as
    // they are. The row must be below rows_, as shown() does not check it.
    const int width = std::min(columns_, static_cast<int>(cells.size()));
    int nextColumn = -1; // where the last cell written left the cursor
    for (int column = 0; column < width; ++column) {
        const Cell cell = cells[static_cast<std::size_t>(column)];
        if (shown(row, column) == cell) {
            continue;
        }
        // The corner goes through put where wrapping can be turned off, and otherwise through an
        // insertion, which needs a column to its left. With neither it is passed over and stays
        // unrecorded in shown_.
        if (scrollsAt(row, column) && strings_.wrapOff.empty()) {
            if (column > 0 && insertCharacters_.available()) {
                putLastCell(row, cell, cells[static_cast<std::size_t>(column - 1)]);
            }
            continue;
        }
        // Unchanged cells just before are written again where that is cheaper than the move.
        if (nextColumn >= 0 && column - nextColumn <= longestRewrittenGap) {
            // Example: the cursor waits at column 10, the next changed cell is at 13, and the
            // three between take one byte each. Moving right by "ESC [ 3 C" takes 4 bytes, so the
            // 3 bytes are written again. With no gap both sides are 0 and nothing is rewritten.
            std::size_t gapBytes = 0;
            bool sameStyle = true;
            // Only cells in the style already set qualify, because the count leaves out the bytes
            // of a style change.
            for (int gap = nextColumn; gap < column && sameStyle; ++gap) {
                const Cell unchanged = cells[static_cast<std::size_t>(gap)];
                const TerminalGlyph& glyph = look_.glyphs[unchanged.character];
                sameStyle = inStyle(look_.styles[unchanged.attribute], glyph.lineDrawing);
                gapBytes += glyph.bytes.size();
            }
            if (sameStyle && gapBytes < moveCost(row, column)) {
                for (int gap = nextColumn; gap < column; ++gap) {
                    put(row, gap, cells[static_cast<std::size_t>(gap)]);
                }
            }
        }
        put(row, column, cell);
        nextColumn = column + 1;
    }
}

bool FrameWriter::scrollsAt(int row, int column) const {
    // Without the deferred wrap, writing the last cell would scroll the whole screen up.
    return row == rows_ - 1 && column == columns_ - 1 && strings_.autoWrap &&
           !strings_.wrapDeferred;
}

// Also the one place that records a written cell in shown_, apart from the corner in putLastCell.
// Each glyph is taken to fill one column.
void FrameWriter::put(int row, int column, Cell cell) {
    const TerminalGlyph& glyph = look_.glyphs[cell.character];
    moveTo(row, column);
    setStyle(look_.styles[cell.attribute], glyph.lineDrawing);
    if (scrollsAt(row, column)) {
        // Wrapping is off for just this cell. writeRow lets the scrolling corner come here only
        // where wrapOff exists.
        frame_ += strings_.wrapOff + glyph.bytes + strings_.wrapOn;
    } else {
        frame_ += glyph.bytes;
    }
    shown(row, column) = cell;
    // After the last column the cursor waits at its edge or has wrapped, as the terminal has it.
    if (column + 1 < columns_) {
        place_.emplace(row, column + 1);
    } else {
        place_.reset();
    }
}

// On 80 columns, the last cell is written at column 78, the cursor goes back to 78, the insertion
// pushes the cell to 79, and the left cell fills 78.
void FrameWriter::putLastCell(int row, Cell last, Cell left) {
    const int leftColumn = columns_ - 2;
    put(row, leftColumn, last);
    moveTo(row, leftColumn);
    frame_ += insertCharacters_(1);
    put(row, leftColumn, left);
    // put recorded only column 78, so the cell that the insertion moved is recorded here.
    shown(row, leftColumn + 1) = last;
}

// Belongs after the frame's rows, since every cell written moves the cursor away again.
void FrameWriter::showCursor(std::optional<std::pair<int, int>> place) {
    if (!place && strings_.cursorHidden.empty()) {
        // Where the cursor always shows, it waits where it covers nothing the player reads.
        moveTo(rows_ - 1, columns_ - 1);
        return;
    }
    if (place) {
        moveTo(place->first, place->second);
    }
    const bool shownNow = place.has_value();
    // An unknown visibility differs from both states, so the string is then sent.
    if (cursorShown_ != shownNow) {
        frame_ += shownNow ? strings_.cursorShown : strings_.cursorHidden;
        cursorShown_ = shownNow;
    }
}

void FrameWriter::ringBell() {
    frame_ += strings_.audibleBell;
    // The cells stay believed, so a bell does not make the next frame redraw the screen.
    forgetState();
}

// A flash of "A$<100/>B" gives two steps: the pending frame with A and a pause of 100 ms, then B
// with none.
std::vector<TimedBytes> FrameWriter::takeFlash() {
    std::vector<TimedBytes> steps{{takeFrame(), std::chrono::milliseconds{0}}};
    const std::string_view flash = strings_.flash;
    std::size_t from = 0;
    for (Padding padding = findPadding(flash, from); padding.start != std::string::npos;
         padding = findPadding(flash, from)) {
        steps.back().bytes.append(flash.substr(from, padding.start - from));
        steps.back().pauseAfter += std::chrono::milliseconds(padding.milliseconds);
        steps.push_back({});
        from = padding.end;
    }
    steps.back().bytes.append(flash.substr(from));
    forgetState();
    return steps;
}

std::string FrameWriter::takeClosing(std::optional<std::pair<int, int>> cursorPlace) {
    // On 24 rows a place in row 24 (from 0) moves to row 23, scrolls once and becomes row 23.
    // Scrolling needs the cursor on the last row. Where the terminal cannot scroll, the place
    // stays out of range and the cursor is not moved.
    if (cursorPlace && cursorPlace->first >= rows_ && !strings_.scrollUp.empty()) {
        moveTo(rows_ - 1, 0);
        frame_ += strings_.scrollUp;
        place_.reset();
        cursorPlace->first = rows_ - 1;
    }
    if (cursorPlace && cursorPlace->first < rows_) {
        moveTo(cursorPlace->first, cursorPlace->second);
    }
    std::string bytes = takeFrame();
    // The scroll did not shift shown_, so the cells have to be forgotten along with the cursor and
    // style.
    forget();
    return bytes;
}

// Not const, because working out a move may add to the kept expansions.
std::size_t FrameWriter::moveCost(int row, int column) {
    return place_ == std::pair(row, column) ? 0 : bestMove(row, column).size();
}

bool FrameWriter::inStyle(const TerminalStyle& style, bool lineDrawing) const {
    return style_ == style && lineDrawing_ == lineDrawing;
}

// Gives the shortest move within the row, or an empty string where the terminal offers none. On a
// tie the earlier candidate stays. From column 10 to 8, two one-byte steps left beat any longer
// sequence.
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

// Weighs the absolute move against separate row and column moves. From (5, 10) to (6, 10), "ESC [
// 7 d" takes 4 bytes and "ESC [ 7 ; 11 H" takes 7, so the first is sent.
std::string FrameWriter::bestMove(int row, int column) {
    std::string best = cursorTo_(row, column);
    if (row == 0 && column == 0 && !strings_.cursorHome.empty() &&
        strings_.cursorHome.size() < best.size()) {
        best = strings_.cursorHome;
    }
    // A row move keeps the column and a column move keeps the row, so neither can be used from an
    // unknown place.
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

// In PC order colour 4 becomes 1, and 12 becomes 9: the low three bits are swapped and the bright
// bit, 8, is kept. Numbers from 16 up are the same in both orders.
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
    // Left where it is on or not known to be off: a reset need not leave it.
    if (lineDrawing_.value_or(true) && !lineDrawing) {
        frame_ += strings_.lineDrawingOff;
    }
    // Attributes go off only all together, and the colours with them.
    const bool reset = !style_ || (style_->bold && !style.bold) ||
                       (style_->reverse && !style.reverse) || (style_->blink && !style.blink);
    // What the terminal has at this point. After a reset that is the default style, so attributes
    // and colours still wanted are sent again below.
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
    // Sent again after a reset even where it was believed on, since the reset may have turned it
    // off.
    if (lineDrawing && (reset || lineDrawing_ != true)) {
        frame_ += strings_.lineDrawingOn;
    }
    // The number is swapped only on its way out; style_ keeps the unswapped one, so comparisons
    // stay in one numbering.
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
