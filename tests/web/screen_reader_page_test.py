#!/usr/bin/python3
"""The page with its "Screen reader" setting (?screen-reader) in headless Chromium: a player who
reads only the page's live regions (tests/e2e/transcript_player.py) plays a game to three finds
with the guide's method; the accessibility tree holds a live region whose text after a key holds
that key's money figure; the canvas is hidden from assistive technology; F1 to F4 are said.

Usage: screen_reader_page_test.py SITE_FOLDER
Exits 77 (skipped) where Chromium is not installed."""

import os
import sys

# The source tree stays as it is: no compiled modules beside these.
sys.dont_write_bytecode = True

import functools
import http.server
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'e2e'))
import browser  # noqa: E402
import transcript_player  # noqa: E402

SKIPPED = 77

# Before the page's scripts: the time of day stands still, so the seed is known, and every line
# put into the live regions is noted in order, with its region, as a screen reader hears them.
BEFORE_PAGE = '''(() => {
  const RealDate = Date;
  const frozen = new RealDate(2026, 2, 1, 9, 30, 0, 0).getTime();
  window.Date = class extends RealDate {
    constructor(...args) {
      if (args.length === 0) {
        super(frozen);
      } else {
        super(...args);
      }
    }
    static now() {
      return frozen;
    }
  };
  const heard = window.vornaHeard = [];
  new MutationObserver((changes) => {
    for (const change of changes) {
      for (const node of change.addedNodes) {
        const region = change.target;
        if (node.nodeName === 'P' && region.getAttribute && region.getAttribute('aria-live')) {
          heard.push([node.textContent, region.getAttribute('aria-live')]);
        }
      }
    }
  }).observe(document, { childList: true, subtree: true });
})();'''

# The F keys, which the page's own key table of the browser module leaves out.
FUNCTION_KEYS = {'F1': 112, 'F2': 113, 'F3': 114, 'F4': 115}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


class PageGame:
    """The game in a tab, as the transcript player plays it: keys pressed, the live regions'
    lines read back in the order they came."""

    def __init__(self, page, timeout_s=30):
        self.page = page
        self.timeout_s = timeout_s
        self.taken = 0
        self.urgencies = []

    def press(self, key):
        if key in FUNCTION_KEYS:
            fields = dict(key=key, code=key, windowsVirtualKeyCode=FUNCTION_KEYS[key])
            self.page.send('Input.dispatchKeyEvent', type='keyDown', **fields)
            self.page.send('Input.dispatchKeyEvent', type='keyUp', **fields)
        else:
            self.page.press(key)

    def heard(self):
        return self.page.evaluate('window.vornaHeard.slice(%d)' % self.taken)

    def lines(self, count, settle_s):
        deadline = time.monotonic() + self.timeout_s
        seen = self.heard()
        while len(seen) < count:
            if time.monotonic() > deadline:
                raise TimeoutError('waited for %d lines, heard %r' % (count, seen))
            time.sleep(0.005)
            seen = self.heard()
        while settle_s > 0:
            time.sleep(settle_s)
            more = self.heard()
            if len(more) == len(seen):
                break
            seen = more
        self.taken += len(seen)
        self.urgencies.extend(seen)
        return [text for text, _ in seen]


def live_region_texts(page):
    """The text of each live region in the accessibility tree, by its politeness."""
    nodes = {node['nodeId']: node for node in page.send('Accessibility.getFullAXTree')['nodes']}

    def text_under(node_id):
        node = nodes.get(node_id)
        if node is None:
            return ''
        role = node.get('role', {}).get('value')
        own = node.get('name', {}).get('value', '') if role in ('StaticText', 'text') else ''
        return own + ' '.join(text_under(child) for child in node.get('childIds', []))

    regions = []
    for node in nodes.values():
        properties = {entry['name']: entry['value'].get('value')
                      for entry in node.get('properties', [])}
        if properties.get('live') in ('polite', 'assertive') and properties.get('atomic') is not True:
            regions.append((properties['live'], text_under(node['nodeId'])))
    return regions


def play(page):
    game = PageGame(page)
    player = transcript_player.Player(game)
    player.start()
    # F1 to F4 are said as at a terminal.
    check(player.press('F1')[0] == 'Help for digging.', 'F1 said something else')
    check(player.press('F2')[0].startswith('Position 3 feet across'), 'F2 said something else')
    # A trench's money figure stands in the polite live region of the accessibility tree.
    page.send('Accessibility.enable')
    start = len(player.said)
    player.trench()
    money = [line for line in player.said[start:] if 'Money left $' in line]
    check(money, 'the trench told no money: %r' % player.said[start:])
    figure = money[0][money[0].index('$'):].rstrip('.')
    time.sleep(0.2)
    check(any(live == 'polite' and figure in text for live, text in live_region_texts(page)),
          'no live region holds %s: %r' % (figure, live_region_texts(page)))
    finds = player.play_on(3)
    check(finds == 3, 'three sites, %d finds' % finds)
    found = [entry for entry in game.urgencies if 'YOU HAVE FOUND' in entry[0]]
    check(found and all(live == 'assertive' for _, live in found),
          'the finds were not told where they interrupt: %r' % found)
    check(page.evaluate("document.getElementById('screen').getAttribute('aria-hidden')") == 'true',
          'the canvas is not hidden from assistive technology')
    hidden = [node for node in page.send('Accessibility.getFullAXTree')['nodes']
              if node.get('role', {}).get('value') == 'canvas' and not node.get('ignored')]
    check(not hidden, 'the canvas is in the accessibility tree')
    return finds


def main(arguments):
    if len(arguments) != 1:
        print(__doc__)
        return 2
    handler = functools.partial(_QuietHandler, directory=arguments[0])
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        chromium = browser.Chromium()
    except browser.BrowserMissing as missing:
        print('screen_reader_page_test: %s' % missing)
        return SKIPPED
    try:
        page = chromium.new_page()
        page.before_each_document(BEFORE_PAGE)
        page.navigate('http://127.0.0.1:%d/?screen-reader' % server.server_address[1])
        finds = play(page)
        page.close()
    except (Failure, transcript_player.GaveUp, TimeoutError, browser.ProtocolError) as failure:
        print('screen_reader_page_test: %s' % failure)
        return 1
    finally:
        chromium.close()
        server.shutdown()
    print('screen_reader_page_test: %d finds from the live regions alone' % finds)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
