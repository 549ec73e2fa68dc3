#pragma once

#include "console/console_observer.h"
#include "console/update_lock.h"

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
    // The closing tally has its turn on the best-game file and reads it next: what the file
    // holds now is what the tally finds, whatever another game stored since the phase began.
    // `turn` says whether the tally holds the file's update lock (where none could be taken it
    // reads the file without).
    virtual void bestGameTurnTaken(const Game& /*game*/, OwnLock /*turn*/) {}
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
    void bestGameTurnTaken(const Game& game, OwnLock turn) override {
        for (GameObserver* observer : observers_) {
            observer->bestGameTurnTaken(game, turn);
        }
    }

private:
    std::vector<GameObserver*> observers_;
};

} // namespace vorna
