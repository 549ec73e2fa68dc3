/*
 * Decides where a run plays in two steps: lookAround takes stock of the back ends, then
 * chooseDisplay picks from that list alone. Because the choice probes nothing itself, it can be
 * worked out for any list of candidates.
 */
#include "app/display_choice.h"

#include <algorithm>

namespace vorna {

namespace {

// An empty refusal means the run can play. The build is checked first, since a back end that is
// not built is also marked unusable and would otherwise give the wrong reason.
DisplayChoice verdictOn(const Candidate& candidate) {
    const BackEnd& end = *candidate.backEnd;
    if (!candidate.built) {
        return {end.display, "the " + std::string(end.name) + " is not available in this build"};
    }
    return {end.display, candidate.usableHere ? "" : std::string(end.unusableHere)};
}

} // namespace

std::vector<Candidate> lookAround() {
    std::vector<Candidate> candidates;
    for (const BackEnd& end : backEnds()) {
        // The second built() guards the call: an unbuilt back end has null `devices`, and && stops
        // before reading it.
        candidates.push_back({&end, end.built(), end.built() && end.devices->usableHere()});
    }
    return candidates;
}

DisplayChoice chooseDisplay(Options::DisplayKind requested, std::span<const Candidate> candidates) {
    if (requested != Options::DisplayKind::automatic) {
        // A display asked for by name gets its own verdict, with no falling back to another.
        const auto asked = std::find_if(candidates.begin(), candidates.end(),
                                        [requested](const Candidate& candidate) {
                                            return candidate.backEnd->display == requested;
                                        });
        return asked != candidates.end() ? verdictOn(*asked)
                                         : DisplayChoice{requested, "no such display"};
    }
    for (const Candidate& candidate : candidates) {
        if (candidate.built && candidate.usableHere) {
            return verdictOn(candidate);
        }
    }
    // Nothing can play, so the first built one explains why: with only the window built, the
    // refusal is "no display to show the window on".
    const auto built = std::find_if(candidates.begin(), candidates.end(),
                                    [](const Candidate& candidate) { return candidate.built; });
    return built != candidates.end() ? verdictOn(*built)
                                     : DisplayChoice{requested, "no display in this build"};
}

} // namespace vorna
