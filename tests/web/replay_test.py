#!/usr/bin/python3
"""Recordings in the game's web page, in headless Chromium: every recording of the tests
(tests/e2e/replays/) watched through a #replay= link of the page's own address, paused at once,
back to its start and stepped on key by key to its end and back, each screen read back from the
canvas and compared with the game's on the scripted device (web_reference); a recording made on
other files refused with the reason; the long recording's keys typed into a game of the page
from its seed (?seed=) give the same screens and the same best game; a game's recording kept in
the browser and shared as a link that replays it; a game whose recording holds the best game
that another tab stored while it went on, and so replays to the closing screen its player saw.

Usage: replay_test.py SITE_FOLDER WEB_REFERENCE
Exits 77 (skipped) where Chromium is not installed."""

import sys

# The source tree stays as it is: no compiled modules beside these.
sys.dont_write_bytecode = True

import base64
import json
import os
import time

import browser
import page_test
import screens
from page_test import Failure, check

SKIPPED = 77

# The recordings of the tests, as web_reference names them.
REPLAYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'e2e', 'replays')

# The names the page's keys go by for a recording's keys.
BROWSER_KEYS = {'Esc': 'Escape', 'Ins': 'Insert'}


def recording_names():
    names = sorted(name[:-len('.replay')] for name in os.listdir(REPLAYS)
                   if name.endswith('.replay'))
    return names + ['ten_sites']


def base64url(text, padded):
    encoded = base64.urlsafe_b64encode(text.encode('ascii')).decode('ascii')
    return encoded if padded else encoded.rstrip('=')


class Replays:
    """What web_reference says of a recording: its text, and the page's screens at each of its
    keys, or that the page refuses it."""

    def __init__(self, reference):
        self.reference = reference

    def recording(self, name):
        return self.reference._run('recording', name)

    def screens(self, recording):
        """(screens at 0, 1, ... keys, the best-game file after the whole game) or None where
        the page refuses the recording."""
        lines = self.reference._run('replay-screens', stdin=recording).splitlines()
        if lines[0] == 'refused':
            return None
        shown, best, at = [], None, 0
        while at < len(lines):
            words = lines[at].split()
            if words[0] == 'screen':
                _, row, column, visible = lines[at + 1].split()
                cells = [bytes.fromhex(line) for line in lines[at + 2:at + 2 + screens.ROWS]]
                shown.append(screens.Screen(cells, (int(row), int(column)) if visible == '1'
                                            else None))
                at += 2 + screens.ROWS
                continue
            if words[0] == 'top':
                best = words[1] if len(words) > 1 else ''
            at += 1
        return shown, best


def keys_of(recording):
    """The keys of a recording by the page's names, and whether the last one ended the game."""
    words = ' '.join(recording.splitlines()[1:]).split()
    ended = words[-1:] == ['end']
    keys = [BROWSER_KEYS.get(word.split(':', 1)[1], word.split(':', 1)[1])
            for word in words if word != 'end']
    return keys, ended


def status_of(game):
    return game.page.evaluate("document.getElementById('status').textContent")


def wait_for_status(game, part, what, present=True):
    """Waits until the page says `part`, or with `present` false no longer says it."""
    deadline = time.monotonic() + page_test.SCREEN_WAIT_S
    while (part in status_of(game)) != present:
        check(time.monotonic() < deadline, '%s: the page says %r' % (what, status_of(game)))
        time.sleep(0.05)


def watch(chromium, site, checker, replays, name, padded):
    recording = replays.recording(name)
    expected = replays.screens(recording)
    link = site.url + '#replay=' + base64url(recording, padded)
    game = page_test.open_game(chromium, checker, link)
    if expected is None:
        wait_for_status(game, 'cannot be watched here', name)
        check(game.page.evaluate('window.location.hash') == '',
              '%s: the refused link stays in the address' % name)
        game.page.close()
        return
    shown, _ = expected
    playable = len(shown) - 1
    wait_for_status(game, 'Replay ', name)
    game.page.press('Space')
    game.page.press('Home')
    game.wait_for(shown[0], '%s at its start' % name)
    wait_for_status(game, 'Replay 0/%d' % playable, name)
    for keys in range(1, playable + 1):
        game.page.press('Right')
        game.wait_for(shown[keys], '%s after %d keys' % (name, keys))
    wait_for_status(game, 'Replay %d/%d' % (playable, playable), name)
    if playable > 0:
        game.page.press('Left')
        game.wait_for(shown[playable - 1], '%s one key back from the end' % name)
        game.page.press('End')
        game.wait_for(shown[playable], '%s at its end again' % name)
    # Esc leaves the replay for a game of the page's own, without the link.
    game.page.press('Escape')
    wait_for_status(game, 'Replay', name, present=False)
    deadline = time.monotonic() + page_test.SCREEN_WAIT_S
    while 'BRIEFING' not in ''.join(game.checker.read(game.pixels())):
        check(time.monotonic() < deadline, '%s: no game after the replay' % name)
        time.sleep(0.05)
    check(game.page.evaluate('window.location.hash') == '',
          '%s: the link stays in the address after the replay' % name)
    game.page.close()


def play_from_the_seed(chromium, site, checker, replays):
    """The long recording's keys typed into a new game of the page from the recording's seed,
    each once the screen before it shows: the same screens and the same best game."""
    page_test.clear_storage(chromium, site)
    recording = replays.recording('ten_sites')
    shown, best = replays.screens(recording)
    keys, ended = keys_of(recording)
    check(ended and len(keys) == len(shown), 'the long recording has %d keys for %d screens'
          % (len(keys), len(shown)))
    seed = recording.split(' seed=')[1].split()[0]
    game = page_test.open_game(chromium, checker, site.url + '?seed=' + seed)
    game.wait_for(shown[0], 'the game from the seed before its first key')
    for number, key in enumerate(keys[:-1], start=1):
        game.page.press(key)
        game.wait_for(shown[number], 'the game from the seed after key %d (%s)' % (number, key))
    game.page.press(keys[-1])
    deadline = time.monotonic() + page_test.SCREEN_WAIT_S
    while game.stored_best() != best + '\r\n':
        check(time.monotonic() < deadline, 'the page stored the best game %r, natively %r' % (
            game.stored_best(), best))
        time.sleep(0.05)
    return game


# The recordings the page keeps in the browser: the runs and the best one, as text. Reading
# makes no database where the page has none yet.
KEPT_RECORDINGS = '''(async () => {
  const database = await new Promise((resolve) => {
    const request = indexedDB.open('vorna-recordings');
    request.onupgradeneeded = () => request.transaction.abort();
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => resolve(null);
  });
  if (database === null) {
    return {runs: [], best: null};
  }
  const read = (store, how) => new Promise((resolve) => {
    const request = how(database.transaction(store).objectStore(store));
    request.onsuccess = () => resolve(request.result);
  });
  const runs = await read('runs', (store) => store.getAll());
  const best = await read('best', (store) => store.get('best'));
  database.close();
  const text = (entry) => new TextDecoder().decode(entry.bytes);
  return {runs: runs.map(text), best: best ? text(best) : null};
})()'''


def share_the_game(chromium, site, checker, replays, game):
    """The game just played: kept in the browser, and copied as a link that replays it."""
    kept = game.page.evaluate(KEPT_RECORDINGS)
    recording = replays.recording('ten_sites')
    header = recording.splitlines()[0]
    check(len(kept['runs']) == 1 and kept['runs'][0].splitlines()[0].split(' program=')[1] ==
          header.split(' program=')[1], 'the page kept %r' % kept['runs'])
    check(kept['best'] == kept['runs'][0], 'the best game was not kept as the best')
    # The page's recording holds the native one's keys, and replays natively to its screens.
    check(keys_of(kept['runs'][0]) == keys_of(recording), 'the page recorded other keys')
    native = replays.screens(recording)
    from_the_page = replays.screens(kept['runs'][0])
    check(from_the_page is not None and [screen.rows for screen in from_the_page[0]] ==
          [screen.rows for screen in native[0]],
          'the page\'s recording does not replay natively to the same screens')
    chromium.browser.command({'method': 'Browser.grantPermissions', 'params': {
        'origin': site.url.rstrip('/'), 'permissions': ['clipboardReadWrite',
                                                         'clipboardSanitizedWrite']}})
    check(game.page.evaluate("!document.getElementById('copy-link').hidden"),
          'the ended game offers no link')
    game.page.evaluate("document.getElementById('copy-link').click()", user_gesture=True)
    wait_for_status(game, 'A link to this game is copied', 'the copied link')
    link = game.page.evaluate('navigator.clipboard.readText()', user_gesture=True)
    check(link.startswith(site.url + '#replay='), 'the link is %r' % link)
    encoded = link.split('#replay=')[1]
    text = base64.urlsafe_b64decode(encoded + '=' * (-len(encoded) % 4)).decode('ascii')
    check(text == kept['runs'][0], 'the link holds another recording than the one kept')
    game.page.close()


def best_of_another_tab(chromium, site, checker, replays):
    """One tab's game waits on its last screen before the closing one while another tab's game
    ends and stores a better best game: the first game's recording holds the best game its
    closing tally read, and replays to the closing screen its player saw."""
    page_test.clear_storage(chromium, site)
    reference = replays.reference
    # The digging tab spends $756 on a block; the idle one ends with the $25,000 it began with.
    digging = [(False, 'Space'), (False, 's')]
    idle = [(False, 'Space')]
    tabs = []
    for steps in (digging, idle):
        expected, _, _ = reference.play(steps)
        tab = page_test.open_game(chromium, checker, site.url)
        tab.play(steps, expected)
        tabs.append(tab)
    digger, idler = tabs
    idler.page.press('Escape')
    deadline = time.monotonic() + page_test.SCREEN_WAIT_S
    while idler.stored_best() != '25000\r\n':
        check(time.monotonic() < deadline, 'the idle tab stored %r' % idler.stored_best())
        time.sleep(0.05)
    digger.page.press('Escape')
    deadline = time.monotonic() + page_test.SCREEN_WAIT_S
    while 'Press any key' not in digger.row_text(12):
        check(time.monotonic() < deadline, 'no closing screen: %r' % digger.row_text(12))
        time.sleep(0.05)
    closing = digger.pixels()
    check('$25,000' in digger.row_text(10), 'the digging tab shows %r' % digger.row_text(10))
    # The key that ends the game hands its recording to the page, which keeps it.
    digger.page.press('Space')
    deadline = time.monotonic() + page_test.SCREEN_WAIT_S
    while not digger.page.evaluate(KEPT_RECORDINGS)['runs']:
        check(time.monotonic() < deadline, 'the digging tab kept no recording')
        time.sleep(0.05)
    runs = digger.page.evaluate(KEPT_RECORDINGS)['runs']
    check(len(runs) == 1 and 's' in keys_of(runs[0])[0], 'the page kept %r' % runs)
    replayed = replays.screens(runs[0])
    check(replayed is not None, 'the digging tab\'s recording is refused')
    wrong = checker.mismatches(replayed[0][-1], closing)
    check(not wrong, 'the recording replays to another closing screen than its player saw: %s'
          % digger.describe(replayed[0][-1], closing, wrong))
    for tab in tabs:
        tab.page.close()


# A recording's file dropped on the page, and one opened with its file picker, as a browser hands
# them over.
DROP = '''(() => {
  const files = new DataTransfer();
  files.items.add(new File([%s], 'game.vorna', {type: 'text/plain'}));
  window.dispatchEvent(new DragEvent('drop', {dataTransfer: files, bubbles: true,
                                               cancelable: true}));
})()'''
PICK = '''(() => {
  const files = new DataTransfer();
  files.items.add(new File([%s], 'game.vorna', {type: 'text/plain'}));
  const input = document.getElementById('recording-file');
  input.files = files.files;
  input.dispatchEvent(new Event('change'));
})()'''


def open_files(chromium, site, checker, replays):
    """A recording's file dropped on the page, or opened, is watched from its start."""
    recording = replays.recording('site10_find')
    shown, _ = replays.screens(recording)
    for way, script in (('dropped', DROP), ('opened', PICK)):
        game = page_test.open_game(chromium, checker, site.url)
        game.wait_for(shown[0], 'the briefing before a file is %s' % way)
        game.page.evaluate(script % json.dumps(recording))
        wait_for_status(game, 'Replay ', 'a file %s' % way)
        game.page.press('Space')
        game.page.press('Home')
        game.wait_for(shown[0], 'a file %s, at its start' % way)
        game.page.press('Right')
        game.wait_for(shown[1], 'a file %s, after a key' % way)
        check(game.page.evaluate('window.location.hash').startswith('#replay='),
              'a file %s is not watched through its link' % way)
        game.page.close()


def main(arguments):
    if len(arguments) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder, binary = arguments
    reference = screens.Reference(binary)
    checker = screens.Checker(reference.glyphs)
    replays = Replays(reference)
    site = page_test.Site(folder)
    try:
        chromium = browser.Chromium()
    except browser.BrowserMissing as missing:
        site.close()
        print('skipped: %s' % missing)
        return SKIPPED
    try:
        for number, name in enumerate(recording_names()):
            started = time.monotonic()
            watch(chromium, site, checker, replays, name, number % 2 == 0)
            print('chromium: the recording %s watched through a link (%.1f s)' % (
                name, time.monotonic() - started))
        open_files(chromium, site, checker, replays)
        print('chromium: recordings dropped on the page and opened from a file')
        started = time.monotonic()
        game = play_from_the_seed(chromium, site, checker, replays)
        print('chromium: the long recording played from its seed (%.1f s)' % (
            time.monotonic() - started))
        share_the_game(chromium, site, checker, replays, game)
        print('chromium: the game kept and shared as a link')
        best_of_another_tab(chromium, site, checker, replays)
        print('chromium: a recording holds the best game another tab stored before its tally')
    except Failure as failure:
        print('chromium: FAILED: %s' % failure)
        return 1
    finally:
        chromium.close()
        site.close()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
