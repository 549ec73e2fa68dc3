"""A player who reads only the game's transcript for screen readers (--screen-reader on a
terminal, the page's live region under the "Screen reader" setting) and plays with the method
of the players' guide: trenches at the guide's rows and columns until one crosses the building,
that row along the whole site, the row matched with the plan's rows at half scale, then probes
on the squares the x's sentence gives, where the best matches put them.

It never looks at the screen or the game's files: only at the lines the game says. The game it
plays is an object with `press(key)` (a key by name: 'Up', 'Enter', 'F1', a letter) and
`lines(count, settle_s)`, which returns the lines said since the last call once at least
`count` have come and no more came for `settle_s` seconds."""

import re

# The dig area in squares, and the feet the position readout counts for a square.
AREA_ROWS, AREA_COLUMNS = 33, 84
FEET_ACROSS, FEET_DOWN = 3, 6
TRENCH_REACH = 13
PLAN_ROWS, PLAN_COLUMNS = 10, 40
PANEL_SIGNS = 20
# Where the plan's corner can lie, in squares of the dig area: the building's first row is the
# corner's row plus one.
CORNER_ROWS = range(1, 23)
CORNER_COLUMNS = range(1, 45)

# The guide's trenches: two 40 squares apart on a row, the middle row first, then the others.
TRENCH_FEET_ACROSS = (42, 162)
TRENCH_FEET_DOWN = (126, 66, 186, 36, 96, 156)

# What the transcript calls squares that are no part of the building.
NOT_BUILDING = {'open ground', 'undug', 'outside', 'probe mark', 'datum mark'}

_PLACE = r'\d+ left|\d+ right|the marker|at the marker'
_RUN = re.compile(r'^(?P<name>.+?) (?:(?P<row>above|below) )?(?P<first>%s)(?: to (?P<last>%s))?$'
                  % (_PLACE, _PLACE))
_X = re.compile(r"^The x is on plan row (\d+), sign (\d+) from the left: the treasure lies in the "
                r"building's rows? (\d+)(?: to (\d+))?, columns? (\d+)(?: to (\d+))?\.$")
_PLAN_ROW = re.compile(r'^Plan row (\d+): (.*)\.$')
_PLAN_SIGNS = re.compile(r'^(?P<name>[^0-9]+) (?P<first>\d+)(?: to (?P<last>\d+))?$')
_POSITION = re.compile(r'(\d+) feet (across|down)')
_MONEY = re.compile(r'Money left \$([\d,]+)')


class GaveUp(Exception):
    """The game did not say what a key should have made it say."""


def offset_of(place):
    if place in ('the marker', 'at the marker'):
        return 0
    number, side = place.split(' ')
    return -int(number) if side == 'left' else int(number)


def squares_told(text):
    """What a tool's or F4's sentence tells: {(rows, columns) from the marker: name} for the
    squares it names, and the name of all others it covered."""
    if text.endswith(' throughout'):
        return {}, text[:-len(' throughout')]
    runs, _, rest = text.rpartition('; ')
    squares = {}
    for run in runs.split(', '):
        match = _RUN.match(run)
        if not match:
            raise GaveUp('no run of squares: ' + run)
        rows = {'above': -1, 'below': 1}.get(match.group('row'), 0)
        first = offset_of(match.group('first'))
        last = offset_of(match.group('last')) if match.group('last') else first
        for columns in range(first, last + 1):
            squares[(rows, columns)] = match.group('name')
    return squares, rest[:-len(' elsewhere')]


def plan_row_signs(text):
    """The twenty signs of a plan row's sentence, '' for open."""
    signs = [''] * PANEL_SIGNS
    if text == 'open':
        return signs
    for run in text.split(', '):
        match = _PLAN_SIGNS.match(run)
        if not match:
            raise GaveUp('no run of signs: ' + run)
        first = int(match.group('first'))
        last = int(match.group('last') or first)
        for sign in range(first, last + 1):
            signs[sign - 1] = match.group('name')
    return signs


class Site:
    """What the player knows of the site it digs: the plan, the x's squares, the squares the
    tools have told, and where the marker stands."""

    def __init__(self):
        self.plan = {}
        self.x_rows = None
        self.x_columns = None
        self.known = {}
        self.row = 1
        self.column = 1

    def take_plan(self, line):
        match = _PLAN_ROW.match(line)
        if match:
            self.plan[int(match.group(1))] = plan_row_signs(match.group(2))
            return
        match = _X.match(line)
        if match:
            rows = int(match.group(3)), int(match.group(4) or match.group(3))
            columns = int(match.group(5)), int(match.group(6) or match.group(5))
            self.x_rows = range(rows[0], rows[1] + 1)
            self.x_columns = range(columns[0], columns[1] + 1)

    def take_position(self, line):
        for feet, way in _POSITION.findall(line):
            if way == 'across':
                self.column = int(feet) // FEET_ACROSS
            else:
                self.row = int(feet) // FEET_DOWN

    def take_squares(self, text, rows, columns):
        squares, elsewhere = squares_told(text)
        for down in rows:
            for across in columns:
                row, column = self.row + down, self.column + across
                if 1 <= row <= AREA_ROWS and 1 <= column <= AREA_COLUMNS:
                    self.known[(row, column)] = squares.get((down, across), elsewhere)

    def building_at(self, row, column):
        name = self.known.get((row, column))
        return name is not None and name not in NOT_BUILDING


class Player:
    def __init__(self, game, log=None):
        self.game = game
        self.log = log
        self.finds = 0
        self.money = None
        self.site = None
        self.said = []
        # The find or bankruptcy, once told: it may come in the lines of a later key, which the
        # game then refuses ("Only Enter goes on.").
        self.event = None

    # ---- talking to the game -------------------------------------------------------------

    def hear(self, count=1, settle_s=0.05):
        lines = self.game.lines(count, settle_s)
        self.said.extend(lines)
        for line in lines:
            if self.log:
                self.log(line)
            for money in _MONEY.findall(line):
                self.money = int(money.replace(',', ''))
            if 'YOU HAVE FOUND' in line:
                self.event = 'found'
            elif 'GONE BANKRUPT' in line:
                self.event = 'bankrupt'
        return lines

    def press(self, key, count=1, settle_s=0.0):
        if self.log:
            self.log('> ' + key)
        self.game.press(key)
        return self.hear(count, settle_s)

    def move(self, key):
        lines = self.press(key)
        if self.event:
            return
        if 'refused' in lines[0]:
            raise GaveUp('a move was refused: ' + lines[0])
        self.site.take_position(lines[0])

    def go_to(self, row, column):
        row = min(max(row, 1), AREA_ROWS)
        column = min(max(column, 1), AREA_COLUMNS)
        while self.site.column != column and not self.event:
            self.move('Right' if column > self.site.column else 'Left')
        while self.site.row != row and not self.event:
            self.move('Down' if row > self.site.row else 'Up')
        return self.event

    # A tool's lines: what it uncovered, then the figures.
    def dig(self, key, rows, columns):
        lines = self.press(key, count=2)
        if self.event:
            return self.event
        told = lines[0]
        prefix = {'T': 'Trench: ', 'S': 'Block: '}[key]
        if not told.startswith(prefix):
            raise GaveUp('the tool said: ' + told)
        self.site.take_squares(told[len(prefix):-1], rows, columns)
        return self.event

    def trench(self):
        return self.dig('T', [0], range(-TRENCH_REACH, TRENCH_REACH + 1))

    def probe(self):
        lines = self.press('P', count=2)
        if self.event:
            return self.event
        told = lines[0]
        match = re.match(r'^Probe(?: refused)?: (.+) at the marker', told)
        if not match:
            raise GaveUp('the probe said: ' + told)
        self.site.known[(self.site.row, self.site.column)] = match.group(1)
        return self.event

    def settle(self):
        """Waits until the game has said all it will of the last keys; the find or bankruptcy,
        if that is what they led to."""
        self.hear(count=0, settle_s=0.3)
        return self.event

    # ---- a site --------------------------------------------------------------------------

    def begin_site(self, lines):
        """Takes the site's first lines: its title, money, position, plan and x."""
        self.site = Site()
        self.event = None
        # A site is told from its first line on: nothing else comes before it.
        if not lines or not lines[0].startswith('Expedition '):
            raise GaveUp('the site began with: ' + ' | '.join(lines[:3]))
        for line in lines:
            self.site.take_plan(line)
            if line.startswith('Money left'):
                self.site.take_position(line)
        if len(self.site.plan) != 5 or self.site.x_rows is None:
            raise GaveUp('the site was not told whole: ' + ' | '.join(lines))

    def row_has_building(self, row):
        return any(self.site.building_at(row, column) for column in range(1, AREA_COLUMNS + 1))

    def find_building(self):
        """The guide's trenches, until one crosses the building: the row it crossed."""
        for down in TRENCH_FEET_DOWN:
            row = down // FEET_DOWN
            for across in TRENCH_FEET_ACROSS:
                outcome = self.go_to(row, across // FEET_ACROSS) or self.trench()
                if outcome:
                    return outcome
            if self.row_has_building(row):
                return row
        raise GaveUp('no trench crossed the building')

    def uncover_row(self, row):
        """Trenches along the whole row, so that every sign of the building on it is known."""
        while True:
            unknown = [column for column in range(1, AREA_COLUMNS + 1)
                       if (row, column) not in self.site.known]
            if not unknown:
                return None
            outcome = (self.go_to(row, min(unknown[0] + TRENCH_REACH, AREA_COLUMNS)) or
                       self.trench())
            if outcome:
                return outcome

    def matches(self, row):
        """Where the plan's corner may lie, best first: each plan row the trench row could be,
        with each left edge that keeps its signs inside the building, scored by how many of the
        plan's signs on that row agree with the squares under them (a sign where something of
        the building shows, open where nothing does)."""
        columns = [column for column in range(1, AREA_COLUMNS + 1)
                   if self.site.building_at(row, column)]
        scored = []
        for plan_row in range(1, PLAN_ROWS + 1):
            top = row - plan_row
            if top not in CORNER_ROWS:
                continue
            signs = self.site.plan[(plan_row + 1) // 2]
            for left in CORNER_COLUMNS:
                if columns[0] < left or columns[-1] > left + PLAN_COLUMNS - 1:
                    continue
                score = 0
                for sign in range(PANEL_SIGNS):
                    first = left + 2 * sign
                    shown = (self.site.building_at(row, first) or
                             self.site.building_at(row, first + 1))
                    score += 1 if bool(signs[sign]) == shown else 0
                scored.append((score, top, left))
        scored.sort(key=lambda entry: -entry[0])
        return scored

    def probe_squares(self, squares):
        for row, column in squares:
            known = self.site.known.get((row, column))
            # The treasure's square shows open ground, and a second probe only leaves a mark.
            if self.site.building_at(row, column) or known == 'probe mark':
                continue
            outcome = self.go_to(row, column) or self.probe()
            if outcome:
                return outcome
        return self.settle()

    def dig_site(self):
        """Plays the site to its find or to bankruptcy, and waits for all the game says of it."""
        outcome = self.dig_on()
        self.settle()
        return outcome

    def dig_on(self):
        outcome = self.find_building()
        if isinstance(outcome, str):
            return outcome
        row = outcome
        outcome = self.uncover_row(row)
        if outcome:
            return outcome
        tried = set()
        order = []
        for _, top, left in self.matches(row):
            for down in self.site.x_rows:
                for across in self.site.x_columns:
                    square = (top + down, left + across - 1)
                    if square not in tried:
                        tried.add(square)
                        order.append(square)
        outcome = self.probe_squares(order)
        if outcome:
            return outcome
        raise GaveUp('no square the x gives held the treasure')

    # ---- games ---------------------------------------------------------------------------

    def start(self):
        """Past the briefing to the first site."""
        self.hear(count=3, settle_s=0.3)
        self.begin_site(self.press('Space', count=3, settle_s=0.3))

    def play_on(self, finds_wanted):
        """Plays the site begun and those after it until `finds_wanted` finds, or to the game's
        end after the last site, starting over after a bankruptcy; then ends the game at its
        closing screen. Returns the number of finds."""
        while True:
            if self.dig_site() == 'found':
                self.finds += 1
                lines = self.press('Enter', count=1, settle_s=0.3)
                if 'Press any key' in lines:
                    break
                if self.finds >= finds_wanted:
                    self.press('Escape', count=1, settle_s=0.3)
                    break
                self.begin_site(lines)
            else:
                # Bankrupt: a new game, its briefing, then its first site.
                self.press('S', count=3, settle_s=0.3)
                self.begin_site(self.press('Space', count=3, settle_s=0.3))
        # Any key ends the closing screen.
        self.press('Space', count=0, settle_s=0.3)
        return self.finds

    def play(self, finds_wanted):
        self.start()
        return self.play_on(finds_wanted)
