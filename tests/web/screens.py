"""The PC screen as the tests read it back from a page's canvas: the reference screens of the
game on the scripted device (web_reference), and the check that a canvas shows them cell by
cell, through the glyph table."""

import gzip
import subprocess

# The sixteen PC colours as the picture draws them, in PC order.
PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]

ROWS = 25
COLUMNS = 80
CELL_WIDTH = 9
CELL_HEIGHT = 16
CELL_PIXELS = CELL_WIDTH * CELL_HEIGHT

# The VGA's own font as Debian's console-data installs it.
VGA_FONT = '/usr/share/consolefonts/default8x16.psf.gz'


def vga_font_glyphs():
    """The font's 256 glyphs, read from its file itself (a PC screen font of version 1: two
    magic bytes, its mode, the glyphs' height, then the glyphs); None where it is missing."""
    try:
        with gzip.open(VGA_FONT) as font:
            data = font.read()
    except OSError:
        return None
    if data[:2] != b'\x36\x04' or data[3] != CELL_HEIGHT or len(data) < 4 + 256 * CELL_HEIGHT:
        return None
    return [data[4 + code * CELL_HEIGHT:4 + (code + 1) * CELL_HEIGHT] for code in range(256)]


# Reads the canvas into one character a pixel, cell after cell, row after row within a cell:
# the PC colour's number in hex, or 'x' for a colour that is none of them. A canvas 640 pixels
# across shows the cells eight dots wide, without their ninth column.
READ_CANVAS = '''(() => {
  const palette = new Map(%s.map((rgb, number) => [rgb, number.toString(16)]));
  const canvas = document.getElementById('screen');
  const width = canvas.width;
  const across = width / 80;
  const data = canvas.getContext('2d').getImageData(0, 0, width, 400).data;
  const cells = [];
  for (let row = 0; row < 25; ++row) {
    for (let column = 0; column < 80; ++column) {
      let cell = '';
      for (let y = row * 16; y < row * 16 + 16; ++y) {
        for (let x = column * across; x < column * across + across; ++x) {
          const at = (y * width + x) * 4;
          const rgb = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
          cell += palette.get(rgb) || 'x';
        }
      }
      cells.push(cell);
    }
  }
  return cells.join('');
})()''' % PALETTE


class Reference:
    """What web_reference says the page shows."""

    def __init__(self, binary):
        self.binary = binary
        self.glyphs = [bytes.fromhex(line) for line in self._run('glyphs').split()]
        if len(self.glyphs) != 256:
            raise RuntimeError('web_reference gave %d glyphs' % len(self.glyphs))

    def _run(self, *arguments, stdin=''):
        return subprocess.run([self.binary] + list(arguments), input=stdin, text=True,
                              capture_output=True, check=True).stdout

    def script(self, name):
        """The steps of a named script: (answer, key) pairs."""
        steps = []
        for line in self._run('script', name).splitlines():
            kind, key = line.split()
            steps.append((kind == 'answer', key))
        return steps

    def play(self, steps, top=''):
        """(screens after 0, 1, ... steps, tones, the best-game file at the end)."""
        text = ''.join('%s %s\n' % ('answer' if answer else 'press', key)
                       for answer, key in steps)
        arguments = ['screens'] + ([top] if top else [])
        lines = self._run(*arguments, stdin=text).splitlines()
        screens, tones, best = [], [], None
        at = 0
        while at < len(lines):
            words = lines[at].split()
            if words[0] == 'screen':
                _, row, column, visible = lines[at + 1].split()
                cells = [bytes.fromhex(line) for line in lines[at + 2:at + 2 + ROWS]]
                screens.append(Screen(cells, (int(row), int(column)) if visible == '1' else None))
                at += 2 + ROWS
                continue
            if words[0] == 'tone':
                tones.append((int(words[1]), int(words[2])))
            elif words[0] == 'top':
                best = words[1] if len(words) > 1 else ''
            at += 1
        return screens, tones, best


class Screen:
    """80x25 cells (character, attribute) and where the cursor shows, if it does."""

    def __init__(self, rows, cursor):
        self.rows = rows
        self.cursor = cursor

    def cell(self, row, column):
        """The cell at a row and column from 0."""
        line = self.rows[row]
        return line[column * 2], line[column * 2 + 1]

    def text(self, row):
        """A row as text (rows from 0)."""
        return bytes(self.rows[row][0::2]).decode('cp437')


class Checker:
    """Reads the cells of a canvas by the glyph table."""

    def __init__(self, glyphs):
        # Each glyph as 144 bits, '1' where the picture draws the foreground: the eight
        # columns and a ninth, which repeats the eighth for the line-drawing codes.
        self.masks = []
        for code, glyph in enumerate(glyphs):
            mask = ''
            for row in glyph:
                bits = format(row, '08b')
                mask += bits + (bits[-1] if 192 <= code <= 223 else '0')
            self.masks.append(mask)

    def looks(self, code, attribute, glyph_shown=True, cursor=False, width=CELL_WIDTH):
        """The pixels of a cell as READ_CANVAS gives them, `width` dots across."""
        foreground = format(attribute & 15, 'x')
        background = format((attribute >> 4) & 7, 'x')
        mask = self.masks[code] if glyph_shown else '0' * CELL_PIXELS
        if cursor:
            mask = mask[:14 * CELL_WIDTH] + '1' * (2 * CELL_WIDTH)
        return _narrowed(mask, width).translate({ord('0'): background, ord('1'): foreground})

    def ways_of(self, screen, row, column, width=CELL_WIDTH):
        """Every way the cell may look: blinking cells and the cursor in either phase."""
        code, attribute = screen.cell(row, column)
        phases = [True, False] if attribute & 0x80 else [True]
        cursors = [False, True] if screen.cursor == (row + 1, column + 1) else [False]
        return {self.looks(code, attribute, shown, cursor, width) for shown in phases
                for cursor in cursors}

    def read(self, pixels):
        """The text a canvas shows, by the glyph table (cells it cannot read as '?')."""
        width = _cell_width(pixels)
        lines = []
        for row in range(ROWS):
            line = ''
            for column in range(COLUMNS):
                line += self._character(self._cell_pixels(pixels, row, column, width), width)
            lines.append(line)
        return lines

    def _cell_pixels(self, pixels, row, column, width=CELL_WIDTH):
        size = width * CELL_HEIGHT
        at = (row * COLUMNS + column) * size
        return pixels[at:at + size]

    def _character(self, cell, width=CELL_WIDTH):
        colours = sorted(set(cell))
        if len(colours) == 1:
            return ' '
        if len(colours) != 2 or 'x' in colours:
            return '?'
        for foreground in colours:
            mask = ''.join('1' if pixel == foreground else '0' for pixel in cell)
            for code, glyph in enumerate(self.masks):
                if _narrowed(glyph, width) == mask and code not in (0, 32, 255):
                    return bytes([code]).decode('cp437')
        return '?'

    def mismatches(self, screen, pixels):
        """The cells (row, column from 0) whose pixels show none of the ways they may look."""
        width = _cell_width(pixels)
        if width is None:
            return [(row, column) for row in range(ROWS) for column in range(COLUMNS)]
        return [(row, column) for row in range(ROWS) for column in range(COLUMNS)
                if self._cell_pixels(pixels, row, column, width) not in
                self.ways_of(screen, row, column, width)]


def _narrowed(mask, width):
    """A cell's mask with each of its rows cut to `width` dots."""
    if width == CELL_WIDTH:
        return mask
    return ''.join(mask[at:at + width] for at in range(0, CELL_PIXELS, CELL_WIDTH))


def _cell_width(pixels):
    """How many dots across a canvas's cells are: 9, or 8 without their ninth column."""
    for width in (CELL_WIDTH, CELL_WIDTH - 1):
        if len(pixels) == ROWS * COLUMNS * CELL_HEIGHT * width:
            return width
    return None
