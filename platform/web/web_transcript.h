#pragma once

#include "console/transcript.h"

namespace vorna {

// The sentences for a listening player in the page's live regions, as UTF-8: the polite ones in
// its log, the assertive ones (the find, bankruptcy, the fatal report) where they interrupt.
// Nothing goes there while the page's "Screen reader" setting is off.
class PageTranscript final : public Transcript {
public:
    void say(std::string_view line, Urgency urgency) override;
};

// Whether the page's "Screen reader" setting is on now.
bool pageListens();

} // namespace vorna
