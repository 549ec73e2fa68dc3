#pragma once

#include "platform/colour_map.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vorna {

// A string capability of the terminal description set up now, without its padding; empty
// where the terminal has none.
std::string terminfoString(const char* name);

// The strings of a terminal's description that frames are written with, each empty where the
// terminal has none. Padding ("$<5>") is left out: terminals of today need none.
struct TerminalStrings {
    std::string clearScreen;     // clear: also homes the cursor
    std::string cursorTo;        // cup (row, column)
    std::string cursorHome;      // home
    std::string cursorToColumn;  // hpa
    std::string cursorToRow;     // vpa
    std::string cursorRight;     // cuf (count)
    std::string cursorLeftOne;   // cub1
    std::string carriageReturn;  // cr
    std::string attributesOff;   // sgr0
    std::string boldOn;          // bold
    std::string reverseOn;       // rev
    std::string blinkOn;         // blink
    std::string lineDrawingOn;   // smacs
    std::string lineDrawingOff;  // rmacs
    std::string foreground;      // setaf, or setf
    std::string background;      // setab, or setb
    bool pcColourOrder = false;  // setf/setb: colours numbered blue-green-cyan, as the PC does
    std::string cursorHidden;    // civis
    std::string cursorShown;     // cnorm
    std::string wrapOff;         // rmam
    std::string wrapOn;          // smam
    bool autoWrap = false;       // am: writing the last column moves on to the next row
    bool wrapDeferred = false;   // xenl: ... only with the next character
    bool erasesInColour = false; // bce: clearing takes the background colour

    // The strings of the terminal description set up now (setupterm or newterm).
    static TerminalStrings fromTerminfo();
};

// A glyph as the terminal is sent it: its bytes, from the line-drawing set or not.
struct TerminalGlyph {
    std::string bytes;
    bool lineDrawing = false;
};

// Writes frames for one terminal: only what is asked for, with the cheapest cursor moves its
// description offers, and colours and attributes sent only where they change. The terminal's
// state (cursor place, attributes) carries over from one frame to the next, so a frame that
// changes one cell costs a move and the cell. A frame collects in a buffer, to be written at
// once.
class FrameWriter {
public:
    FrameWriter() = default;
    explicit FrameWriter(TerminalStrings strings);

    // The terminal's size, for what writing its last column and its last cell does.
    void setSize(int rows, int width);

    // Clears the terminal in `style`'s colours. Where clearing does not take the background
    // colour, the cells outside the first `keptRows` x `keptColumns` are written blank, and
    // the caller draws those inside itself. Returns whether they are blank in the style.
    bool clear(const TerminalStyle& style, int keptRows, int keptColumns);
    void put(int row, int column, const TerminalGlyph& glyph, const TerminalStyle& style);
    // Shows the cursor at the place (rows and columns from 0), or hides it.
    void showCursor(std::optional<std::pair<int, int>> place);

    // What moving to the place costs now, in bytes; and whether a glyph would need no change
    // of colours or attributes. Together they tell whether writing an unchanged cell again is
    // cheaper than moving past it.
    std::size_t moveCost(int row, int column);
    bool inStyle(const TerminalStyle& style, bool lineDrawing) const;

    // The bytes of the frame so far, taken out.
    std::string takeFrame() { return std::exchange(frame_, {}); }
    // The bytes that leave attributes and cursor as the terminal had them before the game;
    // the writer then knows nothing of the terminal's state.
    std::string takeReset();
    // Assumes nothing more of the terminal's state (after a resize, a stop, a reset).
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

    std::string bestMove(int row, int column);
    std::string horizontalMove(int fromColumn, int toColumn);
    void moveTo(int row, int column);
    void setStyle(const TerminalStyle& style, bool lineDrawing);
    int colourNumber(int colour) const;

    TerminalStrings strings_;
    Expansions cursorTo_;
    Expansions cursorToColumn_;
    Expansions cursorToRow_;
    Expansions cursorRight_;
    Expansions foreground_;
    Expansions background_;
    int lines_ = 0;
    int columns_ = 0;

    std::string frame_;
    // What the terminal shows now; unknown (empty) at the start and after a wrap.
    std::optional<std::pair<int, int>> place_;
    std::optional<TerminalStyle> style_;
    bool lineDrawing_ = false;
    std::optional<bool> cursorShown_;
};

} // namespace vorna
