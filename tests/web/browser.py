"""Debian's chromium, headless, driven through the DevTools protocol.

Browser() starts a chromium of its own (a fresh profile in a temporary folder,
a debugging port the browser picks) and talks to its one page over a
websocket (python3-websocket). It keeps what the page's console reports as
an error or a warning and every exception the page or a frame in it does
not catch, in `errors`.
"""
import base64
import ctypes
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request

import websocket

CHROMIUM = os.environ.get('CHROMIUM', 'chromium')


class BrowserError(Exception):
    pass


def _end_with_parent():
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, 9)


class DrivenBrowser:
    """What a browser of the tests' own has: a process in a group of its own
    (self.process), its log and profile folder, a websocket (self.socket);
    closing ends all of it and removes the folder."""
    socket = None
    next_id = 0

    def post(self, method, params, **fields):
        """Sends one command, with any other fields of the message given, and
        returns its id: its reply is not waited for."""
        self.next_id += 1
        self.socket.send(json.dumps(dict(fields, id=self.next_id, method=method, params=params)))
        return self.next_id

    def reply(self, method, params, **fields):
        """Sends one command and returns the reply to it, handing every event
        that comes first to self._event."""
        wanted = self.post(method, params, **fields)
        while True:
            message = json.loads(self.socket.recv())
            if message.get('id') == wanted:
                return message
            self._event(message)

    def close(self):
        if self.socket is not None:
            try:
                self.socket.close()
            except Exception:
                pass
        if self.process.poll() is None:
            os.killpg(self.process.pid, 15)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Browser(DrivenBrowser):
    def __init__(self, width=1280, height=1024, touch=False):
        self.profile = tempfile.mkdtemp(prefix='morventil-chromium-')
        args = [CHROMIUM, '--headless=new', '--disable-gpu', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run',
                '--no-default-browser-check', '--disable-dev-shm-usage',
                '--user-data-dir=' + self.profile,
                '--remote-debugging-port=0', '--window-size=%d,%d' % (width, height),
                'about:blank']
        if os.geteuid() == 0:
            args.insert(1, '--no-sandbox')  # chromium refuses to run as root otherwise
        self.log = open(os.path.join(self.profile, 'chromium.log'), 'w')
        # Its own process group, for ending all of it at close; and ended by
        # the kernel should this script be killed first (a test's timeout).
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=self.log, start_new_session=True,
                                        preexec_fn=_end_with_parent)
        self.errors = []
        self.contexts = {}  # the id of each frame's page script context, by the frame's id
        # Frames the browser runs in a process of their own (another site's, a
        # sandboxed one): each a target of its own, with a session of the
        # protocol; by the frame's id, its session and its address.
        self.sessions, self.frame_addresses = {}, {}
        self.new_document_script = None  # what open() runs before each document's own scripts
        try:
            self.socket = websocket.create_connection(self._page_socket(), timeout=30,
                                                      suppress_origin=True)
            for domain in ('Page', 'Runtime', 'Log'):
                self.send(domain + '.enable')
            # Frames only: a worker held by the protocol is never idle, which holds back its successor.
            self.send('Target.setAutoAttach', autoAttach=True, waitForDebuggerOnStart=True, flatten=True,
                      filter=[{'type': 'iframe'}, {'exclude': True}])
            self.send('Emulation.setDeviceMetricsOverride', width=width, height=height,
                      deviceScaleFactor=1, mobile=touch)
            if touch:  # a phone's screen: touches, and no mouse
                self.send('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)
        except Exception:
            self.close()
            raise

    def _page_socket(self):
        port_file = os.path.join(self.profile, 'DevToolsActivePort')
        deadline = time.time() + 30
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise BrowserError('chromium ended at start (status %d)' % self.process.returncode)
            if os.path.exists(port_file):
                lines = open(port_file).read().split()
                if len(lines) >= 2:
                    port = int(lines[0])
                    targets = json.load(urllib.request.urlopen('http://127.0.0.1:%d/json/list' % port))
                    pages = [t for t in targets if t.get('type') == 'page']
                    if pages:
                        return pages[0]['webSocketDebuggerUrl']
            time.sleep(0.05)
        raise BrowserError('chromium opened no debugging port')

    # --- the protocol ----------------------------------------------------
    def _event(self, message):
        method, params = message.get('method'), message.get('params', {})
        if method == 'Runtime.exceptionThrown':
            d = params['exceptionDetails']
            self.errors.append('exception: ' + d.get('exception', {}).get('description', d.get('text', '')))
        elif method == 'Runtime.consoleAPICalled' and params['type'] in ('error', 'assert', 'warning'):
            self.errors.append('console.%s: %s' % (params['type'], ' '.join(
                str(a.get('value', a.get('description', ''))) for a in params['args'])))
        elif method == 'Log.entryAdded' and params['entry']['level'] in ('error', 'warning'):
            entry = params['entry']
            self.errors.append('log %s: %s%s' % (entry['level'], entry['text'],
                                                 ' (%s)' % entry['url'] if entry.get('url') else ''))
        elif method == 'Runtime.executionContextCreated' and 'sessionId' not in message:
            context = params['context']
            if context.get('auxData', {}).get('isDefault'):
                self.contexts[context['auxData']['frameId']] = context['id']
        elif method == 'Target.attachedToTarget':
            # A frame in a process of its own, held before it runs: its errors
            # are watched too, and open()'s script runs in it, before it goes on.
            session, target = params['sessionId'], params['targetInfo']
            if target.get('type') == 'iframe':
                self.sessions[target['targetId']] = session
                self.frame_addresses[target['targetId']] = target.get('url', '')
                for domain in ('Page', 'Runtime', 'Log'):
                    self.post(domain + '.enable', {}, sessionId=session)
                if self.new_document_script:
                    self.post('Page.addScriptToEvaluateOnNewDocument', {'source': self.new_document_script},
                              sessionId=session)
            self.post('Runtime.runIfWaitingForDebugger', {}, sessionId=session)
        elif method == 'Target.targetInfoChanged':
            target = params['targetInfo']
            if target['targetId'] in self.frame_addresses:
                self.frame_addresses[target['targetId']] = target.get('url', '')
        elif method == 'Target.detachedFromTarget':
            for frame, session in list(self.sessions.items()):
                if session == params.get('sessionId'):
                    del self.sessions[frame], self.frame_addresses[frame]

    def send(self, method, _session=None, **params):
        reply = self.reply(method, params, **({'sessionId': _session} if _session else {}))
        if 'error' in reply:
            raise BrowserError('%s: %s' % (method, reply['error'].get('message')))
        return reply.get('result', {})

    def pump(self, seconds):
        """Takes the page's events for a while."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            self.evaluate('0')
            time.sleep(0.02)

    # --- the page ----------------------------------------------------------
    def open(self, url, before_load=None):
        """Loads url; before_load, a script, runs before the page's own on
        this load only."""
        script = None
        self.new_document_script = before_load
        if before_load:
            script = self.send('Page.addScriptToEvaluateOnNewDocument', source=before_load)['identifier']
        self.evaluate('window.leftBehind = true')  # not on the page that loads next
        self.send('Page.navigate', url=url)
        self.wait_for("!window.leftBehind && document.readyState === 'complete'")
        if script:
            self.send('Page.removeScriptToEvaluateOnNewDocument', identifier=script)
        self.new_document_script = None

    def frames(self):
        """The frames in the page, as {the frame's address: its id}."""
        found = {address: frame for frame, address in self.frame_addresses.items()}

        def walk(tree):
            for child in tree.get('childFrames', []):
                found[child['frame']['url']] = child['frame']['id']
                walk(child)
        walk(self.send('Page.getFrameTree')['frameTree'])
        return found

    def evaluate(self, expression, await_promise=False, frame=None):
        """The value of expression in the page, or in the frame of that id."""
        where = {}
        if frame in self.sessions:
            where['_session'] = self.sessions[frame]
        elif frame is not None:
            self.wait_for_context(frame)
            where['contextId'] = self.contexts[frame]
        result = self.send('Runtime.evaluate', expression=expression, returnByValue=True,
                           awaitPromise=await_promise, **where)
        if 'exceptionDetails' in result:
            raise BrowserError('%s: %s' % (expression, result['exceptionDetails'].get('text')))
        return result['result'].get('value')

    def wait_for_context(self, frame, timeout=10):
        deadline = time.time() + timeout
        while frame not in self.contexts:
            if time.time() > deadline:
                raise BrowserError('frame %s has no script context' % frame)
            self.send('Runtime.evaluate', expression='0')
            time.sleep(0.05)

    def wait_for(self, expression, timeout=10, frame=None, await_promise=False):
        deadline = time.time() + timeout
        while True:
            value = self.evaluate(expression, await_promise, frame)
            if value:
                return value
            if time.time() > deadline:
                raise BrowserError('waited %g s for %s' % (timeout, expression))
            time.sleep(0.05)

    def screenshot(self):
        return base64.b64decode(self.send('Page.captureScreenshot', format='png')['data'])

    # --- the keyboard and mouse --------------------------------------------
    MODIFIERS = {'Alt': 1, 'Control': 2, 'Meta': 4, 'Shift': 8}

    def key_event(self, kind, key, code, vk, modifiers=0, text=None):
        params = dict(type=kind, key=key, code=code, windowsVirtualKeyCode=vk,
                      nativeVirtualKeyCode=vk, modifiers=modifiers)
        if text is not None and kind == 'keyDown':
            params['text'] = text
            params['unmodifiedText'] = text
        self.send('Input.dispatchKeyEvent', **params)

    def press(self, key, code, vk, modifiers=0, text=None):
        self.key_event('keyDown' if text is not None else 'rawKeyDown', key, code, vk, modifiers, text)
        self.key_event('keyUp', key, code, vk, modifiers)

    def press_letter(self, letter='k'):
        self.press(letter, 'Key' + letter.upper(), ord(letter.upper()), text=letter)

    def tap(self, x, y, hold=0):
        self.send('Input.dispatchTouchEvent', type='touchStart', touchPoints=[dict(x=x, y=y)])
        if hold:
            time.sleep(hold)
        self.send('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])

    def click(self, x, y):
        for kind in ('mousePressed', 'mouseReleased'):
            self.send('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', clickCount=1)
