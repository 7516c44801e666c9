#!/usr/bin/env bash
# The screensaver under the real xscreensaver daemon, headless: a settings
# file in a HOME of its own names it as the one display mode, the daemon is
# told to activate, and the saver is seen running under it, its picture on
# the screen; deactivated, the daemon stops it. (How it ends, the daemon does
# not say: saver_test.cpp checks the status after SIGTERM.) The
# daemon launches no display modes as root, so as root it runs as nobody.
# $1 is the saver.
source "$(dirname "$0")/../whole/common.sh"
need Xvfb xdpyinfo xscreensaver xscreensaver-command import setpriv
start_x 1280x1024x24

chmod 755 "$WORK"
SAVER=$WORK/morventil-saver
cp "$PROGRAM" "$SAVER"
mkdir "$WORK/home"
cat >"$WORK/home/.xscreensaver" <<SETTINGS
mode:		one
selected:	0
timeout:	0:30:00
lock:		False
splash:		False
fade:		False
unfade:		False
programs:	"Morventil"  $SAVER -root \n
SETTINGS
as_user=(env HOME="$WORK/home")
if [[ $(id -u) == 0 ]]; then
    chown -R nobody "$WORK/home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$WORK/home")
fi

"${as_user[@]}" xscreensaver -no-splash -verbose >"$WORK/daemon.log" 2>&1 &
DAEMON_PID=$!
trap 'kill "$DAEMON_PID" 2>/dev/null; cleanup' EXIT
for ((i = 0; i < 100; i++)); do
    "${as_user[@]}" xscreensaver-command -time >/dev/null 2>&1 && break
    sleep 0.1
done
"${as_user[@]}" xscreensaver-command -activate >/dev/null 2>&1 || fail "the daemon would not activate: $(cat "$WORK/daemon.log")"

saver_pid() { pgrep -f -- "^$SAVER" | head -1; }
for ((i = 0; i < 100; i++)); do
    [[ -n $(saver_pid) ]] && break
    sleep 0.1
done
pid=$(saver_pid)
[[ -n $pid ]] || fail "the daemon did not start the saver: $(tail -5 "$WORK/daemon.log")"
# Its picture on the screen: the outermost bar at the left edge of the 4:3
# picture, half way down.
for ((i = 0; i < 100; i++)); do
    colour=$(root_pixel 2 512)
    [[ -n $colour && $colour != 0,0,0 ]] && break
    sleep 0.1
done
[[ $colour != 0,0,0 ]] || fail "the saver runs, but the screen shows no picture"

# Under load a deactivation has once gone unanswered (the saver still ran 5 s
# later): the daemon is asked again each second.
for ((i = 0; i < 100; i++)); do
    ((i % 10 == 0)) && "${as_user[@]}" xscreensaver-command -deactivate >/dev/null 2>&1
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the saver still runs after the daemon deactivated: $(tail -5 "$WORK/daemon.log")"
"${as_user[@]}" xscreensaver-command -exit >/dev/null 2>&1
echo ok
