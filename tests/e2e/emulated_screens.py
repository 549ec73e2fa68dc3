#!/usr/bin/python3
"""Plays what a program wrote to its terminal into pyte, an independent terminal emulator, and
prints the screen at each of the given byte offsets.

Usage: emulated_screens.py OUTPUT MARKS ROWS COLUMNS utf8|bytes

OUTPUT holds the bytes the program wrote; MARKS one byte offset a line. Before the program's
bytes the emulator shows a screen of its own (a shell's lines, mouse reporting left on by an
earlier program), printed first as the screen before. For each mark, then once more after the
last byte, it prints:

    screen
    cursor ROW COLUMN HIDDEN
    ROWS lines of COLUMNS cells, tab-separated: CODEPOINT FOREGROUND BACKGROUND FLAGS
    end

with the code point in hex, pyte's colour names ("default", "red", "af5f00", ...) and FLAGS
made of b (bold), r (reverse), k (blink), or "-". After the last screen come

    state KEY=VALUE ...    the terminal's modes then
    left                   the alternate screen as the program left it, where it used one,
                           printed as a screen

pyte lacks features some terminal types use; this program adds them to its screen:
  - erasing every cell in the colours of the moment, where pyte erases only the cells it has
    stored, those written to before;
  - the alternate screen (private modes 47, 1047, 1049), which pyte does not keep; what the
    program left on it is the screen before an erase that comes just before leaving it, as
    xterm-color's rmcup erases it first;
  - blink (SGR 5, 25), which pyte's cells have no field for: carried in their strikethrough
    field, which no output of the game sets;
  - the PC character set of ANSI terminals (SGR 11 on, 10 off), which shows bytes as code
    page 437 glyphs;
  - the reverse screen (private mode 5, a flash), which pyte applies to every cell and takes
    off again by clearing every cell's reverse attribute: kept here as a mode of the screen,
    as terminals keep it.
"""

import copy
import sys

import pyte
from pyte import modes as mo

ALTERNATE_SCREEN_MODES = {47, 1047, 1049}
REVERSE_SCREEN = 5
MOUSE_MODES = {1000, 1002, 1003, 1005, 1006, 1015}
BLINK_AS_STRIKETHROUGH = {5: 9, 25: 29}
BEFORE = (b"earlier output of the shell\r\n"
          b"\x1b[1;33myellow words\x1b[m and plain ones\r\n"
          b"$ vorna\r\n"
          # An earlier program left mouse reporting on.
          b"\x1b[?1000h\x1b[?1006h")


class Screen(pyte.Screen):
    def __init__(self, columns, rows):
        super().__init__(columns, rows)
        self.saved_screen = None
        self.left_behind = None
        self.before_erase = None
        self.pc_font = False
        self.reverse_screen = False
        self.private_modes = set()

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private"):
            modes = self._private(modes, True)
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private"):
            modes = self._private(modes, False)
        super().reset_mode(*modes, **kwargs)

    def _private(self, modes, on):
        kept = []
        for mode in modes:
            if on:
                self.private_modes.add(mode)
            else:
                self.private_modes.discard(mode)
            if mode in ALTERNATE_SCREEN_MODES:
                self._alternate(on)
            elif mode == REVERSE_SCREEN:
                self.reverse_screen = on
            else:
                kept.append(mode)
        return kept

    def _alternate(self, on):
        if on and self.saved_screen is None:
            self.saved_screen = (copy.deepcopy(self.buffer), copy.copy(self.cursor))
            self.erase_in_display(2)
        elif not on and self.saved_screen is not None:
            self.left_behind = self.before_erase or (copy.deepcopy(self.buffer),
                                                     copy.copy(self.cursor))
            self.buffer, self.cursor = self.saved_screen
            self.saved_screen = None

    def erase_in_display(self, how=0, *args, **kwargs):
        # Some terminals erase the alternate screen before leaving it (xterm-color's rmcup):
        # what the program left there is the screen before that.
        if self.saved_screen is not None:
            self.before_erase = (copy.deepcopy(self.buffer), copy.copy(self.cursor))
        self._touch_every_cell()
        super().erase_in_display(how, *args, **kwargs)

    def erase_in_line(self, how=0, private=False):
        self._touch_every_cell()
        super().erase_in_line(how, private)

    def _touch_every_cell(self):
        # pyte erases only the cells it has stored, those written before.
        for row in range(self.lines):
            line = self.buffer[row]
            for column in range(self.columns):
                line[column] = line[column]

    def select_graphic_rendition(self, *attrs):
        kept = []
        at = 0
        while at < len(attrs):
            attr = attrs[at]
            if attr in (38, 48):
                # A colour of its own: 5 and an index, or 2 and red, green, blue.
                length = 3 if at + 1 < len(attrs) and attrs[at + 1] == 5 else 5
                kept.extend(attrs[at:at + length])
                at += length
                continue
            if attr in (10, 11):
                self.pc_font = attr == 11
            else:
                kept.append(BLINK_AS_STRIKETHROUGH.get(attr, attr))
            at += 1
        # An empty list would reset the attributes; one of only font changes sets nothing else.
        if kept or not attrs:
            super().select_graphic_rendition(*kept)

    def draw(self, data):
        self.before_erase = None
        if self.pc_font:
            data = "".join(bytes([ord(c)]).decode("cp437") if ord(c) < 256 else c
                           for c in data)
        super().draw(data)


def cell_text(char):
    flags = ""
    if char.bold:
        flags += "b"
    if char.reverse:
        flags += "r"
    if char.strikethrough:
        flags += "k"
    code = ord(char.data) if char.data else 32
    return "%x %s %s %s" % (code, char.fg, char.bg, flags or "-")


def print_screen(out, buffer, cursor, rows, columns):
    out.write("screen\n")
    out.write("cursor %d %d %d\n" % (cursor.y, cursor.x, 1 if cursor.hidden else 0))
    for row in range(rows):
        line = buffer[row]
        out.write("\t".join(cell_text(line[column]) for column in range(columns)) + "\n")
    out.write("end\n")


def main():
    output_path, marks_path, rows, columns, encoding = sys.argv[1:6]
    rows = int(rows)
    columns = int(columns)
    with open(output_path, "rb") as output_file:
        output = output_file.read()
    with open(marks_path) as marks_file:
        marks = [int(line) for line in marks_file if line.strip()]

    screen = Screen(columns, rows)
    stream = pyte.ByteStream(screen)
    stream.feed(BEFORE)
    stream.use_utf8 = encoding == "utf8"
    out = sys.stdout
    print_screen(out, screen.buffer, screen.cursor, rows, columns)
    fed = 0
    for mark in marks + [len(output)]:
        stream.feed(output[fed:mark])
        fed = mark
        print_screen(out, screen.buffer, screen.cursor, rows, columns)
    mouse = sorted(MOUSE_MODES & screen.private_modes)
    out.write("state autowrap=%d mouse=%s attributes=%s charset=%d reverse=%d\n" % (
        1 if mo.DECAWM in screen.mode else 0,
        ",".join(str(mode) for mode in mouse) or "off",
        "default" if screen.cursor.attrs == screen.default_char else "set",
        screen.charset, 1 if screen.reverse_screen else 0))
    if screen.left_behind is not None:
        out.write("left\n")
        print_screen(out, screen.left_behind[0], screen.left_behind[1], rows, columns)


if __name__ == "__main__":
    main()
