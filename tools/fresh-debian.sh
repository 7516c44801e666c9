#!/usr/bin/env bash
# Times a command of this repository on a fresh, minimal Debian 12, the way a
# newcomer (or CI) meets it: debootstrap --variant=minbase bookworm into a
# folder under /tmp, a clone of this repository's HEAD in /root/morventil,
# then the command, from nothing installed to its end.
#
#   tools/fresh-debian.sh COMMAND [RUNS]
#   e.g. tools/fresh-debian.sh tools/run 3; tools/fresh-debian.sh tools/test 3
#
# Each run gets a new Debian. Prints one line a run (wall seconds and the
# command's exit status) and the median; the command's output goes to
# fresh-debian-N.log in the current folder. Needs root, debootstrap and a
# Debian mirror: DEBIAN_MIRROR, or else the first one the machine's own apt
# sources name (tools/lib/debian-source.sh). Only committed work
# is in the clone; FRESH_DEBIAN_FILES names further files to copy into it
# (a package made here, say).
set -euo pipefail
[[ $# -ge 1 ]] || { echo "usage: tools/fresh-debian.sh COMMAND [RUNS]" >&2; exit 2; }
command=$1
runs=${2:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/lib/debian-source.sh"
mirror=${DEBIAN_MIRROR:-$(debian_mirror)} || exit 2
[[ $(id -u) == 0 ]] || { echo "fresh-debian.sh: needs root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "fresh-debian.sh: needs debootstrap (apt-get install debootstrap)" >&2; exit 2; }

dir=
cleanup() {
    [[ -n $dir ]] || return 0
    local m
    for m in dev/pts dev sys proc; do mountpoint -q "$dir/$m" && umount -l "$dir/$m"; done
    rm -rf --one-file-system "$dir"
    dir=
}
trap cleanup EXIT

times=()
for ((run = 1; run <= runs; run++)); do
    dir=$(mktemp -d /tmp/fresh-debian.XXXXXX)
    chmod 755 "$dir"  # the new system's /, which users must be able to enter
    log=$PWD/fresh-debian-$run.log
    echo "run $run: debootstrap into $dir" >&2
    debootstrap --variant=minbase bookworm "$dir" "$mirror" >"$log" 2>&1 ||
        { echo "fresh-debian.sh: debootstrap failed, see $log" >&2; exit 1; }
    cp /etc/resolv.conf "$dir/etc/resolv.conf"
    mount -t proc proc "$dir/proc"
    mount -t sysfs sys "$dir/sys"
    mount --bind /dev "$dir/dev"
    mount --bind /dev/pts "$dir/dev/pts"
    git clone -q "$root" "$dir/root/morventil"
    for f in ${FRESH_DEBIAN_FILES:-}; do cp "$f" "$dir/root/morventil/"; done
    start=$(date +%s.%N)
    status=0
    chroot "$dir" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /bin/bash -c "cd /root/morventil && $command" >>"$log" 2>&1 </dev/null || status=$?
    end=$(date +%s.%N)
    seconds=$(echo "$start $end" | awk '{printf "%.1f", $2 - $1}')
    times+=("$seconds")
    echo "run $run: $command: $seconds s, exit status $status (log: $log)"
    cleanup
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "median of %d: %.1f s\n", NR, m}'
