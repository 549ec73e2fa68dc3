"""The game on a pseudo-terminal of its own, played by keys and read back as the lines it
writes: what a screen reader in a terminal hears. Every byte the game writes is kept."""

import os
import pty
import select
import signal
import time

# The bytes an xterm sends for the keys the player presses.
KEY_BYTES = {
    'Up': b'\x1b[A', 'Down': b'\x1b[B', 'Right': b'\x1b[C', 'Left': b'\x1b[D',
    'Enter': b'\r', 'Escape': b'\x1b', 'Space': b' ', 'Backspace': b'\x7f',
    'F1': b'\x1bOP', 'F2': b'\x1bOQ', 'F3': b'\x1bOR', 'F4': b'\x1bOS',
}


class PtyGame:
    def __init__(self, command, environment, timeout_s=20):
        self.timeout_s = timeout_s
        self.output = bytearray()
        self.pending = ''
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execve(command[0], command, environment)
            finally:
                os._exit(127)

    def press(self, key):
        os.write(self.fd, KEY_BYTES.get(key, key.encode()))

    def read_some(self, timeout_s):
        ready, _, _ = select.select([self.fd], [], [], timeout_s)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            chunk = b''
        if not chunk:
            raise EOFError('the game has ended')
        self.output.extend(chunk)
        self.pending += chunk.decode('utf-8', errors='replace')
        return True

    def lines(self, count, settle_s):
        """The lines written since the last call, once `count` have come and then nothing more
        for `settle_s` seconds."""
        deadline = time.monotonic() + self.timeout_s
        while True:
            complete = self.pending.count('\n')
            if complete >= count:
                try:
                    if not self.read_some(settle_s):
                        break
                except EOFError:
                    break
                continue
            if time.monotonic() > deadline:
                raise TimeoutError('waited for %d lines, got: %r' % (count, self.pending))
            try:
                self.read_some(0.5)
            except EOFError:
                break
        # Each line ends with a carriage return and a line feed, which a terminal whose output
        # turns line feeds into both sends as two carriage returns and a line feed.
        lines, _, self.pending = self.pending.rpartition('\n')
        return [line.rstrip('\r') for line in lines.split('\n')] if lines else []

    def wait(self, timeout_s=10):
        """The exit status, once the game has ended; the rest of its output is kept."""
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            try:
                self.read_some(0.1)
            except EOFError:
                pass
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                os.close(self.fd)
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)
        raise TimeoutError('the game did not end')
