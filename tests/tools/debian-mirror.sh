#!/usr/bin/env bash
# debian_mirror (tools/lib/debian-source.sh) over apt folders made here: the
# mirror from either form of sources, the security archive and a snapshot
# passed over while a plain mirror is named, and a one-line error with none.
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/lib/common.sh"
source "$root/tools/lib/debian-source.sh"
failures=0

deb822='Types: deb
# http://old.example/debian
URIs: http://mirror.example/debian http://second.example/debian
Suites: bookworm bookworm-updates
Components: main

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security'
security_first='Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security

Types: deb
URIs: http://mirror.example/debian
Suites: bookworm'
one_line='# deb http://old.example/debian bookworm main
deb http://one.example/debian bookworm main'
with_options='deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://opt.example/debian bookworm main'
snapshot='deb http://snapshot.example/archive/debian/20250520T000000Z bookworm main'
security_only='deb http://mirror.example/debian-security bookworm-security main'

# case NAME EXPECTED FILE=TEXT...: the files (under sources.list.d/ unless
# named sources.list) make an apt folder; EXPECTED is the mirror, or "error".
case_() {
    local name=$1 expected=$2 dir=$WORK/$1 got status=0 spec
    shift 2
    mkdir -p "$dir/sources.list.d"
    for spec in "$@"; do
        if [[ ${spec%%=*} == sources.list ]]; then
            printf '%s\n' "${spec#*=}" >"$dir/sources.list"
        else
            printf '%s\n' "${spec#*=}" >"$dir/sources.list.d/${spec%%=*}"
        fi
    done
    got=$(DEBIAN_APT_DIR=$dir debian_mirror 2>"$dir/stderr") || status=$?
    if [[ $expected == error ]]; then
        if [[ $status != 0 && -z $got && $(wc -l <"$dir/stderr") == 1 ]] && grep -q 'no Debian mirror' "$dir/stderr"; then
            echo "ok: $name: one-line error"
        else
            echo "FAIL: $name: expected one error line, got status $status, '$got', $(cat "$dir/stderr")"
            failures=$((failures + 1))
        fi
    elif [[ $status == 0 && $got == "$expected" ]]; then
        echo "ok: $name: $got"
    else
        echo "FAIL: $name: expected $expected, got status $status, '$got'"
        failures=$((failures + 1))
    fi
}

case_ deb822 http://mirror.example/debian debian.sources="$deb822"
case_ deb822-security-first http://mirror.example/debian debian.sources="$security_first"
case_ one-line http://one.example/debian sources.list="$one_line"
case_ one-line-in-folder http://one.example/debian extra.list="$one_line"
case_ options http://opt.example/debian sources.list="$with_options"
case_ snapshot-last http://one.example/debian a.list="$snapshot" sources.list="$one_line"
case_ snapshot-alone http://snapshot.example/archive/debian/20250520T000000Z sources.list="$snapshot"
case_ security-only error sources.list="$security_only"
case_ empty-files error sources.list="" debian.sources=""
case_ none error
((failures == 0))
