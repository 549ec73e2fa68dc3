#pragma once

#include <cmath>

namespace vorna {

// Wherever a number indexes, positions or selects, it is rounded to nearest, ties to even.
inline int roundToInt(double value) {
    return static_cast<int>(std::nearbyint(value));
}

} // namespace vorna
