#!/usr/bin/env bash
# Installs the Debian package on this (fresh) Debian with apt, checks it as a
# user meets it, removes it and checks that nothing is left behind. Meant for
# a throw-away system: run it through tools/fresh-debian.sh, e.g.
#   FRESH_DEBIAN_FILES=build-package/morventil_1.0.0_amd64.deb \
#     tools/fresh-debian.sh 'tests/dist/fresh-install.sh morventil_1.0.0_amd64.deb'
set -euo pipefail
deb=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive

# Everything on this file system but apt's and dpkg's own records and logs,
# and what lives only while the system runs (/run, /tmp).
tree() {
    find / -xdev \( -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/cache -o -path /var/log \
        -o -path /tmp -o -path /root -o -path /run \) -prune -o -print | sort
}

apt-get update -qq
id player >/dev/null 2>&1 || useradd -m -s /bin/bash player
tree >/tmp/before
apt-get install -y -qq "$deb" >/tmp/install.log 2>&1 || fail "apt install: $(tail -5 /tmp/install.log)"
echo "installed: $(dpkg-query -W -f='${Package} ${Version}, depends on ${Depends}' morventil)"

# On a user's PATH (a login shell's, as /etc/profile sets it).
found=$(su -l player -c 'command -v morventil') || fail "morventil is not on a user's PATH"
echo "on the PATH: $found"
[[ -f /usr/share/applications/morventil.desktop ]] || fail "no menu entry"
grep -q '^Exec=/usr/games/morventil --start-screen$' /usr/share/applications/morventil.desktop || fail "the menu entry starts something else"
echo "in the menu: /usr/share/applications/morventil.desktop"
[[ $(su -l player -c 'morventil --version') == "morventil 1.0.0" ]] || fail "--version"

# No display: the message on the terminal (standard error here) and 1.
status=0
su -l player -c 'env -u DISPLAY morventil' >/tmp/out 2>/tmp/err </dev/null || status=$?
[[ $status == 1 ]] || fail "with no display: exit status $status, expected 1"
[[ $(cat /tmp/err) == "VGA Monitor and Graphics Card Required" ]] || fail "with no display: '$(cat /tmp/err)'"
[[ -s /tmp/out ]] && fail "with no display: wrote to standard output"
echo "no display: '$(cat /tmp/err)', exit status 1"

dpkg -L morventil >/tmp/files
apt-get purge -y -qq --autoremove morventil >/tmp/remove.log 2>&1 || fail "apt purge: $(tail -5 /tmp/remove.log)"
tree >/tmp/after
diff /tmp/before /tmp/after >/tmp/left && echo "removed: nothing left behind ($(wc -l </tmp/files) paths were installed)" ||
    fail "left behind or changed after removal:
$(cat /tmp/left)"
