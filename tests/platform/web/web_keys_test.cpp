/*
 * Feeds made-up browser keydowns to decodeBrowserKey and compares the three parts of its answer:
 * the PC key event for the game, whether the page takes the key from the browser, and whether to
 * switch the full screen. A table covers ordinary presses, where key and taken vary on their own.
 * Alt+Enter and presses with the Meta key have a separate test, as they give no key event at all.
 */
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace vorna {
namespace {

constexpr auto extended = KeyEvent::extended;
constexpr auto character = KeyEvent::character;
constexpr auto control = KeyEvent::control;

// The flags stand in the order Shift, Ctrl, Alt.
constexpr HeldModifiers none{};
constexpr HeldModifiers shift{true, false, false};
constexpr HeldModifiers ctrl{false, true, false};
constexpr HeldModifiers alt{false, false, true};
// AltGr arrives as Ctrl and Alt together, so the decoder must not read AltGr+Q as a Ctrl or Alt
// shortcut: the table expects a plain '@'.
constexpr HeldModifiers altGr{false, true, true};

struct KeyCase {
    const char* key;
    const char* code;
    // Empty when the game gets no key event.
    HeldModifiers held;
    // Independent of `pc`: Ctrl+C gives the game an event and is still left to the browser.
    std::optional<KeyEvent> pc;
    bool taken;
};

TEST(WebKeys, EachKeydownGivesItsPcFormAndTheBrowserKeepsItsShortcuts) {
    // The key's name decides in most rows: Numpad7 is '7' or Home by its name alone. With Alt the
    // physical code counts, so "ƒ" at KeyF is still Alt+F. Ctrl with a letter gives its place in
    // the alphabet, 23 for W. Characters become code page 437 bytes, 130 for "é"; "€" has none
    // there.
    const KeyCase cases[] = {
        // The game's keys, taken from the browser: no scrolling, no quick find.
        {"ArrowUp", "ArrowUp", none, extended(ScanCode::up), true},
        {"ArrowDown", "Numpad2", none, extended(ScanCode::down), true},
        {"ArrowLeft", "ArrowLeft", shift, extended(ScanCode::left), true},
        {"ArrowRight", "ArrowRight", none, extended(ScanCode::right), true},
        {"s", "KeyS", none, character('s'), true},
        {"T", "KeyT", shift, character('T'), true},
        {"7", "Numpad7", none, character('7'), true},
        {" ", "Space", none, character(' '), true},
        {"/", "Slash", none, character('/'), true},
        {"é", "Digit2", none, character(130), true},
        {"Enter", "NumpadEnter", none, control(ControlCode::enter), true},
        {"Escape", "Escape", none, control(ControlCode::escape), true},
        {"Backspace", "Backspace", none, control(ControlCode::backspace), true},
        {"Tab", "Tab", none, control(ControlCode::tab), true},
        {"Tab", "Tab", shift, extended(ScanCode::shiftTab), true},
        {"Home", "Numpad7", none, extended(ScanCode::home), true},
        {"Delete", "Delete", none, extended(ScanCode::del), true},
        // F1, the help, and the review keys F2 to F4 are the page's.
        {"F1", "F1", none, extended(ScanCode::f1), true},
        {"F3", "F3", none, extended(ScanCode::f3), true},
        {"F4", "F4", none, extended(ScanCode::f4), true},
        // AltGr types the layout's character.
        {"@", "KeyQ", altGr, character('@'), true},
        // Keys with Ctrl or Alt, and the F keys, reach the game and stay the browser's.
        {"c", "KeyC", ctrl, control(ControlCode::ctrlC), false},
        {"w", "KeyW", ctrl, character(23), false},
        {"Cancel", "Pause", ctrl, control(ControlCode::ctrlC), false},
        {"ArrowLeft", "ArrowLeft", ctrl, extended(ScanCode::ctrlLeft), false},
        {"f", "KeyF", alt, extended(ScanCode::altF), false},
        {"ƒ", "KeyF", alt, extended(ScanCode::altF), false},
        {"1", "Digit1", alt, extended(ScanCode::alt1), false},
        {"F5", "F5", none, extended(ScanCode::f5), false},
        {"F10", "F10", alt, extended(ScanCode::altF10), false},
        {"F12", "F12", none, extended(ScanCode::f12), false},
        // Keys without a PC form are dropped and left to the browser.
        {"ArrowLeft", "ArrowLeft", alt, std::nullopt, false},
        {"=", "Equal", ctrl, std::nullopt, false},
        {"Shift", "ShiftLeft", shift, std::nullopt, false},
        {"Dead", "BracketLeft", none, std::nullopt, false},
        {"Unidentified", "", none, std::nullopt, false},
        {"€", "KeyE", altGr, std::nullopt, false},
    };
    for (const KeyCase& entry : cases) {
        // Names both key and code, since either alone can recur in the table.
        const std::string what = std::string(entry.key) + " at " + entry.code;
        const WebKeyPress press = decodeBrowserKey({entry.key, entry.code, entry.held});
        EXPECT_EQ(press.key, entry.pc) << what;
        EXPECT_EQ(press.taken, entry.taken) << what;
        EXPECT_FALSE(press.toggleFullScreen) << what;
    }
}

TEST(WebKeys, AltEnterSwitchesTheFullScreenAndMetaKeysAreTheBrowsers) {
    const WebKeyPress fullScreen = decodeBrowserKey({"Enter", "Enter", alt});
    EXPECT_TRUE(fullScreen.toggleFullScreen);
    EXPECT_TRUE(fullScreen.taken);
    EXPECT_FALSE(fullScreen.key);

    // The fourth value marks Meta as held. Even Enter and an arrow, which the game otherwise
    // takes, must then give the default, empty press.
    for (const char* key : {"r", "ArrowLeft", "Enter"}) {
        EXPECT_EQ(decodeBrowserKey({key, "KeyR", none, true}), WebKeyPress{}) << key;
    }
}

} // namespace
} // namespace vorna
