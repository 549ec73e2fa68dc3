#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The program's side of the page's recordings (recordings_bridge.js): what the page is told of
// the games and replays, and what it asks for.
extern "C" {

// A game begins: the page no longer offers the last one's link.
void vorna_page_game_begins();
// The recording of the game that has just ended, `length` bytes; `best` where its money is the
// best game now.
void vorna_page_recording(const char* text, int length, int best);
// The length of the recording the page asks to replay (its address's #replay=, a file opened or
// dropped), -1 where it asks for none; vorna_page_take_replay copies at most `capacity` of its
// bytes to `buffer`.
int vorna_page_replay_length();
void vorna_page_take_replay(char* buffer, int capacity);
// Where the replay stands, as its line says it; that it has ended; why it was refused.
void vorna_page_replay_standing(const char* text);
void vorna_page_replay_ended();
void vorna_page_replay_refused(const char* reason);
// The seed that the page's address names (?seed=), as the same two calls give it.
int vorna_page_seed_length();
void vorna_page_take_seed(char* buffer, int capacity);
}

namespace vorna {

// A text the page gives through a length and a copy, or nothing.
template <typename Length, typename Take>
std::optional<std::string> pageText(Length length, Take take) {
    const int size = length();
    if (size < 0) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    take(text.data(), size);
    return text;
}

} // namespace vorna
