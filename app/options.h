#pragma once

namespace vorna {

// What a run plays on, as the player chose it. Every run plays in the terminal for now.
struct Options {
    enum class DisplayKind { terminal };
    DisplayKind display = DisplayKind::terminal;
};

} // namespace vorna
