#pragma once

#include "game/site/screen_describer.h"

#include <string>
#include <vector>

namespace vorna {

// The help of a wait (F1): its keys, what they cost and the legend of the signs.

// As a box over the picture: its title, then lines of code page 437 text, none wider than
// `helpBoxWidth`.
inline constexpr int helpBoxWidth = 72;
struct HelpBox {
    std::string title;
    std::vector<std::string> lines;
};
HelpBox helpBox(HelpPhase phase);

// As sentences, with the words the describer uses for the squares and the review keys.
std::vector<std::string> spokenHelp(HelpPhase phase);

} // namespace vorna
