/*
 * Puts the game into words for a listening player by reading characters and colours back from the
 * console's cells, and the squares around the marker from the site grid. A key is held with the
 * figures from before it acted; the next frame, wait, key, phase or review request runs catchUp,
 * which tells what the key changed and then whatever the phase has newly drawn. Flags remember
 * what has been said, so that repeated frames stay silent. The game is known only from phaseBegins
 * on, and the review methods must not be called before it.
 */
#include "game/site/screen_describer.h"

#include "game/flow/game_rules.h"
#include "game/flow/phases.h"
#include "game/site/help_text.h"
#include "game/site/screen_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

namespace vorna {

namespace {

// What each sign is called: on the site (what a tool uncovered) and on the panel plan, where
// the single lines are the building's walls. A sign without a plan name has its site name there.
struct SignName {
    // Unsigned, so that codes above 127 compare alike whether or not plain char is signed.
    std::uint8_t sign;
    std::string_view site;
    std::string_view plan;
};

// The count must match the entries: with fewer, the rest would be zero-filled and sign 0 would get
// an empty name. Two signs may share a name, as the statues do; squaresAround then treats them as
// the same.
constexpr std::array<SignName, 46> signNames = {{
    {176, "undug", {}},
    {177, "outside", {}},
    {127, "datum mark", {}},
    {' ', "open ground", "open"},
    {'o', "probe mark", {}},
    {'x', "x", {}},
    {219, "wall", {}},
    {223, "upper half wall", {}},
    {220, "lower half wall", {}},
    {221, "left half wall", {}},
    {222, "right half wall", {}},
    {205, "inner wall across", {}},
    {186, "inner wall down", {}},
    {201, "inner top left corner", {}},
    {187, "inner top right corner", {}},
    {200, "inner bottom left corner", {}},
    {188, "inner bottom right corner", {}},
    {204, "inner junction right", {}},
    {185, "inner junction left", {}},
    {203, "inner junction down", {}},
    {202, "inner junction up", {}},
    {206, "inner crossing", {}},
    {196, "low wall across", "wall across"},
    {179, "low wall down", "wall down"},
    {218, "low top left corner", "top left corner"},
    {191, "low top right corner", "top right corner"},
    {192, "low bottom left corner", "bottom left corner"},
    {217, "low bottom right corner", "bottom right corner"},
    {195, "low junction right", "junction right"},
    {180, "low junction left", "junction left"},
    {194, "low junction down", "junction down"},
    {193, "low junction up", "junction up"},
    {197, "low crossing", "crossing"},
    {254, "post", {}},
    {178, "stone", {}},
    {15, "standing stone", {}},
    {240, "steps", {}},
    {234, "statue", {}},
    {233, "statue", {}},
    {247, "fountain", {}},
    {250, "pier", {}},
    {239, "jar", {}},
    {232, "furnishing", {}},
    {4, "furnishing", {}},
    {'+', "marker", {}},
    {'%', "overflow", {}},
}};

// Gives null for a sign the table lacks; the pointer leads into the constant table and stays
// valid.
const SignName* signNamed(char sign) {
    const auto found = std::find_if(signNames.begin(), signNames.end(), [&](const SignName& name) {
        return name.sign == static_cast<std::uint8_t>(sign);
    });
    return found == signNames.end() ? nullptr : &*found;
}

} // namespace

// An unknown sign is still reported, as "sign" and the character itself, so that a square never
// goes unmentioned.
std::string siteSignName(char sign) {
    const SignName* name = signNamed(sign);
    return name != nullptr ? std::string(name->site) : "sign " + std::string(1, sign);
}

// Sign 196 is "low wall across" on the site but "wall across" here, while 219 has no plan name and
// is "wall" in both.
std::string planSignName(char sign) {
    const SignName* name = signNamed(sign);
    if (name == nullptr) {
        return "sign " + std::string(1, sign);
    }
    return std::string(name->plan.empty() ? name->site : name->plan);
}

namespace {

// The background takes three bits above the foreground's four: foreground 15 on background 1 gives
// 16 + 15 = 31. A background above 7 loses its high bit.
constexpr std::uint8_t attributeOf(int foreground, int background) {
    return static_cast<std::uint8_t>((background & 7) << 4 | (foreground & 15));
}

// Cells `first` to `last` of a row (from 1), as far as the screen goes.
std::string cellsText(const Screen& screen, int row, int first, int last) {
    std::string text;
    // Columns outside the screen are skipped, and a range whose end lies before its start gives an
    // empty text. The row is not checked and must be from 1 to screenRows.
    for (int column = std::max(first, 1); column <= std::min(last, screenColumns); ++column) {
        text.push_back(static_cast<char>(screen[row - 1][column - 1].character));
    }
    return text;
}

// Without blanks at either end, and each run of blanks inside one blank.
std::string collapsed(std::string_view text) {
    std::string result;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ') {
            // A blank is only noted, and written once another character follows, so "  a   b "
            // becomes "a b" with nothing at either end.
            blank = !result.empty();
            continue;
        }
        if (blank) {
            result.push_back(' ');
            blank = false;
        }
        result.push_back(c);
    }
    return result;
}

// The text at the start of a row up to the first two blanks together: what the console's own
// messages leave there.
std::string leadingText(const Screen& screen, int row) {
    // Without two blanks together, `find` gives npos and the whole row is taken; a row that begins
    // with two blanks gives an empty text.
    const std::string text = cellsText(screen, row, 1, screenColumns);
    return collapsed(text.substr(0, text.find("  ")));
}

// A figure as the screen shows it: its picture's width from its place, and where a picture
// overflowed (a leading "%"), on as far as it went.
// A figure in the free form (no picture): up to the blank after its number.
std::string figureText(const Screen& screen, const FigurePlace& place) {
    // Without a mask there is no width to go by. Leading blanks go first, so that the first blank
    // left is the one after the number.
    if (place.mask.empty()) {
        const std::string rest =
            collapsed(cellsText(screen, place.row, place.column, screenColumns));
        return rest.substr(0, rest.find(' '));
    }
    const int width = static_cast<int>(place.mask.size());
    std::string text =
        collapsed(cellsText(screen, place.row, place.column, place.column + width - 1));
    // The "%" means the number was wider than its picture, so a reading of the mask's width would
    // cut off its last digits.
    if (!text.empty() && text.front() == '%') {
        text = collapsed(cellsText(screen, place.row, place.column, screenColumns - 1));
    }
    return text;
}

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
    std::string text;
    for (const std::string& part : parts) {
        // The separator waits until some text is there, so empty parts at the front leave no stray
        // one.
        if (!text.empty()) {
            text += between;
        }
        text += part;
    }
    return text;
}

// "3 left", "2 right", "the marker", a column of the marker's row.
std::string columnOf(int columns) {
    if (columns == 0) {
        return "the marker";
    }
    return std::to_string(std::abs(columns)) + (columns < 0 ? " left" : " right");
}

// Where a run of squares lies: "3 left", "at the marker", "above 3 left to 3 right",
// "below the marker to 2 right".
std::string placeOf(int rows, int first, int last) {
    // Only the side is told, not the distance: rows -2 and -1 both give "above ".
    const std::string row = rows < 0 ? "above " : rows > 0 ? "below " : "";
    if (first == last) {
        return row + (first == 0 && rows == 0 ? "at the marker" : columnOf(first));
    }
    return row + columnOf(first) + " to " + columnOf(last);
}

// ("row", 3, 4) gives "rows 3 to 4", and ("row", 3, 3) gives "row 3".
std::string rangeText(std::string_view what, int first, int last) {
    const std::string plural = std::string(what) + "s";
    return first == last ? std::string(what) + " " + std::to_string(first)
                         : plural + " " + std::to_string(first) + " to " + std::to_string(last);
}

struct Arrow {
    ScanCode code;
    std::string_view name;
};

constexpr std::array<Arrow, 4> arrows = {{
    {ScanCode::up, "Up"},
    {ScanCode::down, "Down"},
    {ScanCode::left, "Left"},
    {ScanCode::right, "Right"},
}};

// The arrow a key is, if it is one.
const Arrow* arrowOf(const KeyEvent& key) {
    const auto found = std::find_if(arrows.begin(), arrows.end(), [&](const Arrow& arrow) {
        return key == KeyEvent::extended(arrow.code);
    });
    return found == arrows.end() ? nullptr : &*found;
}

// A letter key in either case.
bool isLetter(const KeyEvent& key, char upper) {
    // The kind has to be tested as well, since extended keys carry scan codes that can equal
    // letters: the PC's Down arrow is 80, which is also 'P'. `upper` must be a capital.
    return key.kind == KeyEvent::Kind::character &&
           (key.code == static_cast<std::uint8_t>(upper) ||
            key.code == static_cast<std::uint8_t>(upper - 'A' + 'a'));
}

bool isControl(const KeyEvent& key, ControlCode code) {
    return key == KeyEvent::control(code);
}

// Compared letter by letter with the screen in tellReport, so it must match the text the game
// prints.
constexpr std::string_view returnPrompt = "Hit any key to return to system";
constexpr std::string_view nothingDone = "That key does nothing here. F1 says the keys.";

} // namespace

std::optional<HelpPhase> helpPhaseOf(const Game& game, Phase phase) {
    // Once the game has stopped with a reason there is no help to give, and ReviewKeys then passes
    // the function keys through.
    if (!game.stopReason.empty()) {
        return std::nullopt;
    }
    switch (phase) {
    case Phase::runCommandLoop:
        return HelpPhase::commandLoop;
    case Phase::findTreasure:
        return HelpPhase::find;
    case Phase::declareBankruptcy:
        return HelpPhase::bankruptcy;
    case Phase::selectSite:
        return HelpPhase::sitePrompt;
    // This includes the briefing, which waits inside drawExpeditionScreen: F1 there goes to the
    // game as an ordinary key.
    default:
        return std::nullopt;
    }
}

void ScreenDescriber::say(std::string_view line, Urgency urgency) {
    // Blank rows and missing parts end here, so callers can pass collapsed text without testing
    // it.
    if (!line.empty()) {
        transcript_.say(line, urgency);
    }
}

const Screen& ScreenDescriber::screen() const {
    return game_->console.screen();
}

// Keeps the figures as the texts shown, not as numbers, so blank and overflowed ones can be
// compared too; a place with nothing drawn gives an empty string. The order has to follow the
// fields of Figures.
ScreenDescriber::Figures ScreenDescriber::figures() const {
    const Screen& shown = screen();
    return {collapsed(cellsText(shown, readoutAcrossRow, readoutColumn, readoutColumn + 2)),
            collapsed(cellsText(shown, readoutDownRow, readoutColumn, readoutColumn + 2)),
            figureText(shown, actionUnitsPlace),
            figureText(shown, siteUnitsPlace),
            figureText(shown, actionCostPlace),
            figureText(shown, siteCostPlace),
            figureText(shown, moneyPlace)};
}

void ScreenDescriber::phaseBegins(const Game& game, Phase phase) {
    // A key still pending belongs to the old phase and is told before `phase_` changes. At the
    // first phase there is no screen to read yet.
    if (game_ != nullptr) {
        catchUp();
    }
    game_ = &game;
    phase_ = phase;
    told_ = false;
    // Row 0 is no screen row; it makes tellPrompt take the next visible cursor as a new prompt.
    promptRow_ = 0;
    lineEnded_ = false;
}

void ScreenDescriber::keyTaken(const KeyEvent& key) {
    if (game_ == nullptr) {
        return;
    }
    // The earlier key must be told before `pending_` is overwritten, and against the screen it
    // left behind.
    catchUp();
    if (phase_ == Phase::selectSite) {
        // Stays set through later keys until tellPrompt has told the prompt that follows the
        // Enter.
        lineEnded_ = lineEnded_ || isControl(key, ControlCode::enter);
        keyUntold_ = true;
    }
    // The figures have to be taken before the game acts on the key; tellCommand finds out what
    // happened by comparing them with the later ones.
    pending_ = PendingKey{key, phase_, figures()};
}

// The arguments go unused, since everything is read from the console's own screen. A help box laid
// over the picture therefore never gets into the words.
void ScreenDescriber::framePresented(const Screen&, const CursorState&) {
    if (game_ != nullptr) {
        catchUp();
    }
}

// By the time the game wants another key it is done with the last one, so a key that brought no
// frame is still told here.
void ScreenDescriber::keyWanted() {
    if (game_ != nullptr) {
        catchUp();
    }
}

void ScreenDescriber::catchUp() {
    if (pending_) {
        const PendingKey key = *pending_;
        // Cleared before telling, so that the key is told once however many frames follow.
        pending_.reset();
        tellKey(key);
    }
    // After the key, so that its effect is heard before any new text it brought up.
    tellScreen();
}

void ScreenDescriber::tellKey(const PendingKey& key) {
    // Goes by the phase in which the key was taken, not by the current one.
    switch (key.phase) {
    case Phase::runCommandLoop:
        tellCommand(key);
        break;
    case Phase::findTreasure:
        // Enter needs no words of its own, because the next phase tells its own screen.
        if (!isControl(key.key, ControlCode::enter)) {
            say("Only Enter goes on.");
        }
        break;
    case Phase::declareBankruptcy:
        if (!isLetter(key.key, 'S') && !isLetter(key.key, 'Q')) {
            say("Only S or Q: S starts over, Q quits.");
        }
        break;
    // Keys typed at the site prompt are told by tellPrompt, from the text they leave.
    default:
        break;
    }
}

void ScreenDescriber::tellCommand(const PendingKey& key) {
    const Figures now = figures();
    if (const Arrow* arrow = arrowOf(key.key)) {
        // A move changes the readout; one that would leave the dig area is refused.
        if (now.across == key.before.across && now.down == key.before.down) {
            say(std::string(arrow->name) + " refused: the edge of the dig area.");
            return;
        }
        std::vector<std::string> moved;
        // Only the direction that changed is said, so a step to the right gives something like "12
        // feet across."
        if (now.across != key.before.across) {
            moved.push_back(now.across + " feet across");
        }
        if (now.down != key.before.down) {
            moved.push_back(now.down + " feet down");
        }
        const std::string under = markerSquareName();
        // Undug ground is the usual case and goes unsaid; any other square is added, as in "12
        // feet across, on wall."
        if (under != siteSignName(static_cast<char>(unexcavatedGround))) {
            moved.push_back("on " + under);
        }
        say(joined(moved, ", ") + ".");
        return;
    }
    // The grid is read after the game has dug, so the names are those of the squares as uncovered.
    const auto squares = [this](const Footprint& footprint) {
        return squaresAround(footprint.firstRow, footprint.lastRow, footprint.firstColumn,
                             footprint.lastColumn);
    };
    if (isLetter(key.key, 'T')) {
        say("Trench: " + squares(trenchFootprint) + ".");
    } else if (isLetter(key.key, 'S')) {
        say("Block: " + squares(blockFootprint) + ".");
    } else if (isLetter(key.key, 'P')) {
        // A probe that counts no square is refused.
        say(now.actionUnits == "0"
                ? "Probe refused: " + markerSquareName() + " at the marker, nothing to dig."
                : "Probe: " + markerSquareName() + " at the marker.");
    } else if (isControl(key.key, ControlCode::escape)) {
        // Leaves without the figures, as Esc ends the game and digs nothing.
        return;
    } else {
        say(nothingDone);
        return;
    }
    // Passing the earlier figures limits the site total and the money to what has changed.
    sayFiguresOf(now, &key.before);
}

void ScreenDescriber::sayFiguresOf(const Figures& now, const Figures* before) {
    std::vector<std::string> parts;
    // The action's figures are blank until something has been dug, and are then left out.
    if (!now.actionUnits.empty()) {
        parts.push_back("Action " + now.actionUnits + " units, " + now.actionCost + ".");
    }
    // A null `before` means that the player asked for the figures, so the totals are said even
    // when unchanged.
    if (!now.siteUnits.empty() && (before == nullptr || now.siteUnits != before->siteUnits ||
                                   now.siteCost != before->siteCost)) {
        parts.push_back("Site " + now.siteUnits + " units, " + now.siteCost + ".");
    }
    if (before == nullptr || now.money != before->money) {
        parts.push_back("Money left " + now.money + ".");
    }
    say(joined(parts, " "));
}

void ScreenDescriber::tellScreen() {
    // Comes before everything else, because a stopped game shows its report whatever phase it was
    // in.
    if (!game_->stopReason.empty()) {
        tellReport();
        return;
    }
    // A phase's screen is told once. The site prompt is the exception, since its line goes on
    // changing while the player types.
    if (told_) {
        if (phase_ == Phase::selectSite) {
            tellPrompt();
        }
        return;
    }
    const Screen& shown = screen();
    // Frames can arrive before a panel is drawn. The colour of this cell shows whether it is
    // there; until then `told_` stays false and the next frame tries again.
    const Cell windowCorner = shown[siteWindowTop - 1][siteWindowLeft - 1];
    switch (phase_) {
    case Phase::drawExpeditionScreen:
        // The briefing, highlighted in the window, on the first expedition only; a later one's
        // screen is told as the site once the command loop waits.
        if (windowCorner.attribute == attributeOf(white, blue)) {
            tellBriefing();
        }
        break;
    case Phase::selectSite:
        tellPrompt();
        break;
    case Phase::runCommandLoop:
        tellSite();
        break;
    case Phase::findTreasure:
        // The panel's rows, once they are drawn: the window's first two and its last two.
        if (windowCorner.attribute == attributeOf(yellow, red)) {
            for (const int row :
                 {siteWindowTop, siteWindowTop + 1, siteWindowBottom - 1, siteWindowBottom}) {
                // Assertive, as the find interrupts the digging, while the closing box below is
                // polite.
                tellRows(row, row, Urgency::assertive);
            }
            told_ = true;
        }
        break;
    case Phase::declareBankruptcy:
        // The message over the window's last row, once it is written.
        if (shown[siteWindowBottom - 1][siteWindowLeft - 1].attribute ==
            attributeOf(white, black)) {
            tellRows(siteWindowBottom, siteWindowBottom, Urgency::assertive);
            told_ = true;
        }
        break;
    case Phase::showFinalTally:
        // The closing box, once it is drawn; the cleared screen after it says nothing.
        if (windowCorner.attribute == attributeOf(white, blue)) {
            tellRows(siteWindowTop, siteWindowBottom, Urgency::polite);
            told_ = true;
        }
        break;
    default:
        break;
    }
}

void ScreenDescriber::tellRows(int first, int last, Urgency urgency) {
    // Reads only the window's columns, so the panes on either side never mix into a sentence.
    // Blank rows are dropped by `say`.
    for (int row = first; row <= last; ++row) {
        say(collapsed(
                cellsText(screen(), row, siteWindowLeft, siteWindowLeft + siteWindowColumns - 1)),
            urgency);
    }
}

// The briefing in reading order: the title row, the briefing row by row, then the keys on the
// left and the legend on the right, each as one line.
void ScreenDescriber::tellBriefing() {
    const Screen& shown = screen();
    // Starts at column 2 and ends one short of the last, leaving out the characters at the
    // screen's edges.
    say(collapsed(cellsText(shown, 2, 2, screenColumns - 1)));
    tellRows(siteWindowTop, siteWindowBottom, Urgency::polite);
    // Each pane stops one column short of the window. With a window of 40 columns from column 20,
    // the left pane would be columns 2 to 18 and the right one would start at 61.
    for (const auto& [first, last] :
         {std::pair{2, siteWindowLeft - 2},
          std::pair{siteWindowLeft + siteWindowColumns + 1, screenColumns - 1}}) {
        std::vector<std::string> pane;
        for (int row = siteWindowTop; row <= siteWindowBottom; ++row) {
            const std::string text = collapsed(cellsText(shown, row, first, last));
            if (!text.empty()) {
                pane.push_back(text);
            }
        }
        say(joined(pane, " "));
    }
    told_ = true;
}

void ScreenDescriber::tellSite() {
    const Screen& shown = screen();
    const Figures now = figures();
    // Read from the screen, so it must wait until the command loop begins, when title, money and
    // plan have all been drawn.
    say("Expedition " + figureText(shown, expeditionPlace) + ": " +
        collapsed(cellsText(shown, titlePlace.row, titlePlace.column,
                            titlePlace.column + titleLength - 1)) +
        ".");
    say("Money left " + now.money + ". Position " + now.across + " feet across, " + now.down +
        " feet down.");
    for (const std::string& line : planLines()) {
        say(line);
    }
    told_ = true;
}

std::vector<std::string> ScreenDescriber::planLines() const {
    const Screen& shown = screen();
    std::vector<std::string> lines{"The plan at half scale, " + std::to_string(panelPlanRows) +
                                   " rows of " + std::to_string(panelPlanColumns) +
                                   " signs, each for 2 by 2 squares of the building:"};
    // Row and sign of the x, both counted from 1 as they are spoken.
    std::optional<std::pair<int, int>> mark;
    for (int row = 1; row <= panelPlanRows; ++row) {
        const std::string signs = cellsText(shown, panelPlanTop + row - 1, panelPlanLeft,
                                            panelPlanLeft + panelPlanColumns - 1);
        std::vector<std::string> runs;
        for (int first = 0; first < panelPlanColumns;) {
            int last = first;
            // Equal neighbours become one run: two blanks, two lines and the x give "wall across 3
            // to 4, x 5".
            while (last + 1 < panelPlanColumns && signs[last + 1] == signs[first]) {
                ++last;
            }
            if (signs[first] == planMark) {
                mark = {row, first + 1};
            }
            // Open ground is passed over, and a row with nothing else is simply "open".
            if (signs[first] != openGround) {
                runs.push_back(planSignName(signs[first]) + " " + std::to_string(first + 1) +
                               (last > first ? " to " + std::to_string(last + 1) : ""));
            }
            first = last + 1;
        }
        lines.push_back("Plan row " + std::to_string(row) + ": " +
                        (runs.empty() ? "open" : joined(runs, ", ")) + ".");
    }
    if (!mark) {
        lines.emplace_back("The plan shows no x.");
        return lines;
    }
    // The squares of the building whose treasure the game marks on the x's sign.
    std::vector<int> rows;
    // Tries each distance through planMarkOffsets instead of reversing it, so the answer follows
    // the game's own rounding. Plan row 3 matches distance 6, and 5 or 7 as roundToInt settles the
    // half.
    for (int rowsDown = 1; rowsDown <= planRows; ++rowsDown) {
        if (planMarkOffsets(static_cast<float>(rowsDown), 1).row == mark->first) {
            rows.push_back(rowsDown);
        }
    }
    std::vector<int> columns;
    for (int across = 1; across <= treasureColumnChoices; ++across) {
        // The 1 passed for the row is only a filler, as just the column is read. Offset 0 is the
        // first sign, hence the 1 added before comparing.
        if (planMarkOffsets(1, static_cast<float>(across)).column + 1 == mark->second) {
            // Distances across start at 0 for the building's first column, so distance 1 is column
            // 2.
            columns.push_back(across + 1);
        }
    }
    std::string where = "The x is on plan row " + std::to_string(mark->first) + ", sign " +
                        std::to_string(mark->second) + " from the left";
    // The offsets never fall as the distance grows, so the matches lie side by side and the first
    // and last describe them all.
    if (!rows.empty() && !columns.empty()) {
        where += ": the treasure lies in the building's " +
                 rangeText("row", rows.front(), rows.back()) + ", " +
                 rangeText("column", columns.front(), columns.back());
    }
    lines.push_back(where + ".");
    return lines;
}

// Asks the grid and not the screen, where the + covers the square it stands on.
std::string ScreenDescriber::markerSquareName() const {
    const GridSquare marker = markerSquare(game_->state);
    return siteSignName(game_->siteGrid.surface(marker.row, marker.column));
}

std::string ScreenDescriber::squaresAround(int firstRow, int lastRow, int firstColumn,
                                           int lastColumn) const {
    const GridSquare marker = markerSquare(game_->state);
    // Offsets from the marker, not grid positions; negative ones lie above it or to its left.
    const auto nameAt = [&](int rows, int columns) {
        return siteSignName(game_->siteGrid.surface(marker.row + rows, marker.column + columns));
    };
    // What most of the squares show is said once, as lying elsewhere; open ground wins a tie.
    std::map<std::string, int> counts;
    // Keeps the order in which names first appear, since the map sorts them by spelling; that
    // order settles ties without open ground.
    std::vector<std::string> seen;
    for (int rows = firstRow; rows <= lastRow; ++rows) {
        for (int columns = firstColumn; columns <= lastColumn; ++columns) {
            const std::string name = nameAt(rows, columns);
            if (counts[name]++ == 0) {
                seen.push_back(name);
            }
        }
    }
    const std::string open = siteSignName(openGround);
    // Needs at least one square, so neither range may be empty.
    std::string elsewhere = seen.front();
    for (const std::string& name : seen) {
        // With four squares undug and four open, open ground is chosen; in any other tie the name
        // seen first stays, because only a larger count replaces it.
        if (counts[name] > counts[elsewhere] ||
            (counts[name] == counts[elsewhere] && name == open)) {
            elsewhere = name;
        }
    }
    std::vector<std::string> runs;
    for (int rows = firstRow; rows <= lastRow; ++rows) {
        for (int first = firstColumn; first <= lastColumn;) {
            const std::string name = nameAt(rows, first);
            int last = first;
            // Compares names, not signs, so two different statue signs next to each other make one
            // run.
            while (last + 1 <= lastColumn && nameAt(rows, last + 1) == name) {
                ++last;
            }
            if (name != elsewhere) {
                runs.push_back(name + " " + placeOf(rows, first, last));
            }
            first = last + 1;
        }
    }
    if (runs.empty()) {
        return elsewhere + " throughout";
    }
    // A single wall up and to the left on undug ground reads "wall above 1 left; undug elsewhere".
    return joined(runs, ", ") + "; " + elsewhere + " elsewhere";
}

void ScreenDescriber::tellPrompt() {
    const CursorState cursor = game_->console.cursor();
    // A hidden cursor means that no line is being typed, so there is no prompt to read yet.
    if (!cursor.visible) {
        return;
    }
    const Screen& shown = screen();
    // A prompt counts as new when none has been told in this phase, when Enter ended the last
    // line, or when the cursor stands above the old prompt, as after a cleared screen.
    if (promptRow_ == 0 || lineEnded_ || cursor.row < promptRow_) {
        // A prompt asked anew: the text before the cursor since the last gap in its row.
        const std::string before = cellsText(shown, cursor.row, 1, cursor.column - 1);
        // Two blanks part the prompt from older text in its row, while single blanks may belong to
        // its words: "Old text  Site? " has its gap at 8, so the prompt starts at 10.
        const std::size_t gap = before.rfind("  ");
        const std::size_t start = gap == std::string::npos ? 0 : gap + 2;
        // After a line that is not a number, the console's messages stand at the start of the
        // rows just above a prompt written from the row's start.
        if (lineEnded_ && start == 0) {
            std::vector<std::string> messages;
            // Climbs at most two rows and stops at the first that does not begin with a letter, so
            // that frames and blank rows are not read as messages.
            for (int row = cursor.row - 1; row >= 1 && messages.size() < 2; --row) {
                const std::string message = leadingText(shown, row);
                const char first = message.empty() ? ' ' : message.front();
                if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) {
                    break;
                }
                // The rows are met from the bottom up, so each goes to the front to be spoken in
                // reading order.
                messages.insert(messages.begin(), message);
            }
            for (const std::string& message : messages) {
                say(message);
            }
        }
        promptText_ = collapsed(before.substr(start));
        say(promptText_);
        // Marks where typing starts, so that later calls can tell the player's characters from the
        // prompt.
        promptRow_ = cursor.row;
        promptEnd_ = cursor.column;
        typedTold_.clear();
        lineEnded_ = false;
        // The key that brought the new prompt has been answered by it and must not be told as
        // doing nothing.
        keyUntold_ = false;
        told_ = true;
        return;
    }
    std::string typed;
    // The typed line may run over several rows: the first counts from the prompt's end, the last
    // stops before the cursor, and those between count whole. With the prompt's end at column 30
    // and the cursor at 32 in the same row, it is columns 30 and 31.
    for (int row = promptRow_; row <= cursor.row; ++row) {
        const int first = row == promptRow_ ? promptEnd_ : 1;
        const int last = row == cursor.row ? cursor.column - 1 : screenColumns;
        typed += cellsText(shown, row, first, last);
    }
    if (typed != typedTold_) {
        say(typed.empty() ? "Typed nothing." : "Typed " + typed + ".");
        // Frames that leave the text alone say nothing, as the line is spoken only when it differs
        // from this.
        typedTold_ = typed;
    } else if (keyUntold_) {
        // A key was taken but the line is the same, such as Backspace with nothing typed.
        say(nothingDone);
    }
    keyUntold_ = false;
}

void ScreenDescriber::tellReport() {
    // The reason and the return prompt have separate flags, because the prompt may reach the
    // screen in a later frame than the stop.
    if (!reportTold_) {
        say(game_->stopReason, Urgency::assertive);
        reportTold_ = true;
    }
    if (returnPromptTold_) {
        return;
    }
    // The prompt's row is not known beforehand, so each row's start is searched at every catch-up
    // until it turns up.
    for (int row = 1; row <= screenRows; ++row) {
        if (cellsText(screen(), row, 1, static_cast<int>(returnPrompt.size())) == returnPrompt) {
            say(returnPrompt, Urgency::assertive);
            returnPromptTold_ = true;
            return;
        }
    }
}

void ScreenDescriber::sayHelp() {
    // Anything not yet told comes first, so that the help does not cut in between a key and its
    // result.
    catchUp();
    if (const auto phase = helpPhaseOf(*game_, phase_)) {
        for (const std::string& line : spokenHelp(*phase)) {
            say(line);
        }
    }
}

void ScreenDescriber::sayFigures() {
    catchUp();
    // The prompt has no figures to read, so the question and the text typed so far are repeated in
    // their place.
    if (phase_ == Phase::selectSite) {
        say(promptText_);
        say(typedTold_.empty() ? "Typed nothing." : "Typed " + typedTold_ + ".");
        return;
    }
    const Figures now = figures();
    say("Position " + now.across + " feet across, " + now.down + " feet down.");
    if (now.actionUnits.empty()) {
        say("Nothing dug yet at this site.");
    }
    // Null asks for the totals in full; the action's part still drops out when nothing has been
    // dug.
    sayFiguresOf(now, nullptr);
    say("Expedition " + figureText(screen(), expeditionPlace) + ".");
}

void ScreenDescriber::sayPlan() {
    catchUp();
    // The plan's cells hold no building while the site is being chosen, so reading them would
    // describe the wrong text.
    if (phase_ == Phase::selectSite) {
        say("No site is laid out yet.");
        return;
    }
    for (const std::string& line : planLines()) {
        say(line);
    }
}

void ScreenDescriber::sayAround() {
    catchUp();
    if (phase_ == Phase::selectSite) {
        say("No site is laid out yet.");
        return;
    }
    // Covers the marker's row and the rows next to it, as wide as the trench reaches, so the
    // player hears what a trench here would meet.
    say("At the marker: " + markerSquareName() + ". Around it: " +
        squaresAround(-1, 1, trenchFootprint.firstColumn, trenchFootprint.lastColumn) + ".");
}

} // namespace vorna
