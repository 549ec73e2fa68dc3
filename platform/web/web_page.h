#pragma once

#include <cstdint>

// What the page does for the web back end (web_page.js, web_storage.js): its canvas, its waits,
// its sound and its storage. The waits suspend the program (ASYNCIFY) until the page resolves them,
// so that a waiting page runs nothing.
extern "C" {

// Waits until vorna_page_wake is called or `timeoutMs` has passed; without a time limit when it
// is negative.
void vorna_page_wait(double timeoutMs);
// Ends the wait in progress, if there is one.
void vorna_page_wake();

// Copies a rectangle of the 720x400 picture, RGBA bytes row after row, onto the canvas.
void vorna_page_draw(const std::uint8_t* rgba, int x, int y, int width, int height);
// Switches the page between the full screen and the window.
void vorna_page_toggle_full_screen();
// Tells the page whether a line is being typed (its touch keys then offer the digits), and
// whether the game has ended (a key then starts a new one).
void vorna_page_line_input(int typing);
void vorna_page_game_over(int over);

// The local time of day: hours, minutes, seconds and hundredths.
void vorna_page_time_of_day(int* fields);
// What the page's settings (its address, its controls) ask for now.
int vorna_page_muted();
int vorna_page_visual_bell();
int vorna_page_screen_reader();
// Puts a line (UTF-8) for a listening player in the page's live regions: the assertive one when
// `assertive` is not 0, otherwise the polite log.
void vorna_page_say(const char* text, int assertive);

// The audio context's sample rate, 0 until a key or a touch has made it.
int vorna_audio_sample_rate();
// Queues samples (-32768 to 32767) after those queued, waking the context; returns how long in
// milliseconds until everything queued has played.
double vorna_audio_queue(const std::int16_t* samples, int count);
// Stops what sounds and drops what is queued.
void vorna_audio_silence();
// Milliseconds until everything queued has played; 0 once it has.
double vorna_audio_queued_ms();
// Suspends the context, which then costs nothing until the next tone.
void vorna_audio_suspend();

// Takes the page's lock called `name`, shared by its tabs, waiting at most `waitMs` for another
// tab to give it up; returns a handle for vorna_storage_unlock, -1 where the browser has no
// locks (an address that is not secure), or storageLockTimedOut.
int vorna_storage_lock(const char* name, double waitMs);
void vorna_storage_unlock(int handle);
// Writes the stored file `name` to `path` in the program's files; false where nothing is
// stored under the name or the storage cannot be read.
int vorna_storage_load(const char* name, const char* path);
// Stores `length` bytes as the file `name`, replacing what was stored whole or not at all;
// returns 0, or the errno value of the refusal: ENOSPC when the storage is full, EACCES when
// the browser refuses storage (a private window, storage turned off).
int vorna_storage_save(const char* name, const char* bytes, int length);
}

inline constexpr int storageLockTimedOut = -2;

namespace vorna {

// The page's own game folder, filled with the shipped files (the link options' --embed-file).
inline constexpr const char* pageGameFolder = "/vorna";
// The folder a replay's game plays in: its files live in the program's memory alone, never in
// the browser's storage, as the best game a replay writes is never the player's.
inline constexpr const char* pageReplayFolder = "/replay";

} // namespace vorna
