#pragma once

namespace vorna {

// The game's fixed figures: money, the sizes of the site and its parts, the tools' reach. The
// players' guide states them too, and a test holds the guide to these values.

inline constexpr float startingWealth = 25000;
inline constexpr float unitsPerSquare = 18;
inline constexpr float dollarsPerUnit = 2;

// A find is worth the base plus a whole number below the span; the last site's adds the bonus.
inline constexpr float appraisalBase = 5000;
inline constexpr float appraisalSpan = 5000;
inline constexpr float lastSiteBonus = 200000;
inline constexpr float lastExpedition = 10;

// The dig area of the site grid: the only squares the tools uncover.
inline constexpr int digAreaTop = 7;
inline constexpr int digAreaLeft = 28;
inline constexpr int digAreaRows = 33;
inline constexpr int digAreaColumns = 84;

// The buried plan, placed at random with its top edge one of `planTopChoices` rows from the
// dig area's top and its left edge one of `planLeftChoices` columns from its left; the
// treasure lies on one of its rows, 1 to `treasureColumnChoices` columns right of its left edge.
inline constexpr int planRows = 10;
inline constexpr int planColumns = 40;
inline constexpr int planTopChoices = 22;
inline constexpr int planLeftChoices = 44;
inline constexpr int treasureColumnChoices = 24;
// The panel plan draws the buried plan at half scale: one sign for 2 by 2 squares.
inline constexpr int panelScale = 2;

// The feet that one square measures on the position readout.
inline constexpr int feetAcross = 3;
inline constexpr int feetDown = 6;

// The squares a tool visits, relative to the marker square, in visiting order: rows top to
// bottom, each row left to right.
struct Footprint {
    int firstRow;
    int lastRow;
    int firstColumn;
    int lastColumn;
};

inline constexpr Footprint blockFootprint{-1, 1, -3, 3};
inline constexpr Footprint trenchFootprint{0, 0, -13, 13};

} // namespace vorna
