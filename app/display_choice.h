#pragma once

#include "app/back_ends.h"
#include "app/options.h"

#include <span>
#include <string>
#include <vector>

namespace vorna {

// What a run finds of one back end: whether this build has it, and whether it can play here.
struct Candidate {
    const BackEnd* backEnd;
    bool built = false;
    bool usableHere = false;
};

// Every back end the program knows, as it stands here and now.
std::vector<Candidate> lookAround();

// Where a run plays, or why it cannot play at all.
struct DisplayChoice {
    Options::DisplayKind display = Options::DisplayKind::terminal;
    std::string refusal; // empty when the run can play

    bool refused() const { return !refusal.empty(); }
};

// The back end asked for, where it is built and can play here. Without one asked for, the first
// of `candidates` that can play (the terminal the game was started from wins, even with
// standard input or output redirected; without one, the window where there is a display to
// show it in); failing all, the first built one's reason.
DisplayChoice chooseDisplay(Options::DisplayKind requested, std::span<const Candidate> candidates);

} // namespace vorna
