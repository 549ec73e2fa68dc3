#pragma once

#include "console/devices.h"
#include "platform/colour_map.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorna {

// A string capability of the terminal description set up now, without its padding; empty
// where the terminal has none.
std::string terminfoString(const char* name);

// The strings of a terminal's description that the terminal is driven with, each empty where
// the terminal has none. Padding ("$<5>") is left out, terminals of today need none; only the
// flash keeps it, as the pause between its halves.
struct TerminalStrings {
    std::string clearScreen;        // clear: also homes the cursor
    std::string cursorTo;           // cup (row, column)
    std::string cursorHome;         // home
    std::string cursorToColumn;     // hpa
    std::string cursorToRow;        // vpa
    std::string cursorRight;        // cuf (count)
    std::string cursorLeftOne;      // cub1
    std::string carriageReturn;     // cr
    std::string scrollUp;           // ind: on the last row, scrolls the screen up one row
    std::string insertCharacters;   // ich (count)
    std::string insertModeOff;      // rmir
    std::string attributesOff;      // sgr0
    std::string boldOn;             // bold
    std::string reverseOn;          // rev
    std::string blinkOn;            // blink
    std::string lineDrawingOn;      // smacs
    std::string lineDrawingOff;     // rmacs
    std::string lineDrawingSetUp;   // enacs: makes the line-drawing set the one smacs selects
    std::string foreground;         // setaf, or setf
    std::string background;         // setab, or setb
    bool pcColourOrder = false;     // setf/setb: colours numbered blue-green-cyan, as the PC does
    std::string cursorHidden;       // civis
    std::string cursorShown;        // cnorm
    std::string wrapOff;            // rmam
    std::string wrapOn;             // smam
    std::string alternateScreenOn;  // smcup
    std::string alternateScreenOff; // rmcup
    std::string audibleBell;        // bel
    std::string flash;              // flash, padding kept
    bool autoWrap = false;          // am: writing the last column moves on to the next row
    bool wrapDeferred = false;      // xenl: ... only with the next character
    bool erasesInColour = false;    // bce: clearing takes the background colour

    // The strings of the terminal description set up now (setupterm).
    static TerminalStrings fromTerminfo();
};

// A glyph as the terminal is sent it: its bytes, from the line-drawing set or not.
struct TerminalGlyph {
    std::string bytes;
    bool lineDrawing = false;
};

// How each code page 437 byte and each attribute byte is sent to one terminal.
struct TerminalLook {
    std::array<TerminalGlyph, 256> glyphs;
    std::array<TerminalStyle, 256> styles;
};

// Bytes to write, then a pause before the next.
struct TimedBytes {
    std::string bytes;
    std::chrono::milliseconds pauseAfter{0};
    friend bool operator==(const TimedBytes&, const TimedBytes&) = default;
};

// Everything the frame display sends the terminal: taking it over and giving it back, the
// frames, the bell and the flash. The writer keeps what it believes the terminal shows (each cell,
// the cursor's place, the attributes and colours) from one frame to the next, so that a frame
// writes only the cells that differ, with the cheapest cursor moves the description offers, and
// colours only where they change. After anything that may have changed the terminal behind it, it
// believes nothing and sets everything afresh. A frame collects in a buffer, to be written at
// once.
class FrameWriter {
public:
    FrameWriter() = default;
    FrameWriter(TerminalStrings strings, TerminalLook look);

    // What takes the terminal for the frames (alternate screen, line-drawing set, insert mode
    // off) and what gives it back (attributes, cursor, main screen). Both stand alone, for
    // signal handlers; nothing is known of the terminal after either.
    std::string startSequence() const;
    std::string resetSequence() const;

    // The terminal's size. A size that changes leaves nothing known of what it shows.
    void setSize(int height, int width);
    int height() const { return rows_; }
    int width() const { return columns_; }

    // Clears the terminal in the attribute's colours; its cells count as blank in that
    // attribute where the terminal clears in them.
    void clear(std::uint8_t attribute);
    // Makes the terminal's row (from 0) show `cells`, one per column from the first: writes
    // the cells that differ from what it shows, and the unchanged ones between them where that
    // costs less than moving past them.
    void writeRow(int row, std::span<const Cell> cells);
    // Shows the cursor at the place (row and column from 0), or hides it; a terminal that
    // cannot hide it gets it parked in its bottom-right cell.
    void showCursor(std::optional<std::pair<int, int>> place);
    // Rings the bell; what the terminal's attributes and cursor are then is believed no more.
    void ringBell();
    // The frame so far and the flash after it, each half with the pause the description asks
    // for; what the terminal's attributes and cursor are then is believed no more.
    std::vector<TimedBytes> takeFlash();

    // The bytes of the frame so far, taken out.
    std::string takeFrame() { return std::exchange(frame_, {}); }
    // The frame so far and the cursor moved to `cursorPlace`, where the output after the game
    // belongs (a row just below the last is reached by scrolling the screen up one row), to go
    // before the reset sequence; nothing is known of the terminal afterwards.
    std::string takeClosing(std::optional<std::pair<int, int>> cursorPlace);
    // Believes nothing more of the terminal (after a resize, a stop).
    void forget();

private:
    // One parametrised string, expanded once for each set of parameters it is used with.
    class Expansions {
    public:
        explicit Expansions(std::string format = {}) : format_(std::move(format)) {}
        bool available() const { return !format_.empty(); }
        const std::string& operator()(int first, int second = 0);

    private:
        std::string format_;
        std::unordered_map<long, std::string> expanded_;
    };

    // The attributes and the cursor are believed no more; the cells still are.
    void forgetState();
    std::optional<Cell>& shown(int row, int column) {
        return shown_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                      static_cast<std::size_t>(column)];
    }
    void put(int row, int column, Cell cell);
    // The bottom-right cell where writing it would scroll: written one column to the left and
    // moved into place by inserting a blank before it, then the cell left of it written.
    void putLastCell(int row, Cell last, Cell left);
    bool scrollsAt(int row, int column) const;
    std::size_t moveCost(int row, int column);
    bool inStyle(const TerminalStyle& style, bool lineDrawing) const;
    std::string bestMove(int row, int column);
    std::string horizontalMove(int fromColumn, int toColumn);
    void moveTo(int row, int column);
    void setStyle(const TerminalStyle& style, bool lineDrawing);
    int colourNumber(int colour) const;

    TerminalStrings strings_;
    TerminalLook look_;
    Expansions cursorTo_;
    Expansions cursorToColumn_;
    Expansions cursorToRow_;
    Expansions cursorRight_;
    Expansions insertCharacters_;
    Expansions foreground_;
    Expansions background_;
    int rows_ = 0;
    int columns_ = 0;

    std::string frame_;
    // What the terminal shows now, row by row; unknown (empty) where nothing is known.
    std::vector<std::optional<Cell>> shown_;
    // The cursor's place; unknown at the start and after a wrap.
    std::optional<std::pair<int, int>> place_;
    std::optional<TerminalStyle> style_;
    // Whether the line-drawing set is on; unknown at the start and after anything that may have
    // changed it.
    std::optional<bool> lineDrawing_;
    std::optional<bool> cursorShown_;
};

} // namespace vorna
