#pragma once

#include <string_view>

namespace vorna {

// The PC's colour numbers, as setColors takes them; a foreground plus `blinking` blinks.
enum PcColour : int {
    black,
    blue,
    green,
    cyan,
    red,
    magenta,
    brown,
    lightGrey,
    darkGrey,
    lightBlue,
    lightGreen,
    lightCyan,
    lightRed,
    lightMagenta,
    yellow,
    white,
};
inline constexpr int blinking = 16;

// The site window shows 13 rows of 56 squares of the surface; the find, the bankruptcy line,
// site selection and the closing box are drawn over the same cells.
inline constexpr int siteWindowTop = 4;
inline constexpr int siteWindowLeft = 13;
inline constexpr int siteWindowRows = 13;
inline constexpr int siteWindowColumns = 56;
inline constexpr int siteWindowBottom = siteWindowTop + siteWindowRows - 1;

// The marker square lies this many grid rows and columns past the window's origin, under the
// "+" in the middle of the window.
inline constexpr int markerRowOffset = 6;
inline constexpr int markerColumnOffset = 27;
inline constexpr int markerScreenRow = siteWindowTop + markerRowOffset;
inline constexpr int markerScreenColumn = siteWindowLeft + markerColumnOffset;

// The plan in the panel below the window: the site file's rows 18 to 22, 20 characters each,
// at half the site's scale. The x of the treasure stands `markRowOffset` rows and
// `markColumnOffset` columns from the plan's corner (GameState), the first row being offset 1.
inline constexpr int panelPlanTop = 18;
inline constexpr int panelPlanLeft = 3;
inline constexpr int panelPlanRows = 5;
inline constexpr int panelPlanColumns = 20;
inline constexpr int panelPlanBottom = panelPlanTop + panelPlanRows - 1;
constexpr int planMarkRow(int markRowOffset) {
    return panelPlanTop - 1 + markRowOffset;
}
constexpr int planMarkColumn(int markColumnOffset) {
    return panelPlanLeft + markColumnOffset;
}

// The position readout: feet across on the first row, feet down on the second, each a number
// and a feet mark.
inline constexpr int readoutAcrossRow = 19;
inline constexpr int readoutDownRow = 20;
inline constexpr int readoutColumn = 29;

// The picture of every money figure, and the place of the money left.
inline constexpr std::string_view moneyMask = "$$######,";
inline constexpr int moneyRow = 22;
inline constexpr int moneyColumn = 71;

// Where a figure of the expedition screen stands and the picture it is written through (none
// for the free form).
struct FigurePlace {
    int row;
    int column;
    std::string_view mask;
};

// The site's title and the expedition's number.
inline constexpr FigurePlace titlePlace{2, 40, {}};
inline constexpr int titleLength = 39;
inline constexpr FigurePlace expeditionPlace{18, 66, {}};

// The status panel: the work and the cost of the last action and of the site, and the money.
inline constexpr FigurePlace actionUnitsPlace{20, 54, "####"};
inline constexpr FigurePlace siteUnitsPlace{21, 53, "#####"};
inline constexpr FigurePlace actionCostPlace{20, 72, "$$#####,"};
inline constexpr FigurePlace siteCostPlace{21, 71, moneyMask};
inline constexpr FigurePlace moneyPlace{moneyRow, moneyColumn, moneyMask};

// The plan mark on the panel plan.
inline constexpr char planMark = 'x';

// Surface characters with a meaning of their own; any other is uncovered content of the plan.
inline constexpr char unexcavatedGround = static_cast<char>(176);
inline constexpr char outsideGround = static_cast<char>(177);
inline constexpr char datumMark = static_cast<char>(127);
inline constexpr char fullBlock = static_cast<char>(219);
inline constexpr char openGround = ' ';
inline constexpr char probeMark = 'o';

} // namespace vorna
