#pragma once

#include "console/transcript.h"
#include "game/flow/game.h"
#include "game/flow/game_observer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

// The describer's words for a sign: as the site shows it, and on the panel plan, where the
// single lines are the building's walls.
std::string siteSignName(char sign);
std::string planSignName(char sign);

// The waits in which the game answers no function key, so that F1 and the review keys are
// free for the player: the command loop, the find, bankruptcy and the site prompt.
enum class HelpPhase { commandLoop, find, bankruptcy, sitePrompt };
std::optional<HelpPhase> helpPhaseOf(const Game& game, Phase phase);

// Tells in sentences what the game shows: each new screen in reading order once; after each key
// in play only what changed (the position, the action's and the site's work and cost, the money,
// what a tool uncovered around the marker); the plan and its x once a site; keys that do nothing
// as refused. It reads the game and the console's screen and changes neither.
class ScreenDescriber final : public GameObserver {
public:
    explicit ScreenDescriber(Transcript& transcript) : transcript_(transcript) {}

    void phaseBegins(const Game& game, Phase phase) override;
    void keyTaken(const KeyEvent& key) override;
    void framePresented(const Screen& screen, const CursorState& cursor) override;
    // The game asks for its next key (the keyboard is asked): tells what is still untold, so
    // that a key that changed nothing on the screen is told before the player's next one.
    void keyWanted();

    // What the review keys say: the phase's help, the figures, the plan, the squares around
    // the marker. Each first tells what is still untold.
    void sayHelp();
    void sayFigures();
    void sayPlan();
    void sayAround();

private:
    // The figures shown, as the screen shows them.
    struct Figures {
        std::string across;
        std::string down;
        std::string actionUnits;
        std::string siteUnits;
        std::string actionCost;
        std::string siteCost;
        std::string money;
    };
    // A key the game took, with what stood before it.
    struct PendingKey {
        KeyEvent key;
        Phase phase;
        Figures before;
    };

    void say(std::string_view line, Urgency urgency = Urgency::polite);
    const Screen& screen() const;
    Figures figures() const;
    // Tells what the last key did, then what the phase shows that is still untold.
    void catchUp();
    void tellKey(const PendingKey& key);
    void tellCommand(const PendingKey& key);
    void tellScreen();
    void tellBriefing();
    void tellSite();
    void tellPrompt();
    void tellReport();
    void tellRows(int first, int last, Urgency urgency);
    // The squares of rows `firstRow` to `lastRow` and columns `firstColumn` to `lastColumn`
    // around the marker, as a list of runs and what lies elsewhere.
    std::string squaresAround(int firstRow, int lastRow, int firstColumn, int lastColumn) const;
    std::string markerSquareName() const;
    std::vector<std::string> planLines() const;
    void sayFiguresOf(const Figures& now, const Figures* before);

    Transcript& transcript_;
    const Game* game_ = nullptr;
    Phase phase_ = Phase::startProgram;
    std::optional<PendingKey> pending_;
    // What of the phase's screen has been told.
    bool told_ = false;
    bool reportTold_ = false;
    bool returnPromptTold_ = false;
    // The line being typed at the site prompt: the prompt's row, the column after it, what
    // has been told of the typing, and whether Enter ended the line.
    int promptRow_ = 0;
    int promptEnd_ = 0;
    std::string promptText_;
    std::string typedTold_;
    bool lineEnded_ = false;
    // A key was taken at the prompt since its line was last told.
    bool keyUntold_ = false;
};

} // namespace vorna
