/*
 * Works out when a wait ends and which of two waits ends first, with an empty optional standing
 * for never.
 */
#include "platform/deadline.h"

#include <algorithm>

namespace vorna {

std::optional<std::chrono::microseconds> deadlineAfter(std::chrono::microseconds now,
                                                       std::chrono::milliseconds timeout) {
    using std::chrono::microseconds;
    const auto wait = std::max(timeout, std::chrono::milliseconds{0});
    // Comparing whole milliseconds keeps a huge timeout from overflowing on conversion to
    // microseconds, and raising a negative now to zero keeps this subtraction in range.
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(
        microseconds::max() - std::max(now, microseconds{0}));
    if (wait >= room) {
        return std::nullopt;
    }
    return now + wait;
}

std::optional<std::chrono::microseconds> earliest(std::optional<std::chrono::microseconds> a,
                                                  std::optional<std::chrono::microseconds> b) {
    if (!a || !b) {
        return a ? a : b;
    }
    return std::min(*a, *b);
}

} // namespace vorna
