# Shared by the install and package tests. Sourced with SOURCE_DIR set.
source "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"

# The files an install holds, under PREFIX (no leading slash) with the
# programs in BINDIR, one a line, sorted: what this program installs, with
# the pieces that are there only when they were built (the capture tool
# unless TOOLS is 0, as in the `program` preset).
#   expected_files PREFIX BINDIR APPSTREAM_ID SAVER(0|1) DEBIAN(0|1) [TOOLS(0|1)]
expected_files() {
    local prefix=$1 bindir=$2 id=$3 saver=$4 debian=$5 tools=${6:-1} size
    {
        echo "$prefix/$bindir/morventil"
        echo "$prefix/share/man/man6/morventil.6.gz"
        if [[ $tools == 1 ]]; then
            echo "$prefix/$bindir/morventil-capture"
            [[ -e $SOURCE_DIR/dist/man/morventil-capture.1 ]] && echo "$prefix/share/man/man1/morventil-capture.1.gz"
        fi
        echo "$prefix/share/applications/morventil.desktop"
        echo "$prefix/share/metainfo/$id.metainfo.xml"
        for size in 16 32 48 64 128 256; do
            echo "$prefix/share/icons/hicolor/${size}x$size/apps/morventil.png"
        done
        echo "$prefix/share/doc/morventil/README.md.gz"
        if [[ $debian == 1 ]]; then
            echo "$prefix/share/doc/morventil/copyright"
            echo "$prefix/share/doc/morventil/changelog.gz"
        else
            echo "$prefix/share/doc/morventil/LICENSE"
        fi
        # The package builds the DOS program; an install holds it where it was built.
        [[ $debian == 1 || -e $SOURCE_DIR/build-dos/MORVENTL.COM ]] && echo "$prefix/share/morventil/MORVENTL.COM"
        if [[ $saver == 1 ]]; then
            echo "$prefix/libexec/xscreensaver/morventil-saver"
            echo "$prefix/share/xscreensaver/config/morventil-saver.xml"
            echo "$prefix/share/man/man6/morventil-saver.6.gz"
        fi
    } | sort
}

# check_tree ROOT PREFIX BINDIR VERSION APPSTREAM_ID SAVER FIGURE: what an
# install put under ROOT/PREFIX is right and clean: the validators pass, the
# pieces agree on the program's path, name, version and flash figure.
check_tree() {
    local root=$1 prefix=$2 bindir=$3 version=$4 id=$5 saver=$6 figure=$7
    local p=$root/$prefix f out

    # Programs executable, everything else plain readable files.
    while read -r f; do
        case $f in
            "$prefix/$bindir/"* | "$prefix/libexec/"*) [[ $(stat -c %a "$root/$f") == 755 ]] || fail "$f is not mode 755" ;;
            *) [[ $(stat -c %a "$root/$f") == 644 ]] || fail "$f is not mode 644" ;;
        esac
    done < <(cd "$root" && find . -type f | sed 's|^\./||')

    # The menu entry.
    desktop-file-validate "$p/share/applications/morventil.desktop" >"$WORK/validate" 2>&1 ||
        fail "desktop-file-validate: $(cat "$WORK/validate")"
    [[ -s $WORK/validate ]] && fail "desktop-file-validate: $(cat "$WORK/validate")"
    grep -qx "Exec=/$prefix/$bindir/morventil --start-screen" "$p/share/applications/morventil.desktop" ||
        fail "the menu entry does not start /$prefix/$bindir/morventil with its start screen"
    grep -qx "Icon=morventil" "$p/share/applications/morventil.desktop" || fail "the menu entry's icon is not morventil"
    compgen -G "$p/share/icons/hicolor/*/apps/morventil.png" >/dev/null ||
        fail "the menu entry's icon, morventil, is not installed"
    grep "^Comment=" "$p/share/applications/morventil.desktop" | grep -qF "WARNING: the picture flashes $figure" ||
        fail "the menu entry's comment lacks the warning"

    # The AppStream data.
    appstreamcli validate --no-net "$p/share/metainfo/$id.metainfo.xml" >"$WORK/validate" 2>&1 ||
        fail "appstreamcli validate: $(cat "$WORK/validate")"
    grep -q "<id>$id</id>" "$p/share/metainfo/$id.metainfo.xml" || fail "the AppStream id is not $id"
    grep -q "<launchable type=\"desktop-id\">morventil.desktop</launchable>" "$p/share/metainfo/$id.metainfo.xml" ||
        fail "the AppStream data does not name the menu entry"
    grep -q "<release version=\"$version\"" "$p/share/metainfo/$id.metainfo.xml" || fail "the AppStream release is not $version"
    tr -s ' \n' ' ' <"$p/share/metainfo/$id.metainfo.xml" | grep -qF "WARNING: the picture flashes $figure" ||
        fail "the AppStream description lacks the warning"

    # The man pages: clean under groff's warnings, and the program's own with
    # its version, its warning and where its DOS program is.
    for f in "$p"/share/man/man*/*.gz; do
        zcat "$f" | groff -man -ww -z >"$WORK/groff" 2>&1 || fail "groff on $f: $(cat "$WORK/groff")"
        [[ -s $WORK/groff ]] && fail "groff on $f: $(cat "$WORK/groff")"
    done
    zcat "$p/share/man/man6/morventil.6.gz" | sed 's/\\ / /g' >"$WORK/man"  # roff's unbreakable spaces
    grep -q "^\.TH MORVENTIL 6 .*\"morventil $version\"" "$WORK/man" || fail "the man page's version is not $version"
    grep -q "^\.SH WARNING" "$WORK/man" || fail "the man page has no WARNING section"
    grep -qF "The picture flashes $figure." "$WORK/man" || fail "the man page's warning lacks the figure"
    grep -qF "/$prefix/share/morventil/MORVENTL.COM" "$WORK/man" || fail "the man page does not say where MORVENTL.COM is"
    # Its exit status 8 names the memory the DOS program, as built, needs.
    if [[ -e $SOURCE_DIR/build-dos/MORVENTL.map ]]; then
        local kib
        kib=$(awk '/__memory_kib =/ { print $1; exit }' "$SOURCE_DIR/build-dos/MORVENTL.map")
        grep -qF "Not enough memory: Morventil needs $((kib)) KB." "$WORK/man" ||
            fail "the man page does not give the $((kib)) KB the DOS program needs"
    fi

    # The README: the user's, compressed the way Debian wants (no name or
    # time inside), with the warning, and no picture or link to a file that
    # the install does not hold.
    f=$p/share/doc/morventil/README.md.gz
    local header
    read -r -a header <<<"$(od -An -tu1 -N8 "$f")"
    gzip -t "$f" 2>/dev/null && (((header[3] & 8) == 0 && header[4] + header[5] + header[6] + header[7] == 0)) ||
        fail "$f is not gzip data without a name or time in it (gzip -n)"
    zcat "$f" | sed 's/^> //' | tr -d '*' | tr -s ' \n' ' ' | grep -qiF "the picture flashes $figure" ||
        fail "the installed README lacks the warning with the figure"
    out=$(zcat "$f" | tr '\n' ' ' | grep -oE '\]\([^)]*\)' | grep -vE '^\]\((https?|mailto):' || true)
    [[ -z $out ]] || fail "the installed README links to files it does not hold: $out"

    # The icons: pictures of their folder's size, more than one colour each.
    for f in "$p"/share/icons/hicolor/*/apps/morventil.png; do
        local size=${f%/apps/*}
        size=${size##*/}
        [[ $(identify -format '%m %wx%h' "$f") == "PNG $size" ]] || fail "$f is not a $size PNG"
        (($(identify -format '%k' "$f") > 1)) || fail "$f is a single colour"
    done

    # The screensaver's settings, where it is installed.
    if [[ $saver == 1 ]]; then
        local settings=$p/share/xscreensaver/config/morventil-saver.xml
        grep -q '<screensaver name="morventil-saver"' "$settings" ||
            fail "the screensaver's settings do not name morventil-saver"
        tr -s ' \n' ' ' <"$settings" | grep -qF "the picture flashes $figure" ||
            fail "the screensaver's settings lack the warning with the figure"
        # Its man page names the module where it was installed.
        zcat "$p/share/man/man6/morventil-saver.6.gz" | sed 's/\\-/-/g' |
            grep -qF "/$prefix/libexec/xscreensaver/morventil-saver -root" ||
            fail "the screensaver's man page does not give its installed path"
    fi

    # The installed program runs, tells its version and warns.
    out=$(env -u DISPLAY "$p/$bindir/morventil" --version) || fail "the installed program's --version failed"
    [[ $out == "morventil $version"$'\n'"Licence: MIT."* ]] || fail "the installed program says '$out'"
    "$p/$bindir/morventil" --help | tr -s ' \n' ' ' | grep -qF "WARNING: the picture flashes $figure" ||
        fail "the installed program's --help lacks the warning"
}
