# shellcheck shell=bash
# Debian's archive as the machine's own apt sources name it, for the scripts
# that fetch from it (tools/glyph-tables.sh, tools/win/sdl2.sh,
# tools/fresh-debian.sh). Sourced, not run.
#
#   debian_mirror
#       prints the first Debian mirror of the machine's apt sources, from
#       either form: deb822 (/etc/apt/sources.list.d/*.sources, "URIs:") and
#       one-line (/etc/apt/sources.list and sources.list.d/*.list, "deb URI
#       SUITE ..."). The security archive is passed over (it holds only
#       updates), and a snapshot is taken only when nothing else is named.
#       With none, a one-line error and status 1: no mirror is assumed.
#       DEBIAN_APT_DIR reads another folder than /etc/apt.
#
#   debian_source_fetch PACKAGE VERSION SUITE DSC_SHA256 WORK
#       fetches that source package with apt-get, through a sources file of
#       its own (deb-src of SUITE on that mirror) so the machine's apt state is
#       left alone, into the folder WORK; checks the .dsc against DSC_SHA256;
#       then unpacks it with dpkg-source, which checks the tarballs against the
#       trusted .dsc, into WORK/src. Status 0 when unpacked; 2 when the
#       package could not be fetched (no mirror, no network, no such version);
#       1 on anything else (a wrong checksum, a failed unpack), with a line on
#       standard error either way (named after the script that runs). The
#       output of apt-get and dpkg-source goes to WORK/apt.log, and its errors
#       to standard error when they fail.
#       Network waits are bounded: DEBIAN_SOURCE_TIMEOUT seconds a connection
#       (20 by default; no retries), and, when DEBIAN_SOURCE_LIMIT is set, that
#       many seconds for each apt-get run in all (a run cut short counts as
#       not fetched).

debian_mirror() {
    local apt_dir=${DEBIAN_APT_DIR:-/etc/apt} sources=() list=() file uri
    for file in "$apt_dir"/sources.list.d/*.sources; do [[ -f $file ]] && sources+=("$file"); done
    for file in "$apt_dir"/sources.list "$apt_dir"/sources.list.d/*.list; do [[ -f $file ]] && list+=("$file"); done
    uri=$({
        ((${#sources[@]})) && sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' "${sources[@]}"
        ((${#list[@]})) && sed -n 's/^[[:space:]]*deb\(-src\)\{0,1\}[[:space:]]\{1,\}\(\[[^]]*\][[:space:]]\{1,\}\)\{0,1\}\([^[:space:]]*\).*/\3/p' "${list[@]}"
    } | grep -v -e '-security' -e '^cdrom:' | awk '{ print (/snapshot/ ? 1 : 0), $0 }' | sort -s -k1,1n |
        sed -n '1s/^[01] //p')
    if [[ -z $uri ]]; then
        echo "${0##*/}: no Debian mirror in this machine's apt sources ($apt_dir/sources.list, $apt_dir/sources.list.d/)" >&2
        return 1
    fi
    echo "$uri"
}

debian_source_fetch() {
    local package=$1 version=$2 suite=$3 sha256=$4 work=$5 mirror got
    local timeout=${DEBIAN_SOURCE_TIMEOUT:-20}
    command -v apt-get >/dev/null || { echo "${0##*/}: no apt-get on this machine" >&2; return 2; }
    command -v dpkg-source >/dev/null || { echo "${0##*/}: no dpkg-source (apt-get install dpkg-dev)" >&2; return 2; }
    mirror=$(debian_mirror) || return 2
    mkdir -p "$work/lists/partial" "$work/sources.d" "$work/cache/archives/partial"
    cat >"$work/sources.d/$suite-src.sources" <<SOURCES
Types: deb-src
URIs: $mirror
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    local limit=()
    [[ -n ${DEBIAN_SOURCE_LIMIT:-} ]] && limit=(timeout "$DEBIAN_SOURCE_LIMIT")
    local apt=("${limit[@]}" apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/sources.d"
               -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
               -o Acquire::Retries=0 -o Acquire::http::Timeout="$timeout"
               -o Acquire::https::Timeout="$timeout" -o APT::Update::Error-Mode=any)
    if ! "${apt[@]}" update >"$work/apt.log" 2>&1 ||
        ! (cd "$work" && "${apt[@]}" source --download-only "$package=$version") >>"$work/apt.log" 2>&1; then
        grep '^E:' "$work/apt.log" | tail -n 2 >&2
        echo "${0##*/}: cannot fetch $package $version from $mirror ($suite)" >&2
        return 2
    fi
    local dsc=$work/${package}_${version#*:}.dsc
    [[ -f $dsc ]] || { echo "${0##*/}: apt-get gave no $dsc" >&2; return 1; }
    got=$(sha256sum "$dsc" | cut -d' ' -f1)
    if [[ $got != "$sha256" ]]; then
        echo "${0##*/}: $dsc has checksum $got, expected $sha256" >&2
        return 1
    fi
    (cd "$work" && dpkg-source -x "$dsc" src) >>"$work/apt.log" 2>&1 ||
        { tail -n 3 "$work/apt.log" >&2; echo "${0##*/}: dpkg-source could not unpack $dsc" >&2; return 1; }
}
