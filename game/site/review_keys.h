#pragma once

#include "console/devices.h"
#include "game/flow/game_observer.h"
#include "game/site/screen_describer.h"

#include <chrono>
#include <functional>
#include <optional>

namespace vorna {

// F1 and the review keys, taken from the keyboard before the console sees them, in the waits
// where the game answers no function key (helpPhaseOf). F1 gives the wait's help: for a
// listening player the describer's sentences, otherwise a box over the picture that the next
// key takes away, that key doing nothing else; the console's cells are never touched. For a
// listening player F2 says the figures again, F3 the plan, F4 the squares around the marker.
// Since the game never gets these keys, a recording of the keys it took never holds them.
class ReviewKeys final : public Display, public Keyboard, public GameObserver {
public:
    // `describer` null: nobody listens. `listening` tells whether the player listens now (the
    // page's setting); without it, whenever there is a describer.
    ReviewKeys(Display& display, Keyboard& keyboard, ScreenDescriber* describer = nullptr,
               std::function<bool()> listening = {});

    void present(const Screen& screen, const CursorState& cursor) override;
    std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) override;
    void dropTypedAhead() override;
    void phaseBegins(const Game& game, Phase phase) override;

    bool boxShown() const { return boxShown_; }

private:
    // Acts on a review key and returns true; false for every key that goes to the game.
    bool takes(const KeyEvent& key);
    bool listening() const;
    void showBox(HelpPhase phase);

    Display& display_;
    Keyboard& keyboard_;
    ScreenDescriber* describer_;
    std::function<bool()> listening_;
    const Game* game_ = nullptr;
    Phase phase_ = Phase::startProgram;
    Screen shown_{};
    CursorState cursor_{};
    bool boxShown_ = false;
};

// The help box of a wait drawn over a copy of the screen: white on blue, in the middle.
Screen withHelpBox(const Screen& screen, HelpPhase phase);

} // namespace vorna
