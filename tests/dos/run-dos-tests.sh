#!/usr/bin/env bash
# Runs the DOS build under DOSBox, headless, on the display adapters that
# matter: a VGA (vgaonly, svga_s3) must show the demo and give the waiting key
# back; EGA, CGA and Hercules must get the message line and exit code 1.
# Also checks the divide-fault handler and the picture the program's code
# leaves in video memory and the colour table.
#
# Builds the `dos` preset first (set MORVENTIL_DOS_BUILD to a built
# directory to skip that). Needs dosbox; installs nothing.
# Prints one line per case and "N passed, M failed"; exits non-zero on any
# failure.
set -u

root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tools/dos/dosbox.sh"
build=${MORVENTIL_DOS_BUILD:-}
if [[ -z $build ]]; then
    build=$root/build-dos
    if ! (cd "$root" && cmake --preset dos >/dev/null && cmake --build --preset dos >/dev/null); then
        echo "FAIL build: cmake --preset dos"
        echo "0 passed, 1 failed"
        exit 1
    fi
fi
command -v dosbox >/dev/null || { echo "FAIL dosbox is not installed"; echo "0 passed, 1 failed"; exit 1; }

work=$(mktemp -d)
[[ -n ${MORVENTIL_DOS_KEEP:-} ]] && echo "keeping $work" || trap 'rm -rf "$work"' EXIT

passed=0
failed=0
check() {  # check <name> <command...>: one line per case
    local name=$1
    shift
    if "$@"; then
        echo "ok   $name"
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        failed=$((failed + 1))
    fi
}

# SAVERC.BAT file: writes the exact ERRORLEVEL (0 to 255) into the file.
saverc() {
    local n
    for ((n = 255; n >= 0; n--)); do printf 'IF ERRORLEVEL %d GOTO E%d\r\n' "$n" "$n"; done
    for ((n = 255; n >= 0; n--)); do printf ':E%d\r\nECHO %d> %%1\r\nGOTO END\r\n' "$n" "$n"; done
    printf ':END\r\n'
}

# prepare <name>[:<machine>] <batch lines...>: a C: drive with the programs
# and a RUN.BAT that ends DOSBox when it is done; the machine is the name
# unless given.
prepare() {
    local name=${1%%:*} machine=${1#*:}
    shift
    local drive=$work/$name
    mkdir -p "$drive"
    cp "$build/MORVENTL.COM" "$build"/tests/dos/*.COM "$drive/"
    saverc >"$drive/SAVERC.BAT"
    dosbox_drive "$drive" "$@"
    dosbox_conf "$work/$name.conf" "$drive" "$machine"
}

run() {  # run <name>: DOSBox without a display or sound
    dosbox_run "$work/$1.conf" 60 "$work/$1.log"
}

# --- file checks -----------------------------------------------------------
file_is() {  # file_is <file> <text>: the first line of the file, without CR
    [[ -f $1 ]] && [[ $(head -n1 "$1" | tr -d '\r') == "$2" ]]
}
empty_file() { [[ -f $1 && ! -s $1 ]]; }
same_files() { [[ -f $1 && -f $2 ]] && cmp -s "$1" "$2"; }

# The text screen dump: 4000 bytes of cells, then mode, width, cursor column
# and row.
dump_tail() { od -An -tu1 -v -j 4000 -N 4 "$1" | tr -s ' ' | sed 's/^ //'; }
row_text() {  # row_text <dump> <row> <width>
    dd if="$1" bs=1 skip=$(($2 * $3 * 2)) count=$(($3 * 2)) 2>/dev/null |
        od -An -tu1 -v -w2 | awk '{ printf "%c", $1 }'
}
row_colours() {  # row_colours <dump> <row> <width> <count>: attributes, one a line
    dd if="$1" bs=1 skip=$(($2 * $3 * 2)) count=$(($4 * 2)) 2>/dev/null |
        od -An -tu1 -v -w2 | awk '{ print $2 }' | sort -u
}

# line_above_cursor <dump> <text> [colour]: the text stands at the start of
# the row above the cursor, in the colour (decimal; DOSBox's 07h unless
# given) found at the cursor when the program started.
line_above_cursor() {
    local dump=$1 message=$2 colour=${3:-7}
    [[ -f $dump && $(stat -c %s "$dump") -eq 4004 ]] || return 1
    local tail width column row
    read -r -a tail <<<"$(dump_tail "$dump")"
    width=${tail[1]} column=${tail[2]} row=${tail[3]}
    [[ $column -eq 0 && $row -ge 1 ]] || return 1
    local text
    text=$(row_text "$dump" $((row - 1)) "$width")
    [[ $text == "$message"* ]] || return 1
    [[ $(row_colours "$dump" $((row - 1)) "$width" ${#message}) == "$colour" ]]
}

# --- the picture -----------------------------------------------------------
# Every pixel outside the three title lines' cells shows its bar's colour,
# 75 + k for the bar k that contains it last; inside the cells a pixel is
# the bar's colour or the title's 0, and some are 0.
scene_pixels_right() {
    local dump=$1
    [[ -f $dump && $(stat -c %s "$dump") -eq 64768 ]] || return 1
    od -An -tu1 -v -w1 -N 64000 "$dump" | awk '
        function floor_div(a, b) { return int(a / b) }
        {
            i = NR - 1; x = i % 320; y = int(i / 320)
            k = floor_div(x, 7)
            if (floor_div(y, 4) < k) k = floor_div(y, 4)
            if (floor_div(319 - x, 7) < k) k = floor_div(319 - x, 7)
            if (floor_div(199 - y, 4) < k) k = floor_div(199 - y, 4)
            if (k > 20) k = 20
            bar = 75 + k
            text = (y >= 49 && y <= 56 && x >= 91 && x <= 226) ||
                   (y >= 98 && y <= 105 && x >= 103 && x <= 214) ||
                   (y >= 147 && y <= 154 && x >= 111 && x <= 206)
            if (text && $1 == 0) { black[y >= 147 ? 3 : y >= 98 ? 2 : 1]++; next }
            if ($1 != bar) { bad++ }
        }
        END { exit !(bad == 0 && black[1] > 0 && black[2] > 0 && black[3] > 0) }'
}

# After the three sweeps from the seed of 13:45:30.25 (all downwards: green
# down, red up, blue up), entry e of the bars holds red 20, green
# 1979 mod 64 = 59 and blue 95 - e; entry 0 stays black.
sweeps_right() {
    local dump=$1
    [[ -f $dump ]] || return 1
    od -An -tu1 -v -w3 -j 64000 -N 768 "$dump" | awk '
        {
            e = NR - 1
            if (e == 0 && ($1 != 0 || $2 != 0 || $3 != 0)) bad++
            if (e >= 75 && e <= 95 && ($1 != 20 || $2 != 59 || $3 != 95 - e)) bad++
        }
        END { exit !(NR == 256 && bad == 0) }'
}

# Further sweeps change only the bars colour-table entries, never a pixel.
only_bars_entries_changed() {
    local a=$1 b=$2
    [[ -f $a && -f $b ]] || return 1
    cmp -s -n 64000 "$a" "$b" || return 1
    paste <(od -An -tu1 -v -w3 -j 64000 "$a") <(od -An -tu1 -v -w3 -j 64000 "$b") | awk '
        { e = NR - 1; if ((e < 75 || e > 95) && ($1 != $4 || $2 != $5 || $3 != $6)) bad++;
          if (e >= 75 && e <= 95 && ($1 != $4 || $2 != $5 || $3 != $6)) moved++ }
        END { exit !(bad == 0 && moved > 0) }'
}

# --- the runs --------------------------------------------------------------
# The key for "k" (scan code 25h), and F11 (85h, 00h), an enhanced
# keyboard's key that the original BIOS functions drop.
vga_batch=(
    'VECTORS VEC1.TXT'
    'STUFFKEY 256B'
    'MORVENTL > OUT.TXT'
    'CALL SAVERC RC.TXT'
    'TEXTDUMP SCREEN.BIN'
    'CALL SAVERC MODE.TXT'
    'READKEY KEY.TXT'
    'VECTORS VEC2.TXT'
)
# Last, as a run that misses the key only ends at the time limit.
f11_batch=(
    'STUFFKEY 8500'
    'MORVENTL'
    'CALL SAVERC RCF11.TXT'
    'READKEY KEYF11.TXT'
)
prepare vgaonly "${vga_batch[@]}" \
    'DIVFAULT > FAULT.TXT' 'CALL SAVERC RCFAULT.TXT' \
    'BREAKS B' 'CALL SAVERC RCBREAK.TXT' 'TEXTDUMP BREAK.BIN' 'READKEY BKEY.TXT' \
    'BREAKS C > COUT.TXT' 'CALL SAVERC RCCTRLC.TXT' \
    'SETMODE 13' 'STUFFKEY 256B' 'MORVENTL' 'CALL SAVERC RCGFX.TXT' \
    'TEXTDUMP GFX.BIN' 'CALL SAVERC MODEGFX.TXT' 'READKEY KEYGFX.TXT' \
    'DUMPSCEN' 'CALL SAVERC RCDUMP.TXT' \
    'FONTDUMP FONT.BIN' \
    'REINIT' 'CALL SAVERC RCREIN.TXT' 'TEXTDUMP REINIT.BIN' 'CALL SAVERC MODEREIN.TXT' \
    'VECTORS VEC3.TXT' 'RECURSE > STACK.TXT' 'CALL SAVERC RCSTACK.TXT' 'VECTORS VEC4.TXT' \
    'RECURSE R DEPTH.BIN' \
    "${f11_batch[@]}"
prepare svga_s3 "${vga_batch[@]}" "${f11_batch[@]}"
# The cell under the cursor painted yellow on blue, blinking (9Eh), first:
# the message takes that colour with the blinking off (1Eh).
for machine in ega cga hercules; do
    prepare "$machine" 'PAINT 9E' 'MORVENTL > OUT.TXT' 'CALL SAVERC RC.TXT' 'TEXTDUMP SCREEN.BIN' \
        'CALL SAVERC MODE.TXT'
done

# Little memory. DOS gives a .COM the largest free block; the program needs
# the paragraphs the linker worked out (code, data, graphics buffer, 16 KiB
# stack). LOADFIX takes memory away in KiB (the sizes that failed before
# among them), MEMBLOCK shows the block a .COM then gets; SQUEEZE gives the
# program a block of exactly the paragraphs it needs, and one fewer.
need=$(awk '/__memory_paragraphs =/ { print $1; exit }' "$build/MORVENTL.map")
need=$((need))
need_kib=$(((need * 16 + 1023) / 1024))
# (LOADFIX -n holds the memory until LOADFIX -f, so that ERRORLEVEL is the
# program's.)
loadfix_sizes=(545 570 575 600 601 605)
lowmem_batch=()
for n in "${loadfix_sizes[@]}"; do
    lowmem_batch+=("LOADFIX -$n > NUL" "MEMBLOCK B$n.TXT" 'STUFFKEY 256B' "MORVENTL > O$n.TXT"
        "CALL SAVERC R$n.TXT" "TEXTDUMP S$n.BIN" "CALL SAVERC M$n.TXT" "READKEY K$n.TXT"
        'LOADFIX -F > NUL')
done
for case in "FIT $need" "SHORT $((need - 1))"; do
    read -r tag paragraphs <<<"$case"
    lowmem_batch+=("SQUEEZE $paragraphs MEMBLOCK.COM B$tag.TXT" 'STUFFKEY 256B'
        "SQUEEZE $paragraphs MORVENTL.COM > O$tag.TXT" "CALL SAVERC R$tag.TXT" "TEXTDUMP S$tag.BIN"
        "CALL SAVERC M$tag.TXT" "READKEY K$tag.TXT")
done
lowmem_batch+=('SETMODE 13' "SQUEEZE $((need - 1)) MORVENTL.COM" 'CALL SAVERC RGFX.TXT'
    'TEXTDUMP SGFX.BIN' 'CALL SAVERC MGFX.TXT' 'SETMODE 3')
prepare lowmem:vgaonly "${lowmem_batch[@]}"

pids=()
for machine in vgaonly svga_s3 ega cga hercules lowmem; do
    run "$machine" &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

for machine in vgaonly svga_s3; do
    d=$work/$machine
    check "$machine: a waiting key ends the run with exit code 0" file_is "$d/RC.TXT" 0
    check "$machine: the display is back in text mode 3" file_is "$d/MODE.TXT" 3
    check "$machine: the key is still waiting afterwards" file_is "$d/KEY.TXT" 256B
    check "$machine: nothing written to standard output" empty_file "$d/OUT.TXT"
    check "$machine: interrupt vectors restored" same_files "$d/VEC1.TXT" "$d/VEC2.TXT"
    check "$machine: an F11 key ends the run too and stays waiting" \
        eval 'file_is "$d/RCF11.TXT" 0 && file_is "$d/KEYF11.TXT" 8500'
done

for machine in ega cga hercules; do
    d=$work/$machine
    mode=3
    [[ $machine == hercules ]] && mode=7
    check "$machine: exit code 1" file_is "$d/RC.TXT" 1
    check "$machine: the message line at the cursor on the text screen, in the colour found there" \
        line_above_cursor "$d/SCREEN.BIN" "VGA Monitor and Graphics Card Required" 30
    check "$machine: nothing written to standard output" empty_file "$d/OUT.TXT"
    check "$machine: the display stays in text mode $mode" file_is "$d/MODE.TXT" $mode
done

d=$work/vgaonly
check "division by zero: exit code 200" file_is "$d/RCFAULT.TXT" 200
check "division by zero: the run-time error line on standard output" \
    eval '[[ -f $d/FAULT.TXT && $(tr -d "\r" <"$d/FAULT.TXT") =~ ^Runtime\ error\ 200\ at\ [0-9A-F]{4}:[0-9A-F]{4}\.$ ]]'
check "stack overflow: exit code 202 and the run-time error line on standard output" \
    eval 'file_is "$d/RCSTACK.TXT" 202 &&
          [[ -f $d/STACK.TXT && $(tr -d "\r" <"$d/STACK.TXT") =~ ^Runtime\ error\ 202\ at\ [0-9A-F]{4}:[0-9A-F]{4}\.$ ]]'
check "stack overflow: the interrupt vectors restored" same_files "$d/VEC3.TXT" "$d/VEC4.TXT"
# The last level that passed the check had more than 512 bytes below its
# frame, the next would not have: its frame pointer stands above the bottom
# by more than 512 and by no more than 512, its frame (under 128 bytes) and
# one level's stack use.
stack_check_struck_at_512() {
    [[ -f $1 && $(stat -c %s "$1") -eq 4 ]] || return 1
    local words
    read -r -a words <<<"$(od -An -tu2 -v "$1")"
    local above=${words[0]} level=${words[1]}
    echo "     (last level ${above} bytes above the bottom, ${level} bytes a level)"
    ((level > 64 && above > 512 && above <= 512 + 128 + level))
}
check "stack overflow: the check strikes when 512 bytes or less would remain" \
    stack_check_struck_at_512 "$d/DEPTH.BIN"
check "Ctrl-Break: recorded only, no key; the run ends with ^C and 255" \
    eval 'file_is "$d/RCBREAK.TXT" 255 && line_above_cursor "$d/BREAK.BIN" "^C" &&
          file_is "$d/BKEY.TXT" NONE'
check "Ctrl-C from DOS: the run ends at once with 255, writing nothing" \
    eval 'file_is "$d/RCCTRLC.TXT" 255 && empty_file "$d/COUT.TXT"'
check "started in graphics mode 13h: text first, text again at the end" \
    eval 'file_is "$d/RCGFX.TXT" 0 && file_is "$d/MODEGFX.TXT" 3 && file_is "$d/KEYGFX.TXT" 256B'
check "scene dump: the program code ends with exit code 0" file_is "$d/RCDUMP.TXT" 0
check "scene dump: 21 bars and three title lines in video memory" scene_pixels_right "$d/SCENE3.BIN"
check "scene dump: the colour table after 3 sweeps from the fixed seed" sweeps_right "$d/SCENE3.BIN"
check "scene dump: sweeps 4 to 50 change only the bars' entries" \
    only_bars_entries_changed "$d/SCENE3.BIN" "$d/SCENE50.BIN"

check "InitGraph while graphics are active: refused with -11, CloseGraph back to text mode 3" \
    eval 'file_is "$d/RCREIN.TXT" 11 && file_is "$d/MODEREIN.TXT" 3'

check "text glyphs: all 256 codes as the BIOS keeps them" \
    eval '[[ -f $d/FONT.BIN ]] && cmp -s -n 2048 "$d/FONT.BIN" <(tail -c +2049 "$d/FONT.BIN")'
check "text glyphs: the font dump the desktop build compiles in is the BIOS's, all 256 codes" \
    eval '[[ -f $d/FONT.BIN ]] && cmp -s -n 2048 "$d/FONT.BIN" "$root/platform/emulated/bios-font-8x8.bin"'
host_glyphs=${MORVENTIL_HOST_GLYPHS:-$root/build/tests/morventil-glyphs}
if [[ -x $host_glyphs ]]; then
    "$host_glyphs" "$work/glyphs.bin" >/dev/null 2>&1
    check "text glyphs: the desktop build's table is the BIOS's, all 256 codes" \
        eval '[[ -f $work/glyphs.bin && $(stat -c %s "$work/glyphs.bin") -eq 2048 ]] &&
              cmp -s -n 2048 "$d/FONT.BIN" "$work/glyphs.bin"'
else
    echo "skip glyph comparison: $host_glyphs not built"
fi

# runs_in_block <tag>: with the block MEMBLOCK saw, the program ran (exit 0)
# when the block held what it needs, and otherwise wrote the one line on the
# screen and ended with 8; the text mode, the waiting key and nothing on
# standard output either way.
runs_in_block() {
    local tag=$1 dir=$work/lowmem
    [[ -f $dir/B$tag.TXT ]] || return 1
    local block
    block=$(tr -d '\r' <"$dir/B$tag.TXT")
    file_is "$dir/M$tag.TXT" 3 && file_is "$dir/K$tag.TXT" 256B && empty_file "$dir/O$tag.TXT" || return 1
    if ((block >= need)); then
        file_is "$dir/R$tag.TXT" 0
    else
        file_is "$dir/R$tag.TXT" 8 &&
            line_above_cursor "$dir/S$tag.BIN" "Not enough memory: Morventil needs $need_kib KB."
    fi
}
ran=0
refused=0
for n in "${loadfix_sizes[@]}"; do
    block=$(tr -d '\r' <"$work/lowmem/B$n.TXT" 2>/dev/null || echo 0)
    if ((block >= need)); then outcome="runs"; ran=$((ran + 1)); else outcome="refuses"; refused=$((refused + 1)); fi
    check "LOADFIX -$n: a block of $block paragraphs for $need needed, the program $outcome" runs_in_block "$n"
done
check "LOADFIX: the sizes tried cover both outcomes" eval '((ran > 0 && refused > 0))'
check "a block of exactly the $need paragraphs needed: the program runs" \
    eval 'file_is "$work/lowmem/BFIT.TXT" $need && runs_in_block FIT'
check "a block one paragraph short: the message line and exit code 8" \
    eval 'file_is "$work/lowmem/BSHORT.TXT" $((need - 1)) && runs_in_block SHORT'
check "too little memory in graphics mode 13h: exit code 8, the mode left as it was" \
    eval 'file_is "$work/lowmem/RGFX.TXT" 8 && file_is "$work/lowmem/MGFX.TXT" 19'

# The desktop build's emulated adapter must hold the same bytes.
host_dump=${MORVENTIL_HOST_DUMP:-$root/build/morventil-dump}
if [[ -x $host_dump ]]; then
    same_memory() { [[ -f $1 && -f $2 ]] && cmp -s -n 64000 "$1" "$2"; }
    same_table() { [[ -f $1 && -f $2 ]] && cmp -s <(tail -c +64001 "$1") <(tail -c +64001 "$2"); }
    for sweeps in 3 50; do
        "$host_dump" "$sweeps" "$work/host$sweeps.bin" >/dev/null 2>&1
        check "after $sweeps sweeps: video memory, DOS and desktop byte for byte" \
            same_memory "$d/SCENE$sweeps.BIN" "$work/host$sweeps.bin"
        check "after $sweeps sweeps: colour table, DOS and desktop byte for byte" \
            same_table "$d/SCENE$sweeps.BIN" "$work/host$sweeps.bin"
    done
else
    echo "skip scene dump comparison: $host_dump not built"
fi

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
