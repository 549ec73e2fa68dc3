#pragma once

#include "console/console_observer.h"

#include <chrono>
#include <vector>

namespace vorna {

struct Game;
enum class Phase;

// What a recording or a describer of the game watches: all the console tells, and each phase
// as it begins, with the game as it stands then. It only watches.
class GameObserver : public ConsoleObserver {
public:
    virtual void phaseBegins(const Game& /*game*/, Phase /*phase*/) {}
};

// Several observers as one, told in the order they were added.
class GameObservers final : public GameObserver {
public:
    void add(GameObserver& observer) { observers_.push_back(&observer); }
    bool empty() const { return observers_.empty(); }

    void keyTaken(const KeyEvent& key) override {
        for (GameObserver* observer : observers_) {
            observer->keyTaken(key);
        }
    }
    void seedTaken(double seed) override {
        for (GameObserver* observer : observers_) {
            observer->seedTaken(seed);
        }
    }
    void framePresented(const Screen& screen, const CursorState& cursor) override {
        for (GameObserver* observer : observers_) {
            observer->framePresented(screen, cursor);
        }
    }
    void toneStarted(int frequencyHz, std::chrono::microseconds duration) override {
        for (GameObserver* observer : observers_) {
            observer->toneStarted(frequencyHz, duration);
        }
    }
    void phaseBegins(const Game& game, Phase phase) override {
        for (GameObserver* observer : observers_) {
            observer->phaseBegins(game, phase);
        }
    }

private:
    std::vector<GameObserver*> observers_;
};

} // namespace vorna
