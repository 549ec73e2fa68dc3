// A test card drawn through the real terminal device: every code page 437 glyph, the colour
// pairs of the game and a blinking cell, then the PC forms of the keys it receives, shown on
// row 21 and appended to the file named on the command line ("c 65 <µs>" for a character,
// "e 72 <µs>" for an extended key, with the wall-clock time it arrived). The file starts
// with "pid <n>". A second argument sets how long each wait for a key lasts, in
// milliseconds, to measure a program that polls often; without it a wait ends only with a
// key. The card ends on q.

#include "platform/terminal/frame_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_session.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using vorna::Cell;
using vorna::KeyEvent;
using vorna::Screen;

constexpr int keysRow = 20;
constexpr std::string_view keysLabel = "Keys:";

void put(Screen& screen, int row, int column, std::string_view text, std::uint8_t attribute) {
    for (const char c : text) {
        if (column >= vorna::screenColumns) {
            return;
        }
        screen[row][column++] = Cell{static_cast<std::uint8_t>(c), attribute};
    }
}

Screen testCard() {
    Screen screen{};
    put(screen, 0, 0, "TERMINAL CARD READY", 0x0F);
    for (int byte = 0; byte < 256; ++byte) {
        screen[2 + byte / 32][byte % 32] = Cell{static_cast<std::uint8_t>(byte), 0x07};
    }
    // The attributes the game draws with, each naming itself.
    constexpr std::uint8_t gameAttributes[] = {0x07, 0x0F, 0x1F, 0x6F, 0x76, 0x70, 0x4E, 0xEE};
    int column = 0;
    for (const std::uint8_t attribute : gameAttributes) {
        char name[3];
        std::snprintf(name, sizeof name, "%02X", attribute);
        put(screen, 11, column, name, attribute);
        column += 3;
    }
    put(screen, 13, 0, "blink:", 0x07);
    put(screen, 13, 7, "*", 0x8F);
    put(screen, keysRow, 0, keysLabel, 0x07);
    put(screen, 23, 0, "ROW24", 0x07);
    put(screen, 24, 0, "ROW25", 0x07);
    return screen;
}

std::string keyForm(KeyEvent key) {
    std::string form = key.kind == KeyEvent::Kind::extended ? "0:" : "";
    form.append(std::to_string(key.code));
    return form;
}

long long wallClockMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::ofstream keysFile;
    if (argc > 1) {
        keysFile.open(argv[1], std::ios::app);
        keysFile << "pid " << ::getpid() << std::endl;
    }
    const std::chrono::milliseconds waitMs =
        argc > 2 ? std::chrono::milliseconds(std::atoi(argv[2])) : vorna::noTimeLimit;
    vorna::TerminalSession session;
    vorna::FrameDisplay display(session);
    vorna::TerminalKeyboard keyboard(session, display);
    Screen screen = testCard();
    display.present(screen, vorna::CursorState{});
    std::string shown;
    while (true) {
        const auto key = keyboard.nextKey(waitMs);
        if (!key) {
            continue;
        }
        if (keysFile.is_open()) {
            keysFile << (key->kind == KeyEvent::Kind::extended ? "e " : "c ") << int{key->code}
                     << ' ' << wallClockMicroseconds() << std::endl;
        }
        if (*key == KeyEvent::character('q')) {
            break;
        }
        if (!shown.empty()) {
            shown.push_back(' ');
        }
        shown.append(keyForm(*key));
        const std::size_t room = vorna::screenColumns - keysLabel.size() - 1;
        if (shown.size() > room) {
            shown.erase(0, shown.size() - room);
        }
        put(screen, keysRow, static_cast<int>(keysLabel.size()) + 1, shown, 0x07);
        display.present(screen, vorna::CursorState{});
    }
    return 0;
}
