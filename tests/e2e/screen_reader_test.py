#!/usr/bin/python3
"""The game with --screen-reader on a pseudo-terminal, played by a player who reads only the
transcript (tests/e2e/transcript_player.py): whole games with the guide's method that find the
treasure on three sites and more; the review keys; and the terminal's output, which holds plain
lines and the keyboard's own modes, never cursor addressing, the alternate screen or colour.
On a terminal whose type cannot place the cursor, is unknown or is unset, a site is played to
its find with the keys read as ANSI terminals send them, and the terminal gets no escape
sequence at all.

Usage: screen_reader_test.py GAME DATA_FOLDER [LIBFAKETIME]
Without libfaketime the games play on the time of day's seeds."""

import glob
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_game  # noqa: E402
import transcript_player  # noqa: E402

# The only escape sequences the terminal may get: the keyboard's modes (cursor and keypad keys,
# mouse reports off, bracketed paste), set at the start and reset at the end.
ALLOWED_ESCAPES = re.compile(rb'\x1b\[\?(?:1|2004|1000(?:;100[0-9]|;1015)*)[hl]|\x1b[=>]')
ANY_ESCAPE = re.compile(rb'\x1b(?:\[[0-?]*[ -/]*[@-~]|\][^\x07]*\x07|[@-Z\\-_=>])')


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def start_game(game, data, faketime, frozen_at, terminal):
    folder = tempfile.mkdtemp(prefix='vorna-listening-')
    for name in glob.glob(os.path.join(data, 'VORNA.*')):
        shutil.copy(name, folder)
    environment = dict(os.environ, LANG='C.UTF-8', LC_ALL='C.UTF-8')
    environment.pop('TERM', None)
    if terminal is not None:
        environment['TERM'] = terminal
    if faketime:
        # A sanitizer build would refuse to start with a library preloaded before its runtime.
        environment.update(FAKETIME=frozen_at, FAKETIME_DONT_FAKE_MONOTONIC='1',
                           LD_PRELOAD=faketime, ASAN_OPTIONS='verify_asan_link_order=0')
    command = [game, '--screen-reader', '--mute', '--folder=' + folder]
    return pty_game.PtyGame(command, environment), folder


def check_output(output, modes_allowed):
    """Plain lines: no escape sequence but the keyboard's modes where they are allowed, every
    line ended, and the cursor after the last."""
    for match in ANY_ESCAPE.finditer(bytes(output)):
        check(modes_allowed and ALLOWED_ESCAPES.fullmatch(match.group(0)),
              'the terminal got the escape sequence %r' % match.group(0))
    text = ALLOWED_ESCAPES.sub(b'', bytes(output)) if modes_allowed else bytes(output)
    check(b'\x1b' not in text, 'an escape left over in the output')
    check(text.endswith(b'\n'), 'the output does not end with a line: %r' % text[-80:])
    check(b'\r\n' in text, 'no lines in the output')


def review_keys(player):
    """F1 to F4 at the first site: the help, the figures, the plan, the squares around."""
    firsts = {'F1': 'Help for digging.', 'F2': 'Position 3 feet across, 6 feet down.',
              'F3': 'The plan at half scale, 5 rows of 20 signs, each for 2 by 2 squares of '
                    'the building:',
              'F4': 'At the marker: undug.'}
    for key, first in firsts.items():
        lines = player.press(key, count=1, settle_s=0.2)
        check(lines and lines[0].startswith(first), '%s said %r' % (key, lines[:2]))


def play_game(game_binary, data, faketime, frozen_at, finds_wanted, with_review,
              terminal='xterm-256color'):
    game, folder = start_game(game_binary, data, faketime, frozen_at, terminal)
    player = transcript_player.Player(game)
    try:
        player.start()
        if with_review:
            review_keys(player)
        finds = player.play_on(finds_wanted)
        status = game.wait()
    except (transcript_player.GaveUp, TimeoutError) as failure:
        raise Failure('%s; the game wrote last: %r' % (failure, bytes(game.output[-400:])))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    check(status == 0, 'the game ended with status %r' % status)
    # Only a terminal that places the cursor gets the keyboard's modes.
    check_output(game.output, terminal is not None and terminal.startswith('xterm'))
    said = player.said
    check(said[-1] == 'SOFTWARE >>>>>>>>>> Graybrook, VT 05999',
          'the transcript does not end with the closing screen: %r' % said[-3:])
    return finds, said


def main(arguments):
    if len(arguments) < 2:
        print(__doc__)
        return 2
    game, data = arguments[0], arguments[1]
    faketime = arguments[2] if len(arguments) > 2 and arguments[2] else None
    try:
        # A game of three sites, with the review keys; then a whole game to the last site's
        # find and the congratulation.
        finds, _ = play_game(game, data, faketime, '2024-03-01 10:20:30', 3, True)
        check(finds == 3, 'three sites, %d finds' % finds)
        finds, said = play_game(game, data, faketime, '2024-03-01 21:43:05', 10, False)
        check(finds == 10, 'ten sites, %d finds' % finds)
        check('CONGRATULATIONS!' in said, 'no congratulation at the end: %r' % said[-8:])
        # Terminals the picture cannot be drawn on: a site to its find, with the review keys.
        for terminal in ('dumb', 'no-such-terminal', None):
            named = 'TERM=' + terminal if terminal else 'TERM unset'
            try:
                finds, _ = play_game(game, data, faketime, '2024-03-01 10:20:30', 1, True,
                                     terminal)
            except (Failure, transcript_player.GaveUp, TimeoutError) as failure:
                raise Failure('%s: %s' % (named, failure))
            check(finds == 1, '%s: one site, %d finds' % (named, finds))
    except (Failure, transcript_player.GaveUp, TimeoutError) as failure:
        print('screen_reader_test: %s' % failure)
        return 1
    print('screen_reader_test: 16 finds from the transcript alone')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
