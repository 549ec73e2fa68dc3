#!/usr/bin/python3
"""The game's web page in real browsers, headless: the same key scripts as the game on the
scripted device give the same 80x25 cells after every key, read back from the canvas by the
glyph table; the tones are the same; the best-game file survives a reload and two tabs ending
together keep the higher result; storage the browser refuses gives the game's own report; keys
typed ahead all count; the settings in the address mute the tones and flash the picture; the
touch keys play a site to its find; a waiting page runs no timer.

Usage: page_test.py chromium|firefox SITE_FOLDER WEB_REFERENCE [CHECK,...]
(the checks by name, as the run prints them; all of them without)
Exits 77 (skipped) where the browser is not installed."""

import sys

# The source tree stays as it is: no compiled modules beside these.
sys.dont_write_bytecode = True

import functools
import http.server
import os
import re
import shutil
import tempfile
import threading
import time

import browser
import screens

SKIPPED = 77
SCREEN_WAIT_S = 15
# Longer than the report's pause before it takes a key, and than the page's own turn.
ANSWER_DELAY_S = 1.5

# Run in every document before the page's own scripts: the time of day stands at noon, as in
# the reference game, and what the page asks of the browser's timers and audio is counted.
BEFORE_PAGE = '''(() => {
  const RealDate = Date;
  const noon = new RealDate(2026, 0, 1, 12, 0, 0, 0).getTime();
  class FrozenDate extends RealDate {
    constructor(...args) {
      if (args.length === 0) {
        super(noon);
      } else {
        super(...args);
      }
    }
    static now() {
      return noon;
    }
  }
  window.Date = FrozenDate;
  const record = window.vornaRecord = {
    timers: 0, tones: [], contexts: [], wholePictures: 0, lastWhole: []
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (args[5] === 720 && args[6] === 400) {
      record.wholePictures += 1;
      // The last two whole pictures, for the visual bell's check.
      record.lastWhole = [record.lastWhole[record.lastWhole.length - 1],
                          new Uint32Array(new Uint8ClampedArray(args[0].data).buffer)]
                             .filter(Boolean);
    }
    return put.apply(this, args);
  };
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
    const original = window[name];
    window[name] = function (...args) {
      record.timers += 1;
      return original.apply(this, args);
    };
  }
  const RealContext = window.AudioContext;
  window.AudioContext = class extends RealContext {
    constructor(...args) {
      super(...args);
      record.contexts.push(this);
    }
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    const samples = this.buffer.getChannelData(0);
    let changes = 0;
    let peak = 0;
    for (let i = 0; i < samples.length; ++i) {
      peak = Math.max(peak, Math.abs(samples[i]));
      if (i > 0 && (samples[i] > 0) !== (samples[i - 1] > 0)) {
        changes += 1;
      }
    }
    record.tones.push({ rate: this.buffer.sampleRate, length: samples.length, changes, peak });
    return start.apply(this, args);
  };
})();'''

# The browser's storage refusing the game's file: full, or refused outright (a private window).
STORAGE_FULL = '''(() => {
  IDBObjectStore.prototype.put = function () {
    throw new DOMException('The storage is full', 'QuotaExceededError');
  };
})();'''
STORAGE_REFUSED = '''(() => {
  IDBFactory.prototype.open = function () {
    throw new DOMException('Storage is not allowed here', 'SecurityError');
  };
})();'''

STORED_BEST = '''new Promise((resolve) => {
  const opening = indexedDB.open('vorna');
  // Reading makes no database where the page has none yet.
  opening.onupgradeneeded = () => opening.transaction.abort();
  opening.onsuccess = () => {
    const database = opening.result;
    if (!database.objectStoreNames.contains('files')) {
      resolve(null);
      return;
    }
    const reading = database.transaction('files').objectStore('files').get('VORNA.TOP');
    reading.onsuccess = () => resolve(reading.result ? new TextDecoder().decode(reading.result)
                                                     : null);
  };
  opening.onerror = () => resolve(null);
})'''

# Holds the page's lock on the best-game file until released, as a game ending in another tab.
HOLD_LOCK = '''new Promise((held) => {
  navigator.locks.request('vorna:VORNA.TOP', () => {
    held(true);
    return new Promise((release) => { window.releaseBestLock = release; });
  });
})'''


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Site:
    """The site folder served on 127.0.0.1 by a static web server, as any host would; at a
    given port, or at one the system picks."""

    def __init__(self, folder, port=0):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.folder = folder
        self.port = self.server.server_address[1]
        self.url = 'http://127.0.0.1:%d/' % self.port

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


class Game:
    """One tab playing the page, checked against the reference step by step."""

    def __init__(self, page, checker):
        self.page = page
        self.checker = checker

    def pixels(self):
        return self.page.evaluate(screens.READ_CANVAS)

    def wait_for(self, screen, what):
        deadline = time.monotonic() + SCREEN_WAIT_S
        while True:
            pixels = self.pixels()
            wrong = self.checker.mismatches(screen, pixels)
            if not wrong:
                return
            if time.monotonic() >= deadline:
                raise Failure('%s: %d cells differ, first at row %d, column %d\n%s' % (
                    what, len(wrong), wrong[0][0] + 1, wrong[0][1] + 1,
                    self.describe(screen, pixels, wrong)))
            time.sleep(0.02)

    def describe(self, screen, pixels, wrong):
        seen = self.checker.read(pixels)
        rows = sorted({row for row, _ in wrong})[:6]
        return '\n'.join('row %2d expected: %s\nrow %2d seen:     %s' % (
            row + 1, screen.text(row), row + 1, seen[row]) for row in rows)

    def play(self, steps, expected, press=None):
        """Presses each step and waits for its screen; `press` presses a key its own way."""
        press = press or self.page.press
        self.wait_for(expected[0], 'before the first key')
        for number, (answer, key) in enumerate(steps, start=1):
            if answer:
                time.sleep(ANSWER_DELAY_S)
            press(key)
            self.wait_for(expected[number], 'after key %d (%s)' % (number, key))

    def stored_best(self):
        return self.page.evaluate(STORED_BEST)

    def row_text(self, row):
        return self.checker.read(self.pixels())[row - 1]


def check_tones(game, expected):
    played = game.page.evaluate('window.vornaRecord.tones')
    check(len(played) == len(expected),
          'the page played %d tones, the game %d' % (len(played), len(expected)))
    for (frequency, duration_us), tone in zip(expected, played):
        seconds = tone['length'] / tone['rate']
        check(abs(seconds * 1e6 - duration_us) <= 1e6 / tone['rate'] + 1,
              'a tone of %d us lasted %.0f us' % (duration_us, seconds * 1e6))
        heard = tone['changes'] / 2 / seconds
        check(abs(heard - frequency) <= frequency * 0.02 + 1,
              'a tone of %d Hz sounded at %.1f Hz' % (frequency, heard))
        check(abs(tone['peak'] - 8000 / 32768) < 1e-3, 'a tone at %.3f of full scale' % tone['peak'])


def check_font_dots(game, screen, what):
    """Every cell of the screen the canvas shows, in the dots of the VGA's own font file (the
    ninth column as the VGA draws it)."""
    glyphs = screens.vga_font_glyphs()
    if glyphs is None:
        print('%s: the font dots are not checked: %s is missing' % (what, screens.VGA_FONT))
        return
    wrong = screens.Checker(glyphs).mismatches(screen, game.pixels())
    if wrong:
        raise Failure('%s: %d cells are not the VGA font\'s dots, first at row %d, column %d' % (
            what, len(wrong), wrong[0][0] + 1, wrong[0][1] + 1))


def check_idle(game):
    """Waiting for a key, once the tones have played out: no timer, the audio suspended."""
    time.sleep(1.0)
    before = game.page.evaluate('window.vornaRecord.timers')
    time.sleep(2.0)
    after = game.page.evaluate('window.vornaRecord.timers')
    check(after == before, 'the waiting page set %d timers in 2 s' % (after - before))
    states = game.page.evaluate('window.vornaRecord.contexts.map((context) => context.state)')
    check(all(state != 'running' for state in states),
          'the audio context still runs while the game waits: %s' % states)


def open_game(chromium, checker, url, *scripts):
    page = chromium.new_page()
    for script in (BEFORE_PAGE,) + scripts:
        page.before_each_document(script)
    page.navigate(url)
    return Game(page, checker)


def clear_storage(chromium, site):
    page = chromium.new_page()
    page.send('Storage.clearDataForOrigin', origin=site.url.rstrip('/'), storageTypes='all')
    page.close()


def chromium_parity(chromium, site, reference, checker):
    steps = reference.script('parity')
    expected, tones, best = reference.play(steps)
    game = open_game(chromium, checker, site.url)
    # The briefing's frame and title, then the site's shades and the plan's blocks.
    game.wait_for(expected[0], 'before the first key')
    check_font_dots(game, expected[0], 'the briefing')
    game.play(steps[:1], expected[:2])
    check_font_dots(game, expected[1], 'the first site')
    game.play(steps[1:], expected[1:])
    check_tones(game, tones)
    check_idle(game)
    check(game.stored_best() == best + '\r\n', 'stored %r, the game %r' % (game.stored_best(), best))
    # A reload keeps the best game: the closing screen shows it.
    closing = reference.script('closing')
    expected, _, _ = reference.play(closing, best)
    game.page.reload()
    game.play(closing, expected)
    game.page.close()


def chromium_burst(chromium, site, reference, checker):
    clear_storage(chromium, site)
    steps = reference.script('burst')
    expected, _, _ = reference.play(steps)
    game = open_game(chromium, checker, site.url)
    game.wait_for(expected[0], 'before the first key')
    for _, key in steps:
        game.page.press(key)
    game.wait_for(expected[-1], 'after %d keys typed ahead' % len(steps))
    check_idle(game)
    game.page.close()


def chromium_two_tabs(chromium, site, reference, checker):
    clear_storage(chromium, site)
    # One tab digs a block (21 squares, $756) and one does not; both then end together, while
    # a third holds the lock, so that both wait for it and then update one after the other.
    digging = [(False, 'Space'), (False, 's')]
    idle = [(False, 'Space')]
    tabs = []
    for steps in (digging, idle):
        expected, _, _ = reference.play(steps)
        tab = open_game(chromium, checker, site.url)
        tab.play(steps, expected)
        tabs.append(tab)
    holder = chromium.new_page()
    holder.navigate(site.url)
    check(holder.evaluate(HOLD_LOCK), 'the lock was not taken')
    for tab in tabs:
        tab.page.press('Escape')
    time.sleep(1.0)
    check(tabs[1].stored_best() is None, 'a tab updated the best game while the lock was held')
    holder.evaluate('window.releaseBestLock()')
    for tab in tabs:
        deadline = time.monotonic() + SCREEN_WAIT_S
        while 'Press any key' not in tab.row_text(12) and time.monotonic() < deadline:
            time.sleep(0.05)
    check(tabs[0].stored_best() == '25000\r\n', 'stored %r' % tabs[0].stored_best())
    check('$25,000' in tabs[1].row_text(10), 'the idle tab shows %r' % tabs[1].row_text(10))
    for page in [tab.page for tab in tabs] + [holder]:
        page.close()


def chromium_refused_storage(chromium, site, reference, checker):
    clear_storage(chromium, site)
    closing = reference.script('closing')
    expected, _, best = reference.play(closing)
    game = open_game(chromium, checker, site.url)
    game.play(closing, expected)
    game.page.close()
    for refusal, message in ((STORAGE_FULL, 'Disk full in module VORNA    at address'),
                             (STORAGE_REFUSED, 'Path/File access error in module VORNA    at')):
        game = open_game(chromium, checker, site.url, refusal)
        game.wait_for(expected[0], 'before the first key')
        for _, key in closing:
            game.page.press(key)
        deadline = time.monotonic() + SCREEN_WAIT_S
        while not any(message in line for line in game.checker.read(game.pixels())):
            check(time.monotonic() < deadline, 'no report "%s": %s' % (
                message, '\n'.join(game.checker.read(game.pixels()))))
            time.sleep(0.05)
        game.page.close()
        reader = open_game(chromium, checker, site.url)
        check(reader.stored_best() == best + '\r\n',
              'the stored best is %r after a refusal' % reader.stored_best())
        reader.page.close()


def chromium_settings(chromium, site, reference, checker):
    """?mute and ?visual-bell: the refusal tone at the edge of the dig area sounds nothing and
    flashes the picture, inverted and back."""
    clear_storage(chromium, site)
    steps = [(False, 'Space'), (False, 'Up')]
    expected, tones, _ = reference.play(steps)
    check(len(tones) == 1, 'the game sounded %d tones at the edge' % len(tones))
    game = open_game(chromium, checker, site.url + '?mute&visual-bell')
    check(game.page.evaluate("document.getElementById('mute').checked && "
                             "document.getElementById('visual-bell').checked"),
          'the page does not show the settings of its address')
    game.play(steps[:1], expected[:2])
    before = game.page.evaluate('window.vornaRecord.wholePictures')
    game.page.press(steps[1][1])
    deadline = time.monotonic() + SCREEN_WAIT_S
    while game.page.evaluate('window.vornaRecord.wholePictures') < before + 2:
        check(time.monotonic() < deadline, 'the picture did not flash')
        time.sleep(0.05)
    time.sleep(0.5)
    check(game.page.evaluate('window.vornaRecord.wholePictures') == before + 2,
          'the picture was drawn whole more than twice for one flash')
    # The flash, then the picture back: every pixel changed, each colour into one other colour
    # and back (the opposite colours pair up), the picture after it the game's screen.
    flash = game.page.evaluate('''(() => {
      const [inverted, shown] = window.vornaRecord.lastWhole;
      const opposite = new Map();
      let same = 0, inconsistent = 0;
      for (let at = 0; at < shown.length; ++at) {
        if (inverted[at] === shown[at]) same += 1;
        const known = opposite.get(shown[at]);
        if (known === undefined) opposite.set(shown[at], inverted[at]);
        else if (known !== inverted[at]) inconsistent += 1;
      }
      let unpaired = 0;
      for (const [colour, other] of opposite) {
        if (opposite.has(other) && opposite.get(other) !== colour) unpaired += 1;
      }
      return {same, inconsistent, unpaired, colours: opposite.size};
    })()''')
    check(flash['same'] == 0 and flash['inconsistent'] == 0 and flash['unpaired'] == 0
          and flash['colours'] > 1, 'the flash is not the picture inverted: %r' % flash)
    game.wait_for(expected[-1], 'after the flash')
    check(game.page.evaluate('window.vornaRecord.tones.length') == 0, 'a muted page sounded')
    game.page.close()


# Touch keys by the key they send.
TOUCH_KEYS = {'Up': 'ArrowUp', 'Down': 'ArrowDown', 'Left': 'ArrowLeft', 'Right': 'ArrowRight'}


def tapper(page):
    """A press of the touch key that sends the key, as a finger taps it."""
    def tap(key):
        name = TOUCH_KEYS.get(key, key)
        where = page.evaluate('''(() => {
          const box = [...document.querySelectorAll('#touch-keys button[data-key="%s"]')]
                        .map((button) => button.getBoundingClientRect())
                        .find((box) => box.width > 0);
          return box ? [box.x + box.width / 2, box.y + box.height / 2] : null;
        })()''' % name)
        check(where is not None, 'the touch key %s is not shown' % name)
        point = [{'x': where[0], 'y': where[1]}]
        page.send('Input.dispatchTouchEvent', type='touchStart', touchPoints=point)
        page.send('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])
    return tap


def emulate(page, width, height, scale, touch):
    page.send('Emulation.setDeviceMetricsOverride', width=width, height=height,
              deviceScaleFactor=scale, mobile=touch,
              screenOrientation={'type': 'landscapePrimary' if width > height else
                                 'portraitPrimary', 'angle': 90 if width > height else 0})
    if touch:
        page.send('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)


def chromium_touch(chromium, site, reference, checker):
    clear_storage(chromium, site)
    steps = reference.script('touch')
    expected, _, _ = reference.play(steps)
    page = chromium.new_page()
    emulate(page, 390, 844, 3, True)
    page.before_each_document(BEFORE_PAGE)
    page.navigate(site.url)
    check(page.evaluate("document.body.classList.contains('touch')"),
          'no touch keys on a touch screen')
    game = Game(page, checker)
    game.play(steps, expected, tapper(page))
    page.close()


# What breaks the page's layout, seen from outside: anything wider or taller than the viewport,
# a scrolled page, a key or control smaller than a finger, outside the viewport or over the
# picture; a picture smaller than the keys leave it room for, or drawn at a size that drops dot
# columns; a double tap that zooms.
LAYOUT_FAULTS = '''(() => {
  const faults = [];
  const width = window.innerWidth, height = window.innerHeight;
  const root = document.documentElement;
  if (root.scrollWidth > width || root.scrollHeight > height || scrollX !== 0 || scrollY !== 0) {
    faults.push('the page is ' + root.scrollWidth + 'x' + root.scrollHeight + ' in ' + width +
                'x' + height + ', scrolled to ' + scrollX + ',' + scrollY);
  }
  const canvas = document.getElementById('screen');
  const picture = canvas.getBoundingClientRect();
  if (picture.left < 0 || picture.top < 0 || picture.right > width + 0.01 ||
      picture.bottom > height + 0.01) {
    faults.push('the picture lies outside the viewport: ' + JSON.stringify(picture));
  }
  const touch = document.body.classList.contains('touch');
  if (touch && width > height && picture.height < 0.75 * height) {
    faults.push('the picture is ' + picture.height + ' px high of ' + height);
  }
  if (touch && width <= height && picture.width < 0.95 * width) {
    faults.push('the picture is ' + picture.width + ' px wide of ' + width);
  }
  if (Math.abs(picture.width * 3 - picture.height * 4) > 4) {
    faults.push('the picture is not 4:3: ' + picture.width + 'x' + picture.height);
  }
  const across = Math.round(picture.width * devicePixelRatio);
  const dots = canvas.width;
  const smooth = getComputedStyle(canvas).imageRendering === 'auto';
  if (across >= 720 ? dots !== 720 || smooth : across >= 640 ? dots !== 640 || smooth : !smooth) {
    faults.push(across + ' device pixels show ' + dots + ' dots' + (smooth ? ' averaged' : ''));
  }
  const shown = [...document.querySelectorAll('#touch-keys button, #controls .control')]
    .filter((element) => element.getClientRects().length > 0 &&
                         getComputedStyle(element).visibility !== 'hidden');
  if (touch && shown.filter((element) => element.closest('#touch-keys')).length < 10) {
    faults.push('only ' + shown.length + ' keys and controls are shown');
  }
  for (const element of shown) {
    const box = element.getBoundingClientRect();
    const name = element.textContent.trim() || element.getAttribute('aria-label');
    if (box.width < 44 || box.height < 44) {
      faults.push(name + ' is ' + box.width + 'x' + box.height);
    }
    if (box.left < 0 || box.top < 0 || box.right > width + 0.01 || box.bottom > height + 0.01) {
      faults.push(name + ' lies outside the viewport');
    }
    if (box.left < picture.right && picture.left < box.right && box.top < picture.bottom &&
        picture.top < box.bottom) {
      faults.push(name + ' lies over the picture');
    }
    if (touch && getComputedStyle(element).touchAction !== 'manipulation') {
      faults.push(name + ' zooms on a double tap');
    }
  }
  if (getComputedStyle(document.body).touchAction !== 'manipulation') {
    faults.push('the page zooms on a double tap');
  }
  return faults;
})()'''

# The viewports the layout is played at: CSS pixels, device pixels to one, touch.
VIEWPORTS = [(320, 480, 2, True), (390, 844, 3, True), (844, 390, 3, True), (667, 375, 2, True),
             (820, 1180, 2, True), (1920, 1080, 1, False)]


# Where the phone is turned: after which key, to which viewport.
TURNS = {(390, 844, 2): [(844, 390), (390, 844)], (390, 844, 7): [(844, 390)]}


def chromium_layout(chromium, site, reference, checker):
    """Every phase at every viewport: the briefing, the site number typed, the dig, the find,
    the closing screen and the game over; the phone turned mid-game to landscape and back."""
    steps = reference.script('touch') + [(False, 'Enter'), (False, 'Escape'), (False, 'Enter')]
    expected, _, _ = reference.play(steps)
    for width, height, scale, touch in VIEWPORTS:
        clear_storage(chromium, site)
        page = chromium.new_page()
        emulate(page, width, height, scale, touch)
        page.before_each_document(BEFORE_PAGE)
        page.navigate(site.url)
        game = Game(page, checker)
        press = tapper(page) if touch else page.press
        viewport = '%dx%d' % (width, height)

        def check_layout(when):
            faults = page.evaluate(LAYOUT_FAULTS)
            check(not faults, 'at %s %s: %s' % (viewport, when, '; '.join(faults)))

        game.wait_for(expected[0], 'the briefing at ' + viewport)
        check_layout('at the briefing')
        for number, (_, key) in enumerate(steps, start=1):
            press(key)
            game.wait_for(expected[number], 'after key %d (%s) at %s' % (number, key, viewport))
            check_layout('after key %d (%s)' % (number, key))
            # The phone turned while the site number is typed, and back; then while digging,
            # where the game goes on in landscape: the picture and the game stay as they were.
            for turned in TURNS.get((width, height, number), []):
                emulate(page, turned[0], turned[1], scale, touch)
                viewport = '%dx%d' % turned
                game.wait_for(expected[number], 'turned to ' + viewport)
                check_layout('turned after key %d' % number)
        deadline = time.monotonic() + SCREEN_WAIT_S
        while page.evaluate("document.getElementById('status').textContent") == '':
            check(time.monotonic() < deadline, 'the page does not say that the game is over')
            time.sleep(0.05)
        check_layout('at the game over')
        page.close()


SERVICE_WORKER_READY = '''navigator.serviceWorker.ready.then(() => caches.keys())'''

# What a new build changes, as any would: the page, its style and the service worker's version.
NEW_BUILD_MARK = '<meta name="vorna-build" content="new">'
NEW_BUILD_RULE = '#vorna-new-build { color: red; }'


def make_new_build(folder):
    with open(os.path.join(folder, 'index.html')) as page:
        text = page.read()
    with open(os.path.join(folder, 'index.html'), 'w') as page:
        page.write(text.replace('<head>', '<head>\n' + NEW_BUILD_MARK))
    with open(os.path.join(folder, 'page.css'), 'a') as style:
        style.write('\n' + NEW_BUILD_RULE + '\n')
    worker = os.path.join(folder, 'service-worker.js')
    with open(worker) as script:
        text = script.read()
    with open(worker, 'w') as script:
        script.write(re.sub(r"const version = '([^']*)'", r"const version = '\1-new'", text))


def evaluate_across_reloads(page, expression, timeout_s=SCREEN_WAIT_S):
    """The expression's value once the page, which may be loading again, answers it truly."""
    deadline = time.monotonic() + timeout_s
    while True:
        try:
            value = page.evaluate(expression)
            if value:
                return value
        except browser.ProtocolError:
            pass
        check(time.monotonic() < deadline, 'no answer to ' + expression[:60])
        time.sleep(0.1)


def chromium_installed_app(chromium, site, reference, checker):
    """The page as an app: installable; after one visit it plays with its server stopped; a new
    build at the same address replaces the whole of the old one at the next visit."""
    folder = tempfile.mkdtemp(prefix='vorna-site-')
    try:
        shutil.rmtree(folder)
        shutil.copytree(site.folder, folder)
        own = Site(folder)
        page = chromium.new_page()
        page.before_each_document(BEFORE_PAGE)
        page.navigate(own.url)
        check(page.evaluate(SERVICE_WORKER_READY), 'the service worker kept nothing')
        errors = page.send('Page.getInstallabilityErrors')['installabilityErrors']
        check(errors == [], 'the page cannot be installed: %s' % errors)

        own.close()
        steps = reference.script('touch')
        expected, _, _ = reference.play(steps)
        page.reload()
        Game(page, checker).play(steps, expected)

        make_new_build(folder)
        own = Site(folder, own.port)
        page.reload()
        evaluate_across_reloads(page, 'document.querySelector(\'meta[name="vorna-build"]\') '
                                      '!== null')
        kept = evaluate_across_reloads(page, SERVICE_WORKER_READY)
        check(len(kept) == 1 and kept[0].endswith('-new'), 'the caches kept: %s' % kept)
        check(page.evaluate("[...document.styleSheets].some((sheet) => [...sheet.cssRules]"
                            ".some((rule) => rule.selectorText === '#vorna-new-build'))"),
              'the new page came with the old style')
        expected, _, _ = reference.play(steps[:3])
        Game(page, checker).play(steps[:3], expected)
        page.close()
        own.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# A browser that refuses to run the program from a folder on disk.
NO_WEBASSEMBLY = '''(() => {
  WebAssembly.instantiate = () => Promise.reject(new Error('not from a file'));
})();'''


def from_folder(browser_used, site, reference, checker):
    """The page opened from its folder (file://): it plays to the closing screen and keeps the
    best game over a reload; where the browser refuses to run the program, it says how to serve
    the folder instead."""
    url = 'file://' + os.path.abspath(os.path.join(site.folder, 'index.html'))
    steps = reference.script('touch') + [(False, 'Enter'), (False, 'Escape')]
    expected, _, best = reference.play(steps)
    game = open_game(browser_used, checker, url)
    game.play(steps, expected)
    closing = reference.script('closing')
    expected, _, _ = reference.play(closing, best)
    game.page.reload()
    game.play(closing, expected)
    game.page.close()

    refused = open_game(browser_used, checker, url, NO_WEBASSEMBLY)
    deadline = time.monotonic() + SCREEN_WAIT_S
    while True:
        said = refused.page.evaluate("(() => { const problem = document.getElementById('problem');"
                                     " return problem.hidden ? '' : problem.textContent; })()")
        if said:
            break
        check(time.monotonic() < deadline, 'the refused page says nothing')
        time.sleep(0.05)
    for words in ('python3 -m http.server', './play --web'):
        check(words in said, 'the refused page does not say %r: %r' % (words, said))
    refused.page.close()


def chromium_from_folder(chromium, site, reference, checker):
    from_folder(chromium, site, reference, checker)


FOCUS = '''(() => {
  const focused = document.activeElement;
  const shown = focused.closest('.control') || focused;
  return [focused.id, focused.matches(':focus-visible'), getComputedStyle(shown).outlineStyle];
})()'''


def chromium_keyboard(chromium, site, reference, checker):
    """The page's controls from the keyboard alone, with every PC key still the game's: Alt
    reaches the controls, Tab goes through them to the game, Esc on a control goes back to it;
    keys on a control are the control's; the focus shows."""
    clear_storage(chromium, site)
    steps = [(False, 'Space'), (False, 'Tab'), (False, 'Right'), (False, 'Right')]
    expected, _, _ = reference.play(steps)
    game = open_game(chromium, checker, site.url)
    game.play(steps[:2], expected[:3])
    check(game.page.evaluate('document.activeElement === document.body || '
                             "document.activeElement.id === 'screen'"),
          'Tab took the focus from the game')

    def focus_is(name, when):
        focused, visible, outline = game.page.evaluate(FOCUS)
        check(focused == name, '%s the focus is on %r, not %r' % (when, focused, name))
        check(visible and outline != 'none', '%s the focus on %s does not show' % (when, name))

    game.page.press('Alt')
    focus_is('mute', 'after Alt')
    for key, name in (('Tab', 'visual-bell'), ('Space', 'visual-bell'), ('Right', 'visual-bell'),
                      ('Tab', 'full-screen'), ('Tab', 'recordings-button'), ('Tab', 'screen')):
        game.page.press(key)
        focus_is(name, 'after %s' % key)
    check(game.page.evaluate("document.getElementById('visual-bell').checked && "
                             "location.search === '?visual-bell'"),
          'Space on the box did not set the visual bell')
    # Neither the Space nor the arrow on the controls reached the game; on the picture, keys do.
    game.wait_for(expected[2], 'after the keys on the controls')
    game.page.press('Right')
    game.wait_for(expected[3], 'after Right on the picture')
    game.page.press('Alt')
    focus_is('mute', 'after Alt again')
    game.page.press('Escape')
    focus_is('screen', 'after Esc on a control')
    game.page.press('Right')
    game.wait_for(expected[4], 'after Right back on the picture')
    game.page.close()


def chromium_full_screen(chromium, site, reference, checker):
    """The Esc that leaves full screen is never the game's: the expedition goes on."""
    clear_storage(chromium, site)
    steps = [(False, 'Space'), (False, 'Right'), (False, 'Escape')]
    expected, _, _ = reference.play(steps)
    game = open_game(chromium, checker, site.url)
    game.play(steps[:1], expected[:2])
    check(game.page.evaluate('document.documentElement.requestFullscreen().then(() => '
                             'document.fullscreenElement !== null)', user_gesture=True),
          'the page did not go full screen')
    game.page.press('Escape')
    deadline = time.monotonic() + SCREEN_WAIT_S
    while game.page.evaluate('document.fullscreenElement !== null'):
        check(time.monotonic() < deadline, 'Esc did not leave full screen')
        time.sleep(0.05)
    time.sleep(0.5)
    game.wait_for(expected[1], 'after the Esc that left full screen')
    game.page.press('Right')
    game.wait_for(expected[2], 'after Right out of full screen')
    # Out of full screen, Esc is the game's again.
    game.page.press('Escape')
    game.wait_for(expected[3], 'after Esc out of full screen')
    game.page.close()


def run_chromium(site, reference, checker, only):
    chromium = browser.Chromium()
    try:
        for check_page in (chromium_parity, chromium_burst, chromium_two_tabs,
                           chromium_refused_storage, chromium_settings, chromium_touch,
                           chromium_layout, chromium_keyboard, chromium_full_screen,
                           chromium_installed_app, chromium_from_folder):
            if only and check_page.__name__[9:] not in only:
                continue
            started = time.monotonic()
            check_page(chromium, site, reference, checker)
            print('chromium: %s passed (%.1f s)' % (check_page.__name__[9:],
                                                    time.monotonic() - started))
    finally:
        chromium.close()


def run_firefox(site, reference, checker, only):
    """The picture, the keys and the storage: a site played to its find with the keyboard,
    the closing screen, and the best game kept over a reload."""
    firefox = browser.Firefox()
    try:
        steps = reference.script('touch') + [(False, 'Enter'), (False, 'Escape')]
        expected, _, best = reference.play(steps)
        game = open_game(firefox, checker, site.url)
        game.wait_for(expected[0], 'before the first key')
        check_font_dots(game, expected[0], 'the briefing')
        game.play(steps, expected)
        check(game.stored_best() == best + '\r\n', 'stored %r, the game %r' % (
            game.stored_best(), best))
        print('firefox: a site played to its find and the closing screen passed')
        closing = reference.script('closing')
        expected, _, _ = reference.play(closing, best)
        game.page.reload()
        game.play(closing, expected)
        print('firefox: the best game kept over a reload passed')
        from_folder(firefox, site, reference, checker)
        print('firefox: the page from its own folder passed')
    finally:
        firefox.close()


def main(arguments):
    if len(arguments) not in (3, 4) or arguments[0] not in ('chromium', 'firefox'):
        print(__doc__, file=sys.stderr)
        return 2
    which, folder, binary = arguments[:3]
    only = arguments[3].split(',') if len(arguments) == 4 else []
    reference = screens.Reference(binary)
    checker = screens.Checker(reference.glyphs)
    site = Site(folder)
    try:
        (run_chromium if which == 'chromium' else run_firefox)(site, reference, checker, only)
    except browser.BrowserMissing as missing:
        print('skipped: %s' % missing)
        return SKIPPED
    except Failure as failure:
        print('%s: FAILED: %s' % (which, failure))
        return 1
    finally:
        site.close()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
