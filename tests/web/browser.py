"""Headless browsers driven from Python: Chromium over the DevTools protocol and Firefox over
WebDriver BiDi, both through python3-websocket, with nothing downloaded. Each runs in a fresh
profile of its own and is ended with its object."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

import websocket


class BrowserMissing(Exception):
    """The browser is not installed here."""


def _launch(command, pattern, profile, timeout_s=30):
    """Starts a browser and returns (process, the first match of `pattern` on its stderr)."""
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, errors='replace')
    found = []
    ready = threading.Event()

    def read():
        for line in process.stderr:
            if not found:
                match = re.search(pattern, line)
                if match:
                    found.append(match)
                    ready.set()
        ready.set()

    threading.Thread(target=read, daemon=True).start()
    if not ready.wait(timeout_s) or not found:
        process.kill()
        process.wait()
        shutil.rmtree(profile, ignore_errors=True)
        raise RuntimeError('the browser did not start: ' + ' '.join(command))
    return process, found[0]


def _end(process, profile, ask_to_close):
    """Asks the browser to close, ends it where it does not, and removes its profile."""
    try:
        ask_to_close()
    except Exception:
        pass
    try:
        process.wait(15)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    shutil.rmtree(profile, ignore_errors=True)


class _Connection:
    """One websocket of a browser's protocol: commands with ids, and the events in between."""

    def __init__(self, url, timeout_s=60):
        self.socket = websocket.create_connection(url, timeout=timeout_s, suppress_origin=True)
        self.next_id = 0
        self.events = []

    def command(self, message):
        self.next_id += 1
        message = dict(message, id=self.next_id)
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get('id') == self.next_id:
                return reply
            self.events.append(reply)

    def wait_event(self, accept, timeout_s):
        """The first event (seen or coming) that `accept` takes, or None after `timeout_s`."""
        deadline = time.monotonic() + timeout_s
        while True:
            for event in self.events:
                if accept(event):
                    self.events.remove(event)
                    return event
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.socket.settimeout(left)
            try:
                self.events.append(json.loads(self.socket.recv()))
            except websocket.WebSocketTimeoutException:
                return None
            finally:
                self.socket.settimeout(60)

    def close(self):
        self.socket.close()


class ProtocolError(Exception):
    pass


class Chromium:
    """Debian's chromium, headless, with the flags this machine's closed network needs."""

    def __init__(self):
        binary = shutil.which('chromium')
        if binary is None:
            raise BrowserMissing('chromium is not installed')
        self.profile = tempfile.mkdtemp(prefix='vorna-chromium-')
        command = [binary, '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                   '--disable-background-networking', '--disable-component-update',
                   '--disable-sync', '--user-data-dir=' + self.profile,
                   '--remote-debugging-port=0', '--window-size=1024,768', 'about:blank']
        if os.geteuid() == 0:
            command.insert(1, '--no-sandbox')
        self.process, match = _launch(command, r'DevTools listening on (ws://\S+)', self.profile)
        self.port = int(re.search(r':(\d+)/', match.group(1)).group(1))
        self.browser = _Connection(match.group(1))

    def new_page(self):
        target = self.browser.command({'method': 'Target.createTarget',
                                       'params': {'url': 'about:blank'}})
        target_id = target['result']['targetId']
        return ChromiumPage(self, target_id,
                            'ws://127.0.0.1:%d/devtools/page/%s' % (self.port, target_id))

    def close(self):
        _end(self.process, self.profile, lambda: self.browser.command({'method': 'Browser.close'}))


# Keys by name: KeyboardEvent's key and code, the Windows virtual key code and the text typed.
_NAMED_KEYS = {
    'Up': ('ArrowUp', 'ArrowUp', 38, ''),
    'Down': ('ArrowDown', 'ArrowDown', 40, ''),
    'Left': ('ArrowLeft', 'ArrowLeft', 37, ''),
    'Right': ('ArrowRight', 'ArrowRight', 39, ''),
    'Enter': ('Enter', 'Enter', 13, '\r'),
    'Escape': ('Escape', 'Escape', 27, ''),
    'Backspace': ('Backspace', 'Backspace', 8, ''),
    'Space': (' ', 'Space', 32, ' '),
    'Tab': ('Tab', 'Tab', 9, ''),
    'Alt': ('Alt', 'AltLeft', 18, ''),
    'Home': ('Home', 'Home', 36, ''),
    'End': ('End', 'End', 35, ''),
    'Insert': ('Insert', 'Insert', 45, ''),
}
CTRL = 'Ctrl+'


def key_fields(name):
    """(key, code, virtual key code, text, Ctrl held) of a key by name or a character."""
    ctrl = name.startswith(CTRL)
    if ctrl:
        name = name[len(CTRL):].lower()
    if name in _NAMED_KEYS:
        return _NAMED_KEYS[name] + (ctrl,)
    if len(name) == 1 and name.isalpha():
        return (name, 'Key' + name.upper(), ord(name.upper()), '' if ctrl else name, ctrl)
    if len(name) == 1 and name.isdigit():
        return (name, 'Digit' + name, ord(name), name, ctrl)
    raise ValueError('no such key: ' + name)


class ChromiumPage:
    """One tab, on its own connection."""

    def __init__(self, chromium, target_id, url):
        self.chromium = chromium
        self.target_id = target_id
        self.connection = _Connection(url)
        self.send('Page.enable')
        self.send('Runtime.enable')

    def send(self, method, **params):
        reply = self.connection.command({'method': method, 'params': params})
        if 'error' in reply:
            raise ProtocolError('%s: %s' % (method, reply['error']))
        return reply.get('result', {})

    def evaluate(self, expression, user_gesture=False):
        """The expression's value; `user_gesture` runs it as if the user had clicked."""
        result = self.send('Runtime.evaluate', expression=expression, awaitPromise=True,
                           returnByValue=True, userGesture=user_gesture)
        if 'exceptionDetails' in result:
            raise ProtocolError('evaluating %s: %s' % (expression[:60], result['exceptionDetails']))
        return result['result'].get('value')

    def before_each_document(self, source):
        self.send('Page.addScriptToEvaluateOnNewDocument', source=source)

    def navigate(self, url, timeout_s=30):
        self.send('Page.navigate', url=url)
        if self.connection.wait_event(lambda e: e.get('method') == 'Page.loadEventFired',
                                      timeout_s) is None:
            raise RuntimeError('the page did not load: ' + url)

    def reload(self, timeout_s=30):
        self.send('Page.reload')
        if self.connection.wait_event(lambda e: e.get('method') == 'Page.loadEventFired',
                                      timeout_s) is None:
            raise RuntimeError('the page did not load again')

    def press(self, name):
        key, code, virtual, text, ctrl = key_fields(name)
        modifiers = 2 if ctrl else 0
        down = {'type': 'keyDown', 'key': key, 'code': code, 'windowsVirtualKeyCode': virtual,
                'modifiers': modifiers}
        if text:
            down['text'] = text
        self.send('Input.dispatchKeyEvent', **down)
        self.send('Input.dispatchKeyEvent', type='keyUp', key=key, code=code,
                  windowsVirtualKeyCode=virtual, modifiers=modifiers)

    def console_messages(self):
        return [e['params'] for e in self.connection.events
                if e.get('method') == 'Runtime.consoleAPICalled']

    def close(self):
        self.connection.close()
        self.chromium.browser.command({'method': 'Target.closeTarget',
                                       'params': {'targetId': self.target_id}})


# Firefox's preferences for a run on a closed network: nothing of its own fetched or reported.
_FIREFOX_PREFERENCES = {
    'browser.shell.checkDefaultBrowser': False,
    'datareporting.policy.dataSubmissionEnabled': False,
    'toolkit.telemetry.reportingpolicy.firstRun': False,
    'network.captive-portal-service.enabled': False,
    'network.connectivity-service.enabled': False,
    'browser.safebrowsing.malware.enabled': False,
    'browser.safebrowsing.phishing.enabled': False,
    'extensions.update.enabled': False,
    'app.normandy.enabled': False,
    'messaging-system.rsexperimentloader.enabled': False,
    'services.settings.server': 'http://127.0.0.1:9/',
}

# Keys by name in WebDriver's key values.
_WEBDRIVER_KEYS = {
    'Up': '\ue013', 'Down': '\ue015', 'Left': '\ue012', 'Right': '\ue014', 'Enter': '\ue007',
    'Escape': '\ue00c', 'Backspace': '\ue003', 'Space': ' ', 'Tab': '\ue004', 'Alt': '\ue00a',
}
_WEBDRIVER_CONTROL = '\ue009'


class Firefox:
    """Debian's Firefox ESR, headless, over WebDriver BiDi."""

    def __init__(self):
        binary = shutil.which('firefox-esr') or shutil.which('firefox')
        if binary is None:
            raise BrowserMissing('firefox-esr is not installed')
        self.profile = tempfile.mkdtemp(prefix='vorna-firefox-')
        with open(os.path.join(self.profile, 'user.js'), 'w') as preferences:
            for name, value in _FIREFOX_PREFERENCES.items():
                preferences.write('user_pref(%s, %s);\n' % (json.dumps(name), json.dumps(value)))
        command = [binary, '--headless', '--no-remote', '--profile', self.profile,
                   '--remote-debugging-port', '0', 'about:blank']
        self.process, match = _launch(command, r'WebDriver BiDi listening on (ws://\S+)',
                                      self.profile)
        self.connection = _Connection(match.group(1) + '/session')
        self.send('session.new', capabilities={})

    def send(self, method, **params):
        reply = self.connection.command({'method': method, 'params': params})
        if reply.get('type') == 'error' or 'error' in reply:
            raise ProtocolError('%s: %s %s' % (method, reply.get('error'), reply.get('message')))
        return reply.get('result', {})

    def new_page(self):
        context = self.send('browsingContext.create', type='tab')['context']
        return FirefoxPage(self, context)

    def close(self):
        _end(self.process, self.profile, lambda: self.send('browser.close'))


def _remote_value(value):
    """A BiDi remote value as a Python one."""
    kind = value.get('type')
    if kind in ('undefined', 'null'):
        return None
    if kind == 'array':
        return [_remote_value(item) for item in value['value']]
    if kind == 'object':
        return {key: _remote_value(item) for key, item in value['value']}
    return value.get('value')


class FirefoxPage:
    """One tab, by its browsing context."""

    def __init__(self, firefox, context):
        self.firefox = firefox
        self.context = context

    def evaluate(self, expression):
        result = self.firefox.send('script.evaluate', expression=expression,
                                   target={'context': self.context}, awaitPromise=True)
        if result.get('type') == 'exception':
            raise ProtocolError('evaluating %s: %s' % (expression[:60], result['exceptionDetails']))
        return _remote_value(result['result'])

    def before_each_document(self, source):
        self.firefox.send('script.addPreloadScript', functionDeclaration='() => {%s}' % source,
                          contexts=[self.context])

    def navigate(self, url):
        self.firefox.send('browsingContext.navigate', context=self.context, url=url,
                          wait='complete')

    def reload(self):
        self.firefox.send('browsingContext.reload', context=self.context, wait='complete')

    def press(self, name):
        ctrl = name.startswith(CTRL)
        if ctrl:
            name = name[len(CTRL):].lower()
        value = _WEBDRIVER_KEYS.get(name, name)
        actions = [{'type': 'keyDown', 'value': value}, {'type': 'keyUp', 'value': value}]
        if ctrl:
            actions = ([{'type': 'keyDown', 'value': _WEBDRIVER_CONTROL}] + actions +
                       [{'type': 'keyUp', 'value': _WEBDRIVER_CONTROL}])
        self.firefox.send('input.performActions', context=self.context,
                          actions=[{'type': 'key', 'id': 'keyboard', 'actions': actions}])

    def close(self):
        self.firefox.send('browsingContext.close', context=self.context)
