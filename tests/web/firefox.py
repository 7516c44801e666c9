"""Firefox, headless, driven through WebDriver BiDi (its remote agent).

Firefox() starts a Firefox of its own (a fresh profile in a temporary
folder, a port it picks) and talks to its one tab over a websocket
(python3-websocket). It keeps what the console reports as an error or a
warning, and every exception the page does not catch, in `errors`.
"""
import os
import re
import shutil
import subprocess
import tempfile
import time

import websocket

from browser import DrivenBrowser

FIREFOX = os.environ.get('FIREFOX', 'firefox-esr' if shutil.which('firefox-esr') else 'firefox')


class FirefoxError(Exception):
    pass


class Firefox(DrivenBrowser):
    def __init__(self, width=1280, height=1024):
        self.profile = tempfile.mkdtemp(prefix='morventil-firefox-')
        self.log_path = os.path.join(self.profile, 'firefox.log')
        self.log = open(self.log_path, 'w')
        self.process = subprocess.Popen(
            [FIREFOX, '--headless', '--no-remote', '--profile', self.profile, '--remote-debugging-port=0',
             '--width=%d' % width, '--height=%d' % height, 'about:blank'],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, start_new_session=True,
            env=dict(os.environ, MOZ_CRASHREPORTER_DISABLE='1'))
        self.errors = []
        try:
            self.socket = websocket.create_connection(self._address() + '/session', timeout=60,
                                                      suppress_origin=True)
            self.send('session.new', capabilities={})
            self.send('session.subscribe', events=['log.entryAdded'])
            self.context = self.send('browsingContext.getTree')['contexts'][0]['context']
        except Exception:
            self.close()
            raise

    def _address(self):
        deadline = time.time() + 60
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise FirefoxError('firefox ended at start (status %d)' % self.process.returncode)
            found = re.search(r'WebDriver BiDi listening on (ws://\S+)', open(self.log_path).read())
            if found:
                return found.group(1)
            time.sleep(0.1)
        raise FirefoxError('firefox opened no remote port')

    def _event(self, message):
        if message.get('method') == 'log.entryAdded':
            entry = message['params']
            if entry.get('level') in ('error', 'warn'):
                self.errors.append('%s %s: %s' % (entry.get('type'), entry['level'], entry.get('text')))

    def send(self, method, **params):
        reply = self.reply(method, params)
        if reply.get('type') == 'error':
            raise FirefoxError('%s: %s' % (method, reply.get('message')))
        return reply.get('result', {})

    def open(self, url):
        self.send('browsingContext.navigate', context=self.context, url=url, wait='complete')

    def evaluate(self, expression, context=None):
        """The value of expression in the tab, or in another browsing context
        (a frame's)."""
        result = self.send('script.evaluate', expression=expression, target={'context': context or self.context},
                           awaitPromise=True, resultOwnership='none')
        if result.get('type') == 'exception':
            raise FirefoxError('%s: %s' % (expression, result['exceptionDetails'].get('text')))
        return result['result'].get('value')

    def pump(self, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            self.evaluate('0')
            time.sleep(0.05)

    def frames(self):
        """The browsing contexts of the frames in the tab."""
        tree = self.send('browsingContext.getTree', root=self.context)['contexts'][0]
        return [child['context'] for child in tree.get('children', [])]

    def before_each_page(self, script):
        """Runs script, a function's body, before each page's own scripts."""
        self.send('script.addPreloadScript', functionDeclaration='() => {\n%s\n}' % script)

    def wait_for(self, expression, timeout=10, context=None):
        deadline = time.time() + timeout
        while not self.evaluate(expression, context):
            if time.time() > deadline:
                raise FirefoxError('waited %g s for %s' % (timeout, expression))
            time.sleep(0.05)

    def press(self, key):
        """One key, as WebDriver names it (a character, or '\\ue007' for Enter)."""
        self.send('input.performActions', context=self.context, actions=[
            {'type': 'key', 'id': 'keyboard', 'actions': [{'type': 'keyDown', 'value': key},
                                                          {'type': 'keyUp', 'value': key}]}])
