#include "platform/terminal/terminal_keyboard.h"

#include <gtest/gtest.h>
#include <vector>

namespace vorna {
namespace {

TEST(EscapeDelay, EscDelayFromTheEnvironmentOrTwentyFiveMilliseconds) {
    struct DelayCase {
        const char* escDelay;
        int delayMs;
    };
    const std::vector<DelayCase> cases = {
        {nullptr, 25}, {"", 25},    {"100", 100},        {"0", 0},     {"10000", 10000},
        {"10001", 25}, {"-5", 25},  {"+5", 25},          {"12ms", 25}, {" 50", 25},
        {"abc", 25},   {"1.5", 25}, {"99999999999", 25},
    };
    for (const DelayCase& entry : cases) {
        EXPECT_EQ(escapeDelayFrom(entry.escDelay), entry.delayMs)
            << (entry.escDelay ? entry.escDelay : "(unset)");
    }
}

} // namespace
} // namespace vorna
