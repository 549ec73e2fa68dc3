#pragma once

#include "console/devices.h"

namespace vorna {

// The system's clocks: local time of day, and monotonic time for tone timing.
class SystemClock final : public Clock {
public:
    TimeOfDay timeOfDay() override;
    std::chrono::microseconds now() override;
    void sleepFor(std::chrono::microseconds duration) override;
};

} // namespace vorna
