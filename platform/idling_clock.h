#pragma once

#include "console/devices.h"

#include <chrono>

namespace vorna {

// A display that keeps itself up to date while time passes (its phases, its events), with the
// keys that come meanwhile waiting in its queue: the window, the web page.
class Idler {
public:
    virtual ~Idler() = default;
    virtual void idleFor(std::chrono::microseconds duration) = 0;
};

// The run's clock while it plays on such a display: the time of `time`, and sleeps that the
// display spends keeping itself up to date.
class IdlingClock final : public Clock {
public:
    IdlingClock(Idler& display, Clock& time) : display_(display), time_(time) {}

    TimeOfDay timeOfDay() override { return time_.timeOfDay(); }
    std::chrono::microseconds now() override { return time_.now(); }
    void sleepFor(std::chrono::microseconds duration) override { display_.idleFor(duration); }

private:
    Idler& display_;
    Clock& time_;
};

} // namespace vorna
