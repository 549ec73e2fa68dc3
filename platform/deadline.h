#pragma once

#include <chrono>
#include <optional>

namespace vorna {

// The times of the devices' waits on a monotonic clock, shared by the window and the web.

// The time `timeout` after `now`; std::nullopt (never) for a time-out too long to count.
std::optional<std::chrono::microseconds> deadlineAfter(std::chrono::microseconds now,
                                                       std::chrono::milliseconds timeout);

// The earlier of two times, either of which may be never.
std::optional<std::chrono::microseconds> earliest(std::optional<std::chrono::microseconds> a,
                                                  std::optional<std::chrono::microseconds> b);

} // namespace vorna
