#pragma once

#include "console/devices.h"

#include <chrono>

namespace vorna::testing {

// Time that passes only in the waits the code under test asks for, or where a test sets it.
class VirtualClock final : public Clock {
public:
    TimeOfDay timeOfDay() override { return {}; }
    std::chrono::microseconds now() override { return now_; }
    void sleepFor(std::chrono::microseconds duration) override { now_ += duration; }
    void set(std::chrono::microseconds at) { now_ = at; }

private:
    std::chrono::microseconds now_{0};
};

} // namespace vorna::testing
