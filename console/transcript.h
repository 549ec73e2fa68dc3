#pragma once

#include <string_view>

namespace vorna {

// How soon a line wants to be heard: the find, bankruptcy and the fatal report interrupt.
enum class Urgency { polite, assertive };

// Where the sentences for a player who listens go (a screen reader's terminal, the page's live
// region), one line at a time: code page 437 text without a line end.
class Transcript {
public:
    virtual ~Transcript() = default;
    virtual void say(std::string_view line, Urgency urgency) = 0;
};

} // namespace vorna
