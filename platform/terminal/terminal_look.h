#pragma once

#include "platform/colour_map.h"
#include "platform/terminal/frame_writer.h"

#include <string_view>

namespace vorna {

// How each code page 437 byte and attribute is sent: glyphs as UTF-8 where the locale has it;
// otherwise ASCII stand-ins, and the line-drawing glyphs where the terminal has them (`acsc`
// pairs each VT100 letter with what the terminal sends for it in its line-drawing set, which
// `hasLineDrawing` tells it can enter).
TerminalLook terminalLook(bool utf8, ColourDepth depth, std::string_view acsc, bool hasLineDrawing);

} // namespace vorna
