#include "platform/window/picture_device.h"
#include "tests/support/virtual_clock.h"

#include <gtest/gtest.h>
#include <vector>

namespace vorna {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using std::chrono::milliseconds;

using testing::VirtualClock;

// A view that notes what it was asked to show.
class NotingView final : public PictureView {
public:
    bool present(const Screen&, const CursorState&, BlinkPhase phase) override {
        if (phases.empty() || phases.back() != phase) {
            phases.push_back(phase);
            return true;
        }
        return false;
    }
    void show() override { ++shownWhole; }
    void setInverted(bool inverted) override { invertedChanges.push_back(inverted); }

    std::vector<BlinkPhase> phases;
    int shownWhole = 0;
    std::vector<bool> invertedChanges;
};

// A back end whose waits run on the virtual clock: each wait is noted and lasts as asked, and
// one with no end brings the key the test gives it, as a player's would.
class VirtualDevice final : public PictureDevice {
public:
    explicit VirtualDevice(VirtualClock& clock)
        : PictureDevice(clock, "the test's device was lost"), clock_(clock) {
        showOn(&view);
    }

    NotingView view;
    std::vector<std::optional<milliseconds>> waits;
    std::optional<KeyEvent> keyAtLast;

private:
    void takeWaitingEvents() override {}
    bool waitForEvent(std::optional<milliseconds> wait) override {
        waits.push_back(wait);
        if (!wait) {
            keyTyped(keyAtLast.value());
            return true;
        }
        clock_.sleepFor(*wait);
        return false;
    }

    VirtualClock& clock_;
};

Screen blinkingAt(int row, int column) {
    Screen screen{};
    screen[row][column] = {'+', 0xEE};
    return screen;
}

TEST(PictureDevice, AWaitingDeviceWakesOnlyAtEachPhaseChange) {
    VirtualClock clock;
    VirtualDevice device(clock);
    // The cursor's phase changes every 125 ms, the blinking cell's every 250 ms.
    device.present(blinkingAt(3, 4), {10, 10, true});
    device.idleFor(500ms);
    const std::vector<std::optional<milliseconds>> quarterCycles(4, 125ms);
    EXPECT_EQ(device.waits, quarterCycles);
    const std::vector<BlinkPhase> phases = {
        {true, true}, {true, false}, {false, true}, {false, false}};
    EXPECT_EQ(device.view.phases, phases);

    // With nothing blinking and no cursor, only a key ends a wait with no end.
    device.waits.clear();
    device.present(Screen{}, {});
    device.keyAtLast = KeyEvent::character('s');
    EXPECT_EQ(device.nextKey(milliseconds::max()), KeyEvent::character('s'));
    EXPECT_EQ(device.waits, std::vector<std::optional<milliseconds>>{std::nullopt});
}

TEST(PictureDevice, TheVisualBellEndsAtItsTimeAmidTheBlinking) {
    VirtualClock clock;
    VirtualDevice device(clock);
    device.present(blinkingAt(0, 0), {});
    device.flash();
    device.idleFor(300ms);
    EXPECT_EQ(device.view.invertedChanges, (std::vector<bool>{true, false}));
    // 100 ms of the bell, then 150 ms to the blink, then the rest of the idle.
    const std::vector<std::optional<milliseconds>> waits = {100ms, 150ms, 50ms};
    EXPECT_EQ(device.waits, waits);
}

TEST(PictureDeviceWait, RoundsUpToWholeMillisecondsAndNeverBelowZero) {
    struct WaitCase {
        microseconds now;
        std::optional<microseconds> until;
        std::optional<milliseconds> wait;
    };
    const WaitCase cases[] = {
        {0us, 0us, 0ms},       {0us, 1us, 1ms},      {10us, 1'010us, 1ms},
        {10us, 1'011us, 2ms},  {5'000us, 10us, 0ms}, {0us, std::nullopt, std::nullopt},
        {0us, 56'600us, 57ms},
    };
    for (const auto& [now, until, wait] : cases) {
        EXPECT_EQ(waitBefore(now, until), wait) << now.count();
    }
}

} // namespace
} // namespace vorna
