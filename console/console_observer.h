#pragma once

#include "console/devices.h"

#include <chrono>

namespace vorna {

// Told what passes between the console and the game: each key the game takes (after the
// type-ahead rules, so never a key the game did not get), the seed the game takes, each frame
// the devices are given, and each tone started. A recording or a describer of the screen hangs
// from here; it only watches and never changes what the console does.
class ConsoleObserver {
public:
    virtual ~ConsoleObserver() = default;
    virtual void keyTaken(const KeyEvent& /*key*/) {}
    virtual void seedTaken(double /*seed*/) {}
    virtual void framePresented(const Screen& /*screen*/, const CursorState& /*cursor*/) {}
    virtual void toneStarted(int /*frequencyHz*/, std::chrono::microseconds /*duration*/) {}
};

} // namespace vorna
