#pragma once

#include <cstdint>

// What the page does for the web back end (web_page.js): its canvas, its waits, its sound and
// its storage. The waits suspend the program (ASYNCIFY) until the page resolves them, so that a
// waiting page runs nothing.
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
}
