/*
 * Composes the help for each wait of the game in two forms: short capital lines for a box on the
 * screen and full sentences for speech. Both fill their sizes and prices in from the game's own
 * constants through the same small helpers, so a changed rule shows in both. The wording around
 * the figures, such as which keys act, is plain text and has to be kept in step by hand in both
 * switches.
 */
#include "game/site/help_text.h"

#include "console/number_format.h"
#include "game/flow/game_rules.h"
#include "game/site/screen_layout.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace vorna {

namespace {

// Money as the game shows it, without the picture's leading blanks: "$25,000".
std::string dollars(float value) {
    // The picture pads a small amount with blanks on the left, which would leave gaps inside a
    // sentence. At least one character must not be blank, since `substr` throws on the npos that
    // would otherwise come back.
    const std::string shown = formatPicture(moneyMask, value);
    return shown.substr(shown.find_first_not_of(' '));
}

// Going through `long` drops the fraction, so 12.0f reads "12" and not the "12.000000" that
// std::to_string makes of a float.
std::string number(float value) {
    return std::to_string(static_cast<long>(value));
}

// Both ends of a footprint count, hence the 1: offsets -2 to 2 from the marker are 5 rows.
int rowsOf(const Footprint& footprint) {
    return footprint.lastRow - footprint.firstRow + 1;
}

int columnsOf(const Footprint& footprint) {
    return footprint.lastColumn - footprint.firstColumn + 1;
}

// The one price that the costs per square and the upper limits in both helps are worked out from.
const float squarePrice = unitsPerSquare * dollarsPerUnit;

// The upper limit charges the whole rectangle at the full price: 3 rows of 5 squares would be 15
// times squarePrice.
float mostFor(const Footprint& footprint) {
    return static_cast<float>(rowsOf(footprint) * columnsOf(footprint)) * squarePrice;
}

// In lower case for the spoken sentences; the box passes it through `upper`.
std::string blockSize() {
    return std::to_string(rowsOf(blockFootprint)) + " rows of " +
           std::to_string(columnsOf(blockFootprint)) + " squares";
}

// Only the width is computed. "One row" is fixed wording, so a trench footprint of more rows needs
// a new sentence here.
std::string trenchSize() {
    return "one row of " + std::to_string(columnsOf(trenchFootprint)) + " squares";
}

std::string squareCost() {
    return "each square dug costs " + dollars(squarePrice) + ": " + number(unitsPerSquare) +
           " work units at " + dollars(dollarsPerUnit);
}

// The span counts the values from the base upward, so the highest one quoted is one less than
// their sum: a base of 100 with a span of 50 would read 100 to 149.
std::string appraisal() {
    return "a find is appraised at " + dollars(appraisalBase) + " to " +
           dollars(appraisalBase + appraisalSpan - 1);
}

// `text` with each "%" in turn replaced by the next of `figures`. One text whole, rather than
// pieces, so that the program holds its sentences as they read.
std::string withFigures(std::string_view text, std::initializer_list<std::string> figures) {
    std::string filled;
    auto figure = figures.begin();
    for (const char c : text) {
        // A "%" left over once the figures run out stays in the text, and surplus figures are
        // ignored. Inserted figures are not searched again, so a "%" within one would stay.
        if (c == '%' && figure != figures.end()) {
            filled += *figure++;
        } else {
            filled += c;
        }
    }
    return filled;
}

// The figures must stand in the order of their "%" signs: first the site's number, then the money.
// It starts in lower case because the spoken help puts it after a semicolon.
std::string bonus() {
    return withFigures("the find at site % earns % more",
                       {number(lastExpedition), dollars(lastSiteBonus)});
}

// Works on its own copy and changes only a to z, so digits, dollar signs and code page 437 bytes
// come through unchanged, whatever the locale.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// The signs of the box's legend, in code page 437.
constexpr char undug[] = "\xB0";
// 0xB1 is 177, the code ScreenDescriber's table names "outside"; the legend and that table have to
// agree on each sign.
constexpr char outside[] = "\xB1";
constexpr char datum[] = "\x7F";
// A hex escape runs on for as long as hex digits follow, so the blanks that part the signs also
// end each escape.
constexpr char thickWalls[] = "\xDB \xDF \xDC \xDD \xDE";
constexpr char innerWalls[] = "\xCD \xBA \xC9 \xBB \xC8 \xBC \xCC \xCB \xCA \xCE";
constexpr char lowWalls[] = "\xC4 \xB3 \xDA \xBF \xC0 \xD9";
constexpr char column[] = "\xFE";
constexpr char stone[] = "\xB2";
// Below 32, where ASCII has control codes; it counts as a sign only because the box is written to
// the cells as raw character codes.
constexpr char standingStone[] = "\x0F";
constexpr char steps[] = "\xF0";
constexpr char statues[] = "\xEA \xE9";
constexpr char fountain[] = "\xF7";
constexpr char pier[] = "\xFA";
constexpr char jar[] = "\xEF";
constexpr char furnishings[] = "\xE8 \x04";
// The same byte that opens the thick walls, held alone for the sentence about the + standing on a
// full block.
constexpr char fullBlockSign[] = "\xDB";

} // namespace

// Each figure lengthens its line, and nothing here wraps or cuts one. After a change of prices or
// footprints the lines have to be measured against helpBoxWidth again.
HelpBox helpBox(HelpPhase phase) {
    switch (phase) {
    case HelpPhase::commandLoop:
        // The keys come first and the legend after the empty line. A line indented by three blanks
        // goes on with the key above it.
        return {"HELP: DIGGING",
                {"ARROWS MOVE THE WINDOW ONE SQUARE, FOR NOTHING; A LOW TONE: THE EDGE.",
                 "S  BLOCK, " + upper(blockSize()) + " AROUND THE +: AT MOST " +
                     dollars(mostFor(blockFootprint)) + ".",
                 "T  TRENCH, " + upper(trenchSize()) + " THROUGH THE +: AT MOST " +
                     dollars(mostFor(trenchFootprint)) + ".",
                 "P  PROBE, THE SQUARE UNDER THE +: " + dollars(squarePrice) +
                     "; ON THE TREASURE'S SQUARE",
                 "   IT FINDS THE TREASURE. ESC ENDS THE GAME.", upper(squareCost()) + ".", "",
                 std::string(undug) + " UNDUG  " + outside + " OUTSIDE  " + datum +
                     " DATUM  o PROBE MARK  PLAIN BROWN: OPEN GROUND",
                 std::string(thickWalls) + " THICK WALLS   " + innerWalls + " INNER WALLS",
                 std::string(lowWalls) + " LOW WALLS   " + column + " COLUMN   " + stone +
                     " STONE   " + standingStone + " STANDING STONE",
                 std::string(steps) + " STEPS  " + statues + " STATUES  " + fountain +
                     " FOUNTAIN  " + pier + " PIER  " + jar + " JAR  " + furnishings +
                     " FURNISHINGS",
                 "THE + SHOWS BROWN ON GREY WHERE IT STANDS ON " + std::string(fullBlockSign) + ".",
                 "THE PLAN, BOTTOM LEFT, IS THE BUILDING AT HALF SCALE, A SIGN FOR " +
                     std::to_string(panelScale) + " BY " + std::to_string(panelScale),
                 "SQUARES; ITS LINES ARE WALLS AND ITS x MARKS THE TREASURE."}};
    case HelpPhase::find:
        return {"HELP: A FIND",
                {"ENTER BANKS THE FIND AND GOES ON TO THE NEXT SITE, OR AFTER",
                 "THE LAST SITE TO THE FINAL TALLY. NO OTHER KEY ACTS.", upper(appraisal()) + ";",
                 upper(bonus()) + ".", "THE MONEY SHOWN GROWS ONCE YOU PRESS ENTER."}};
    case HelpPhase::bankruptcy:
        return {
            "HELP: BANKRUPT",
            {"S STARTS A NEW GAME: " + dollars(startingWealth) + " AT SITE 1, WITH THE BRIEFING.",
             "Q ENDS THE GAME AND SHOWS THE CLOSING SCREEN. NO OTHER KEY ACTS.",
             "YOUR BEST GAME STAYS AS IT WAS UNLESS THIS ONE WAS BETTER."}};
    case HelpPhase::sitePrompt:
        return {"HELP: THE STARTING SITE",
                {"TYPE THE NUMBER OF THE SITE TO START AT, 1 TO " + number(lastExpedition) +
                     ", AND PRESS ENTER.",
                 "BACKSPACE ERASES A CHARACTER, ESC THE LINE; CTRL+C ENDS THE GAME.",
                 "THE GAME GOES ON TO SITE " + number(lastExpedition) +
                     ": A LATER START IS A SHORTER GAME.",
                 upper(appraisal()) + ";", upper(bonus()) + "."}};
    }
    // Each case returns, so only a phase without a case arrives here and gets a box with no title
    // and no lines.
    return {};
}

// Names the F2 to F4 keys, which the box leaves out because ReviewKeys answers them only for a
// listening player. It says "marker" where the box prints the + sign.
std::vector<std::string> spokenHelp(HelpPhase phase) {
    switch (phase) {
    case HelpPhase::commandLoop:
        return {
            "Help for digging.",
            "Arrows move the window one square, for nothing; a move refused is the edge of the "
            "dig area.",
            "S, the block: " + blockSize() + " around the marker, at most " +
                dollars(mostFor(blockFootprint)) + ".",
            "T, the trench: " + trenchSize() + " through the marker, at most " +
                dollars(mostFor(trenchFootprint)) + ".",
            "P, the probe: the square under the marker, " + dollars(squarePrice) +
                "; on the treasure's square it finds the treasure.",
            "Esc ends the game.",
            "Each square dug costs " + dollars(squarePrice) + ": " + number(unitsPerSquare) +
                " work units at " + dollars(dollarsPerUnit) + ".",
            "F2 says the figures, F3 the plan, F4 the squares around the marker, F1 this help.",
            "A tool says what it uncovered square by square, left or right of the marker and "
            "above or below it, then what lies elsewhere.",
            "The squares are said by name: undug; outside, beyond the dig area; open ground; "
            "probe mark; datum mark; wall, a thick one, and upper, lower, left and right half "
            "wall; inner wall across or down, and the inner corners and junctions of the double "
            "walls; low wall, corner and junction for the single lines; post, stone, standing "
            "stone, steps, statue, fountain, pier, jar, furnishing.",
            "On the plan the lines are walls, across or down, with their corners and "
            "junctions; its x marks the treasure within a square or two."};
    case HelpPhase::find:
        // Spells the appraisal out instead of calling `appraisal`, since the sentence opens
        // differently; a change to how the top of the range is worked out belongs in both.
        return {"Help for the find.",
                "Enter banks the find and goes on to the next site, or after the last site to "
                "the final tally; no other key acts.",
                "Each find is appraised at " + dollars(appraisalBase) + " to " +
                    dollars(appraisalBase + appraisalSpan - 1) + "; " + bonus() + ".",
                "F2 says the figures, F3 the plan, F4 the squares around the marker."};
    case HelpPhase::bankruptcy:
        return {"Help for bankruptcy.",
                "S starts a new game with " + dollars(startingWealth) +
                    " at site 1, with the briefing.",
                "Q ends the game and shows the closing screen; no other key acts.",
                "Your best game stays as it was unless this one was better."};
    case HelpPhase::sitePrompt:
        // F3 and F4 are not offered here, as at this prompt they could only answer that no site is
        // laid out.
        return {"Help for the starting site.",
                "Type the number of the site to start at, 1 to " + number(lastExpedition) +
                    ", and press Enter.",
                "Backspace erases a character, Esc the line; Ctrl+C ends the game.",
                "The game goes on to site " + number(lastExpedition) +
                    ": a later start is a shorter game.",
                "F2 says the prompt again."};
    }
    // With no lines, sayHelp says nothing.
    return {};
}

} // namespace vorna
