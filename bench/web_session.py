#!/usr/bin/python3
"""The game's web page in headless Chromium, beside a plain page that draws one canvas
(bench/plain_canvas.html), in the same run: the files' sizes (and gzipped), page load to the
first picture from the network and offline from the service worker's copy, idle CPU and timers
at the briefing, the command loop, the find and the closing screen, and the time from a key to
its frame drawn and presented.

Usage: bench/web_session.py SITE_FOLDER WEB_REFERENCE [runs of the load, default 20]"""

import sys

# The source tree stays as it is: no compiled modules beside these.
sys.dont_write_bytecode = True

import functools
import gzip
import http.server
import os
import statistics
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))

import browser  # noqa: E402
import page_test  # noqa: E402
import screens  # noqa: E402

PLAIN_PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'plain_canvas.html')
IDLE_S = 10.0
SETTLE_S = 1.5
KEYS = 60

# When the page first drew a picture, and for each key when its frame was drawn and then shown.
MEASURE = '''(() => {
  const times = window.vornaTimes = { firstPicture: null, keys: [] };
  window.addEventListener('keydown', () => {
    times.keys.push({ pressed: performance.now(), drawn: null, shown: null });
  }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const result = put.apply(this, args);
    const now = performance.now();
    if (times.firstPicture === null) {
      times.firstPicture = now;
    }
    const key = times.keys[times.keys.length - 1];
    if (key && key.drawn === null) {
      key.drawn = now;
      requestAnimationFrame(() => requestAnimationFrame(() => { key.shown = performance.now(); }));
    }
    return result;
  };
})();'''


class _Handler(http.server.SimpleHTTPRequestHandler):
    """The site as it is, and the plain page beside it."""

    def translate_path(self, path):
        if path.split('?')[0] == '/plain.html':
            return PLAIN_PAGE
        return super().translate_path(path)

    def log_message(self, *arguments):
        pass


def serve(folder, port=0):
    handler = functools.partial(_Handler, directory=folder)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, 'http://127.0.0.1:%d/' % server.server_address[1]


def browser_cpu_s(root):
    """utime+stime, in seconds, of a process and every process below it."""
    tick = os.sysconf('SC_CLK_TCK')
    parents, times = {}, {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as stat:
                fields = stat.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        parents[int(entry)] = int(fields[1])
        times[int(entry)] = (int(fields[11]) + int(fields[12])) / tick
    total = 0.0
    for pid, cpu in times.items():
        ancestor = pid
        while ancestor not in (0, 1, root) and ancestor in parents:
            ancestor = parents[ancestor]
        if ancestor == root:
            total += cpu
    return total


def idle(chromium, page):
    """Over IDLE_S once the page has settled: the browser's CPU (all its processes), the page's
    main thread busy, and the timers the page set."""
    time.sleep(SETTLE_S)
    page.send('Performance.enable')

    def busy():
        metrics = page.send('Performance.getMetrics')['metrics']
        return {m['name']: m['value'] for m in metrics}['TaskDuration']

    cpu, task = browser_cpu_s(chromium.process.pid), busy()
    timers = page.evaluate('window.vornaRecord.timers')
    time.sleep(IDLE_S)
    cpu, task = browser_cpu_s(chromium.process.pid) - cpu, busy() - task
    timers = page.evaluate('window.vornaRecord.timers') - timers
    return '%.2f %% | %.3f %% | %d' % (100 * cpu / IDLE_S, 100 * task / IDLE_S, timers)


def open_page(chromium, url):
    page = chromium.new_page()
    page.before_each_document(page_test.BEFORE_PAGE)
    page.before_each_document(MEASURE)
    page.navigate(url)
    return page


def first_picture_ms(chromium, url, runs, network=True):
    """The median time to the first picture: from the network (no service worker, no cache), or
    as the page opens once its service worker keeps it."""
    times = []
    for _ in range(runs):
        page = chromium.new_page()
        page.before_each_document(page_test.BEFORE_PAGE)
        page.before_each_document(MEASURE)
        if network:
            page.send('Network.enable')
            page.send('Network.setCacheDisabled', cacheDisabled=True)
            page.send('Network.setBypassServiceWorker', bypass=True)
        page.navigate(url)
        deadline = time.monotonic() + 10
        while page.evaluate('window.vornaTimes.firstPicture') is None:
            if time.monotonic() > deadline:
                raise RuntimeError('no picture at ' + url)
            time.sleep(0.01)
        times.append(page.evaluate('window.vornaTimes.firstPicture'))
        page.close()
    return statistics.median(times)


def sizes(folder):
    rows = []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), 'rb') as content:
            data = content.read()
        rows.append('| %s | %d | %d |' % (name, len(data), len(gzip.compress(data, 9))))
    with open(PLAIN_PAGE, 'rb') as content:
        data = content.read()
    rows.append('| plain_canvas.html | %d | %d |' % (len(data), len(gzip.compress(data, 9))))
    return rows


def key_times(game, keys):
    before = len(game.page.evaluate('window.vornaTimes.keys'))
    for key in keys:
        game.page.press(key)
        time.sleep(0.05)
    time.sleep(0.5)
    pressed = game.page.evaluate('window.vornaTimes.keys')[before:]
    drawn = [k['drawn'] - k['pressed'] for k in pressed if k['drawn'] is not None]
    shown = [k['shown'] - k['pressed'] for k in pressed if k['shown'] is not None]
    return len(pressed), statistics.median(drawn), statistics.median(shown)


def main(arguments):
    if len(arguments) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    folder, binary = arguments[:2]
    runs = int(arguments[2]) if len(arguments) == 3 else 20
    reference = screens.Reference(binary)
    checker = screens.Checker(reference.glyphs)
    server, url = serve(folder)
    chromium = browser.Chromium()
    try:
        print('| file | bytes | gzipped (-9) |\n|---|---|---|')
        print('\n'.join(sizes(folder)))
        game_ms = first_picture_ms(chromium, url, runs)
        plain_ms = first_picture_ms(chromium, url + 'plain.html', runs)
        # One visit installs the service worker; with the server stopped, the page comes from it.
        page = open_page(chromium, url)
        page.evaluate(page_test.SERVICE_WORKER_READY)
        page.close()
        server.shutdown()
        server.server_close()
        offline_ms = first_picture_ms(chromium, url, runs, network=False)
        print('\npage load to the first picture, median of %d: game %.1f ms from the network, '
              '%.1f ms offline from its service worker; plain page %.1f ms'
              % (runs, game_ms, offline_ms, plain_ms))
        server, url = serve(folder, server.server_address[1])

        print('\n| page, waiting at | browser CPU | page main thread busy | timers in %.0f s |'
              % IDLE_S)
        print('|---|---|---|---|')
        plain = open_page(chromium, url + 'plain.html')
        print('| plain canvas | %s |' % idle(chromium, plain))
        plain.close()
        steps = reference.script('touch') + [(False, 'Enter'), (False, 'Escape')]
        expected, _, _ = reference.play(steps)
        game = page_test.Game(open_page(chromium, url), checker)
        game.wait_for(expected[0], 'the briefing')
        print('| briefing | %s |' % idle(chromium, game.page))
        game.play(steps[:4], expected[:5])
        print('| command loop | %s |' % idle(chromium, game.page))
        pressed, drawn, shown = key_times(game, ['Right', 'Left'] * (KEYS // 2))
        game.play(steps[4:-2], [expected[4]] + expected[5:-2])
        print('| find | %s |' % idle(chromium, game.page))
        game.play(steps[-2:], expected[-3:])
        print('| closing screen | %s |' % idle(chromium, game.page))
        print('\nkey to its frame at the command loop, median of %d arrows: drawn %.2f ms, '
              'presented %.2f ms' % (pressed, drawn, shown))
        game.page.close()
    finally:
        chromium.close()
        server.shutdown()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
