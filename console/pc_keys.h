#pragma once

#include <cstdint>

namespace vorna {

// The scan codes of the PC keyboard's extended keys: the code that follows the character 0
// in an extended key's two-character text. Every key a keyboard device can deliver has its
// name here; codes that run in order (F1 to F10, a row of Alt letters) are consecutive.
enum class ScanCode : std::uint8_t {
    shiftTab = 15,
    // Alt with the letters of the three keyboard rows.
    altQ = 16,
    altW = 17,
    altE = 18,
    altR = 19,
    altT = 20,
    altY = 21,
    altU = 22,
    altI = 23,
    altO = 24,
    altP = 25,
    altA = 30,
    altS = 31,
    altD = 32,
    altF = 33,
    altG = 34,
    altH = 35,
    altJ = 36,
    altK = 37,
    altL = 38,
    altZ = 44,
    altX = 45,
    altC = 46,
    altV = 47,
    altB = 48,
    altN = 49,
    altM = 50,
    f1 = 59,
    f2 = 60,
    f3 = 61,
    f4 = 62,
    f5 = 63,
    f6 = 64,
    f7 = 65,
    f8 = 66,
    f9 = 67,
    f10 = 68,
    home = 71,
    up = 72,
    pageUp = 73,
    left = 75,
    right = 77,
    end = 79,
    down = 80,
    pageDown = 81,
    insert = 82,
    del = 83,
    shiftF1 = 84,
    shiftF2 = 85,
    shiftF3 = 86,
    shiftF4 = 87,
    shiftF5 = 88,
    shiftF6 = 89,
    shiftF7 = 90,
    shiftF8 = 91,
    shiftF9 = 92,
    shiftF10 = 93,
    ctrlF1 = 94,
    ctrlF2 = 95,
    ctrlF3 = 96,
    ctrlF4 = 97,
    ctrlF5 = 98,
    ctrlF6 = 99,
    ctrlF7 = 100,
    ctrlF8 = 101,
    ctrlF9 = 102,
    ctrlF10 = 103,
    altF1 = 104,
    altF2 = 105,
    altF3 = 106,
    altF4 = 107,
    altF5 = 108,
    altF6 = 109,
    altF7 = 110,
    altF8 = 111,
    altF9 = 112,
    altF10 = 113,
    ctrlLeft = 115,
    ctrlRight = 116,
    ctrlEnd = 117,
    ctrlPageDown = 118,
    ctrlHome = 119,
    // Alt with the digits of the top row, 1 to 9 and then 0.
    alt1 = 120,
    alt2 = 121,
    alt3 = 122,
    alt4 = 123,
    alt5 = 124,
    alt6 = 125,
    alt7 = 126,
    alt8 = 127,
    alt9 = 128,
    alt0 = 129,
    ctrlPageUp = 132,
    f11 = 133,
    f12 = 134,
};

// Character codes with a meaning of their own: the first character of an extended key's text,
// the keys the game and the line editor act on, the control characters the console acts on
// instead of showing them, and the end mark of a text file.
enum class ControlCode : std::uint8_t {
    extendedKeyPrefix = 0,
    ctrlC = 3,
    bell = 7,
    backspace = 8,
    tab = 9,
    lineFeed = 10,
    cursorHome = 11,
    clearWindow = 12,
    carriageReturn = 13,
    enter = 13,
    endOfFile = 26,
    escape = 27,
    cursorRight = 28,
    cursorLeft = 29,
    cursorUp = 30,
    cursorDown = 31,
};

constexpr std::uint8_t byteOf(ScanCode code) {
    return static_cast<std::uint8_t>(code);
}

constexpr std::uint8_t byteOf(ControlCode code) {
    return static_cast<std::uint8_t>(code);
}

constexpr char charOf(ScanCode code) {
    return static_cast<char>(code);
}

constexpr char charOf(ControlCode code) {
    return static_cast<char>(code);
}

// The scan code `steps` places after `first`, within a run of consecutive codes.
constexpr ScanCode scanCodeAfter(ScanCode first, int steps) {
    return static_cast<ScanCode>(byteOf(first) + steps);
}

} // namespace vorna
