#!/usr/bin/python3
"""The web page in a real browser: Debian's chromium, headless, driven
through the DevTools protocol (browser.py).

    tests/web/web_test.py CASE

CASE is one of the names in CASES below. The page is build-web/index.html
(MORVENTIL_WEB_BUILD names another folder); the dump case compares with the
desktop's morventil-dump (MORVENTIL_HOST_DUMP, default build/morventil-dump);
the start screen must warn with the build's MORVENTIL_FLASH_FIGURE.
Every case also fails on any error in the browser's console. Exit status 0
when the case passes, 1 when it fails, 77 (skipped) without chromium or
python3-websocket.
"""
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
build = os.environ.get('MORVENTIL_WEB_BUILD', os.path.join(root, 'build-web'))
page_url = 'file://' + os.path.join(build, 'index.html')
font = open(os.path.join(root, 'platform', 'emulated', 'bios-font-8x16.bin'), 'rb').read()
flash_figure = os.environ.get('MORVENTIL_FLASH_FIGURE') or re.search(
    r'set\(MORVENTIL_FLASH_FIGURE "([^"]*)"\)', open(os.path.join(root, 'CMakeLists.txt')).read()).group(1)

try:
    from browser import Browser, BrowserError
except ImportError as e:
    print('skipped: %s' % e)
    sys.exit(77)
if shutil.which(os.environ.get('CHROMIUM', 'chromium')) is None:
    print('skipped: chromium not installed')
    sys.exit(77)


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


# --- the page's parts --------------------------------------------------------
def shown(b, element):
    return b.evaluate("!document.getElementById('%s').hidden" % element)


def exit_line(b):
    return b.evaluate("document.getElementById('exit').textContent")


def text_screen(b):
    return b.evaluate("document.getElementById('screen-text').textContent").split('\n')


def start_screen_is_up(b):
    expect(shown(b, 'start') and not shown(b, 'picture') and not shown(b, 'ended'),
           'the start screen is not the only thing shown')
    words = ' '.join(b.evaluate("document.getElementById('start').innerText").split())
    for wanted in ('MORVENTIL', 'Photosensitivity warning', 'The picture flashes ' + flash_figure,
                   'Click or press any key to start', 'Full screen'):
        expect(wanted in words, 'the start screen lacks %r' % wanted)


def wait_for_picture(b):
    """Waits for the canvas and then a second, as the desktop's test does."""
    b.wait_for("!document.getElementById('picture').hidden", 10)
    b.pump(1)


def wait_for_end(b):
    b.wait_for("!document.getElementById('ended').hidden", 10)
    return exit_line(b)


def still_running(b):
    return shown(b, 'picture') and not shown(b, 'ended')


def press_shift(b):
    b.key_event('rawKeyDown', 'Shift', 'ShiftLeft', 16, 8)
    b.key_event('keyUp', 'Shift', 'ShiftLeft', 16, 0)


def press_ctrl_pause(b):
    b.key_event('rawKeyDown', 'Control', 'ControlLeft', 17, 2)
    b.press('Pause', 'Pause', 19, 2)
    b.key_event('keyUp', 'Control', 'ControlLeft', 17, 0)


# --- screenshots -------------------------------------------------------------
def rgb(png):
    """The screenshot's pixels as bytes, 3 a pixel, and its width and height."""
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, 'shot.png')
        open(path, 'wb').write(png)
        size = subprocess.check_output(['identify', '-format', '%w %h', path]).split()
        pixels = subprocess.check_output(['convert', path, '-depth', '8', 'rgb:-'])
    return pixels, int(size[0]), int(size[1])


def keep(png, name):
    path = os.path.join(tempfile.gettempdir(), 'morventil-web-%s.png' % name)
    open(path, 'wb').write(png)
    return path


def picture_problems(png):
    """What tests/whole/picture.awk finds wrong with the picture on the page."""
    pixels, width, height = rgb(png)
    od = subprocess.run(['od', '-An', '-v', '-tu1', '-w3'], input=pixels, stdout=subprocess.PIPE,
                        check=True)
    awk = subprocess.run(['awk', '-v', 'W=%d' % width, '-v', 'H=%d' % height, '-f',
                          os.path.join(root, 'tests', 'whole', 'picture.awk')],
                         input=od.stdout, stdout=subprocess.PIPE)
    if awk.returncode == 0:
        return ''
    lines = awk.stdout.decode().strip().split('\n')
    more = ' (and %d more)' % (len(lines) - 5) if len(lines) > 5 else ''
    return '; '.join(lines[:5]) + more or 'picture.awk failed'


def screen_rows_drawn(b, png, rows):
    """Each dot of the text screen's first cells, sampled at its centre on the
    page, against the VGA's 8x16 glyphs: rows maps a row number to its text."""
    pixels, width, _ = rgb(png)
    box = b.evaluate("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                     " return [r.left, r.top, r.width, r.height]; })()")
    left, top, w, h = box
    wrong = 0
    for row, line in rows.items():
        for column in range(len(line) + 2):
            code = ord(line[column]) if column < len(line) else 32
            for y in range(16):
                for x in range(9):
                    bit = x < 8 and font[code * 16 + y] >> (7 - x) & 1
                    px = int(left + (column * 9 + x + 0.5) * w / 720)
                    py = int(top + (row * 16 + y + 0.5) * h / 400)
                    i = (py * width + px) * 3
                    lit = sum(pixels[i:i + 3]) > 3 * 85
                    wrong += lit != bool(bit)
    return wrong


# --- the cases ---------------------------------------------------------------
def case_picture(b, url=None):
    """The start screen, then the picture; the start key is not the program's."""
    b.open(url or page_url)
    start_screen_is_up(b)
    # The start key, held down long enough to repeat, is not the program's.
    b.key_event('keyDown', 'Enter', 'Enter', 13, text='\r')
    b.wait_for("!document.getElementById('picture').hidden", 10)
    b.send('Input.dispatchKeyEvent', type='keyDown', key='Enter', code='Enter',
           windowsVirtualKeyCode=13, text='\r', autoRepeat=True)
    b.key_event('keyUp', 'Enter', 'Enter', 13)
    b.pump(1)
    expect(still_running(b), 'the key that started the run ended it')
    shot = b.screenshot()
    problems = picture_problems(shot)
    expect(not problems, problems + ' (screenshot kept as %s)' % keep(shot, 'picture'))
    b.press_letter('k')
    expect(wait_for_end(b) == 'morventil ended with exit code 0', 'no exit code 0')


def case_picture_served(b):
    """The same page from measure/serve, on a wide screen."""
    serve = subprocess.Popen([os.path.join(root, 'measure', 'serve'), '0'], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True,
                             env=dict(os.environ, PYTHONUNBUFFERED='1'))
    try:
        line = serve.stdout.readline()
        expect(' at http://127.0.0.1:' in line, 'measure/serve printed no address: %r' % line)
        case_picture(b, line.split(' at ')[1].split()[0])
    finally:
        serve.terminate()
        serve.wait()


def case_keys(b):
    """Shift, Ctrl and Alt alone do not end the run; a key does, with 0 and a
    blank text screen."""
    b.open(page_url)
    b.click(20, 20)
    wait_for_picture(b)
    press_shift(b)
    for key, code, vk, modifier in (('Control', 'ControlLeft', 17, 2), ('Alt', 'AltLeft', 18, 1)):
        b.key_event('rawKeyDown', key, code, vk, modifier)
        b.key_event('keyUp', key, code, vk, 0)
    b.pump(0.5)
    expect(still_running(b), 'a modifier alone ended the run')
    b.press_letter('k')
    expect(wait_for_end(b) == 'morventil ended with exit code 0', 'no exit code 0')
    expect(text_screen(b) == [''], 'the text screen is not blank: %r' % text_screen(b))
    expect(shown(b, 'ended') and 'Press any key to run again' in b.evaluate(
        "document.getElementById('ended').innerText"), 'no "Press any key to run again"')


def case_break(b):
    """Ctrl+Pause is only recorded: the next key ends the run with ^C and 255."""
    b.open(page_url)
    b.press_letter('s')
    wait_for_picture(b)
    press_ctrl_pause(b)
    b.pump(0.5)
    expect(still_running(b), 'Ctrl+Pause ended the run')
    b.press_letter('k')
    expect(wait_for_end(b) == 'morventil ended with exit code 255', 'not exit code 255: %r' % exit_line(b))
    expect(text_screen(b) == ['^C'], 'the text screen holds %r, not ^C' % text_screen(b))
    b.pump(0.3)
    shot = b.screenshot()
    wrong = screen_rows_drawn(b, shot, {0: '^C'})
    expect(wrong <= 2, '%d dots of ^C not as the VGA font has them (kept as %s)' % (wrong, keep(shot, 'break')))


def case_second_run(b):
    """After a run a key brings back the start screen, and a second run goes as
    the first."""
    b.open(page_url)
    b.press_letter('s')
    wait_for_picture(b)
    b.press_letter('k')
    expect(wait_for_end(b) == 'morventil ended with exit code 0', 'the first run gave no 0')
    b.press_letter('n')
    b.wait_for("!document.getElementById('start').hidden", 5)
    start_screen_is_up(b)
    b.press_letter('s')
    wait_for_picture(b)
    expect(still_running(b), 'the second run did not stay')
    problems = picture_problems(b.screenshot())
    expect(not problems, 'the second run: ' + problems)
    press_ctrl_pause(b)
    b.press_letter('k')
    expect(wait_for_end(b) == 'morventil ended with exit code 255', 'the second run gave no 255')


def case_fullscreen(b):
    """Ticking Full screen does not start the run; the start then asks the
    browser for full screen."""
    b.open(page_url)
    x, y = b.evaluate("(() => { const r = document.getElementById('full').getBoundingClientRect();"
                      " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    b.click(x, y)
    b.pump(0.3)
    expect(b.evaluate("document.getElementById('full').checked"), 'the box is not ticked')
    start_screen_is_up(b)
    b.click(20, 20)
    wait_for_picture(b)
    expect(b.evaluate("document.fullscreenElement === document.documentElement"), 'not full screen')
    b.press_letter('k')
    expect(wait_for_end(b) == 'morventil ended with exit code 0', 'no exit code 0')


def case_no_canvas(b):
    """No 2D context: the VGA message on the text screen and exit code 1."""
    b.open(page_url, before_load='HTMLCanvasElement.prototype.getContext = () => null;')
    b.press_letter('s')
    expect(wait_for_end(b) == 'morventil ended with exit code 1', 'not exit code 1: %r' % exit_line(b))
    message = 'VGA Monitor and Graphics Card Required'
    expect(text_screen(b) == [message], 'the text screen holds %r' % text_screen(b))
    expect(not shown(b, 'picture'), 'the picture was shown')
    b.pump(0.3)
    shot = b.screenshot()
    wrong = screen_rows_drawn(b, shot, {0: message})
    expect(wrong <= 6, '%d dots of the message not as the VGA font has them (kept as %s)'
           % (wrong, keep(shot, 'no-canvas')))


def case_dump(b):
    """Video memory and the colour table after 3 and 50 sweeps from 13:45:30.25,
    the same bytes as the desktop's morventil-dump."""
    host_dump = os.environ.get('MORVENTIL_HOST_DUMP', os.path.join(root, 'build', 'morventil-dump'))
    expect(os.access(host_dump, os.X_OK), '%s is not built' % host_dump)
    b.open(page_url)
    with tempfile.TemporaryDirectory() as work:
        for sweeps in (3, 50):
            path = os.path.join(work, 'host%d.bin' % sweeps)
            subprocess.run([host_dump, str(sweeps), path], check=True, stdout=subprocess.DEVNULL)
            host = open(path, 'rb').read()
            page = base64.b64decode(b.evaluate('morventilDump(%d)' % sweeps, await_promise=True))
            expect(len(page) == 64768, 'after %d sweeps the page gave %d bytes' % (sweeps, len(page)))
            expect(page[:64000] == host[:64000], 'after %d sweeps video memory differs' % sweeps)
            expect(page[64000:] == host[64000:], 'after %d sweeps the colour table differs' % sweeps)
    start_screen_is_up(b)


CASES = {
    'picture': (case_picture, (1280, 1024)),
    'picture-served': (case_picture_served, (1920, 1080)),
    'keys': (case_keys, (1280, 1024)),
    'break': (case_break, (1280, 1024)),
    'second-run': (case_second_run, (1024, 768)),
    'fullscreen': (case_fullscreen, (1280, 1024)),
    'no-canvas': (case_no_canvas, (1280, 1024)),
    'dump': (case_dump, (1280, 1024)),
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        sys.exit('usage: tests/web/web_test.py {%s}' % ','.join(CASES))
    if not os.path.exists(os.path.join(build, 'index.html')):
        print('FAIL: %s/index.html is not built (cmake --preset web && cmake --build --preset web)' % build)
        return 1
    case, size = CASES[sys.argv[1]]
    with Browser(*size) as b:
        try:
            case(b)
            b.pump(0.2)
            expect(not b.errors, 'the console reports: ' + '; '.join(b.errors))
        except (Failure, BrowserError) as e:
            print('FAIL: %s' % e)
            return 1
    print('ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
