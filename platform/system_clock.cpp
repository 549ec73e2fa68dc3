/*
 * Reads the wall clock for the time of day and the steady clock for intervals, so setting the
 * system time does not disturb measured durations.
 */
#include "platform/system_clock.h"

#include <ctime>
#include <thread>

namespace vorna {

TimeOfDay SystemClock::timeOfDay() {
    timespec realTime{};
    clock_gettime(CLOCK_REALTIME, &realTime);
    std::tm local{};
    localtime_r(&realTime.tv_sec, &local);
    // Nanoseconds become whole hundredths, rounded down: 987654321 gives 98.
    return {local.tm_hour, local.tm_min, local.tm_sec,
            static_cast<int>(realTime.tv_nsec / 10'000'000)};
}

std::chrono::microseconds SystemClock::now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void SystemClock::sleepFor(std::chrono::microseconds duration) {
    if (duration > std::chrono::microseconds::zero()) {
        std::this_thread::sleep_for(duration);
    }
}

} // namespace vorna
