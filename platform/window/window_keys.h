#pragma once

#include "console/devices.h"

#include <SDL.h>
#include <vector>

namespace vorna {

// What one SDL event means to the window's keyboard: the PC keys it gives, or the switch
// between the window and the full screen (F11, Alt+Enter).
struct WindowInput {
    std::vector<KeyEvent> keys;
    bool toggleFullScreen = false;
};

// Turns SDL's key and text events into the PC's key forms. Keys that type a character come
// from SDL's text events, which know the layout, Shift and Caps Lock; the other keys from its
// key events through one table (arrows, editing keys, the F keys, Enter, Esc, Backspace, Tab,
// the keypad without Num Lock), and Ctrl and the left Alt with letters and digits. A key event
// that the table takes, or that comes with Ctrl or the left Alt, swallows the text that SDL
// sends after it. The right Alt is left to the layout, which types characters with it.
class WindowKeys {
public:
    WindowInput feed(const SDL_Event& event);

private:
    WindowInput keyDown(const SDL_KeyboardEvent& key);

    bool swallowText_ = false;
};

} // namespace vorna
