#!/usr/bin/env bash
# The DOS build under DOSBox, headless, on the display adapters that matter:
# a VGA (vgaonly, svga_s3, and a VGA that reports a monochrome monitor) must
# show the demo and give the waiting key back; EGA, CGA and Hercules must get
# the message line and exit code 1. Also the divide-fault and stack handlers,
# Ctrl-Break and Ctrl-C, little memory, and the picture the program's code
# leaves in video memory and the colour table.
#
# Each machine is one DOSBox run that leaves its files in a folder of its
# own; each case checks some of those files. ctest runs the build, each
# machine and each case as tests of their own (tests/CMakeLists.txt):
#
#   run-dos-tests.sh              everything: build, every machine, every case
#   run-dos-tests.sh --list       the cases, one "MACHINE CASE" a line
#   run-dos-tests.sh build        builds the `dos` preset (or takes the build
#                                 in MORVENTIL_DOS_BUILD) into the work folder
#   run-dos-tests.sh run MACHINE  that machine's DOSBox run
#   run-dos-tests.sh check CASE   one case, against its machine's last run
#
# The work folder is MORVENTIL_DOS_WORK (a temporary one for the whole run,
# kept when MORVENTIL_DOS_KEEP is set). The desktop's dump tool and glyph
# table (MORVENTIL_HOST_DUMP, MORVENTIL_HOST_GLYPHS) are compared against.
# Needs dosbox (without it, exit code 77: skipped); installs nothing. Prints
# "ok" or "FAIL" and the case; exits non-zero on any failure.
set -u

root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tools/dos/dosbox.sh"
work=${MORVENTIL_DOS_WORK:-}
host_dump=${MORVENTIL_HOST_DUMP:-$root/build/morventil-dump}
host_glyphs=${MORVENTIL_HOST_GLYPHS:-$root/build/tests/morventil-glyphs}

# The paragraphs the program needs, as the linker worked them out.
memory_need() {
    local need
    need=$(awk '/__memory_paragraphs =/ { print $1; exit }' "$work/programs/MORVENTL.map" 2>/dev/null)
    [[ -n $need ]] && echo $((need))
}

# --- the machines ------------------------------------------------------------
# SAVERC.BAT file: writes the exact ERRORLEVEL (0 to 255) into the file.
saverc() {
    local n
    for ((n = 255; n >= 0; n--)); do printf 'IF ERRORLEVEL %d GOTO E%d\r\n' "$n" "$n"; done
    for ((n = 255; n >= 0; n--)); do printf ':E%d\r\nECHO %d> %%1\r\nGOTO END\r\n' "$n" "$n"; done
    printf ':END\r\n'
}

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
# LOADFIX takes memory away in KiB (the sizes that failed before among them).
loadfix_sizes=(545 570 575 600 601 605)

# machine_batch MACHINE: sets `emulated` (DOSBox's machine type) and `batch`
# (the lines of its RUN.BAT).
machine_batch() {
    emulated=$1
    batch=()
    case $1 in
        vgaonly)
            batch=("${vga_batch[@]}"
                'DIVFAULT > FAULT.TXT' 'CALL SAVERC RCFAULT.TXT'
                'BREAKS B' 'CALL SAVERC RCBREAK.TXT' 'TEXTDUMP BREAK.BIN' 'READKEY BKEY.TXT'
                'BREAKS C > COUT.TXT' 'CALL SAVERC RCCTRLC.TXT'
                'SETMODE 13' 'STUFFKEY 256B' 'MORVENTL' 'CALL SAVERC RCGFX.TXT'
                'TEXTDUMP GFX.BIN' 'CALL SAVERC MODEGFX.TXT' 'READKEY KEYGFX.TXT'
                'DUMPSCEN' 'CALL SAVERC RCDUMP.TXT'
                'FONTDUMP FONT.BIN' 'TEXTFONT TEXT16.BIN'
                'REINIT' 'CALL SAVERC RCREIN.TXT' 'TEXTDUMP REINIT.BIN' 'CALL SAVERC MODEREIN.TXT'
                'VECTORS VEC3.TXT' 'RECURSE > STACK.TXT' 'CALL SAVERC RCSTACK.TXT' 'VECTORS VEC4.TXT'
                'RECURSE R DEPTH.BIN'
                "${f11_batch[@]}") ;;
        svga_s3) batch=("${vga_batch[@]}" "${f11_batch[@]}") ;;
        # A VGA whose BIOS reports a monochrome analogue display (07h), which
        # DOSBox has no machine for: MONOVGA answers for the BIOS.
        monovga)
            emulated=vgaonly
            batch=('MONOVGA DISPCOMB.COM DCC.TXT' 'STUFFKEY 256B' 'MONOVGA MORVENTL.COM > OUT.TXT'
                'CALL SAVERC RC.TXT' 'TEXTDUMP SCREEN.BIN' 'CALL SAVERC MODE.TXT' 'READKEY KEY.TXT') ;;
        # The cell under the cursor painted yellow on blue, blinking (9Eh),
        # first: the message takes that colour with the blinking off (1Eh).
        ega | cga | hercules)
            batch=('PAINT 9E' 'MORVENTL > OUT.TXT' 'CALL SAVERC RC.TXT' 'TEXTDUMP SCREEN.BIN'
                'CALL SAVERC MODE.TXT') ;;
        # Little memory. DOS gives a .COM the largest free block; the program
        # needs the paragraphs the linker worked out (code, data, graphics
        # buffer, 16 KiB stack). MEMBLOCK shows the block a .COM gets after
        # LOADFIX; SQUEEZE gives the program a block of exactly the paragraphs
        # it needs, and one fewer. (LOADFIX -n holds the memory until
        # LOADFIX -f, so that ERRORLEVEL is the program's.)
        lowmem)
            emulated=vgaonly
            local need n case tag paragraphs
            need=$(memory_need) || return 1
            for n in "${loadfix_sizes[@]}"; do
                batch+=("LOADFIX -$n > NUL" "MEMBLOCK B$n.TXT" 'STUFFKEY 256B' "MORVENTL > O$n.TXT"
                    "CALL SAVERC R$n.TXT" "TEXTDUMP S$n.BIN" "CALL SAVERC M$n.TXT" "READKEY K$n.TXT"
                    'LOADFIX -F > NUL')
            done
            for case in "FIT $need" "SHORT $((need - 1))"; do
                read -r tag paragraphs <<<"$case"
                batch+=("SQUEEZE $paragraphs MEMBLOCK.COM B$tag.TXT" 'STUFFKEY 256B'
                    "SQUEEZE $paragraphs MORVENTL.COM > O$tag.TXT" "CALL SAVERC R$tag.TXT" "TEXTDUMP S$tag.BIN"
                    "CALL SAVERC M$tag.TXT" "READKEY K$tag.TXT")
            done
            batch+=('SETMODE 13' "SQUEEZE $((need - 1)) MORVENTL.COM" 'CALL SAVERC RGFX.TXT'
                'TEXTDUMP SGFX.BIN' 'CALL SAVERC MGFX.TXT' 'SETMODE 3') ;;
        *) return 1 ;;
    esac
}
machines=(vgaonly svga_s3 monovga ega cga hercules lowmem)

# run_machine MACHINE: a fresh C: drive with the programs and the machine's
# RUN.BAT, then DOSBox on it without a display or sound.
run_machine() {
    local machine=$1 emulated batch
    machine_batch "$machine" || { echo "no machine $machine, or no build in $work/programs" >&2; return 2; }
    local drive=$work/$machine
    rm -rf "$drive"
    mkdir -p "$drive"
    cp "$work/programs"/*.COM "$drive/" || return 1
    saverc >"$drive/SAVERC.BAT"
    dosbox_drive "$drive" "${batch[@]}"
    dosbox_conf "$work/$machine.conf" "$drive" "$emulated"
    dosbox_run "$work/$machine.conf" 60 "$work/$machine.log"
    local status=$?
    # Out of time is what a run that misses a key does; the cases tell.
    [[ $status -eq 0 || $status -eq 124 ]] || { echo "DOSBox ended with status $status" >&2; return 1; }
}

# build: the programs into the work folder, from MORVENTIL_DOS_BUILD or a
# fresh build of the `dos` preset.
build_programs() {
    local build=${MORVENTIL_DOS_BUILD:-}
    if [[ -z $build ]]; then
        build=$root/build-dos
        (cd "$root" && cmake --preset dos >/dev/null && cmake --build --preset dos >/dev/null) ||
            { echo "cmake --preset dos failed" >&2; return 1; }
    fi
    rm -rf "$work/programs"
    mkdir -p "$work/programs"
    cp "$build/MORVENTL.COM" "$build/MORVENTL.map" "$build"/tests/dos/*.COM "$work/programs/"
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
# runs_in_block <tag>: with the block MEMBLOCK saw, the program ran (exit 0)
# when the block held what it needs, and otherwise wrote the one line on the
# screen and ended with 8; the text mode, the waiting key and nothing on
# standard output either way.
runs_in_block() {
    local tag=$1 dir=$work/lowmem need need_kib
    need=$(memory_need) || return 1
    need_kib=$(((need * 16 + 1023) / 1024))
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

same_memory() { [[ -f $1 && -f $2 ]] && cmp -s -n 64000 "$1" "$2"; }
same_table() { [[ -f $1 && -f $2 ]] && cmp -s <(tail -c +64001 "$1") <(tail -c +64001 "$2"); }

# from_host SWEEPS WHAT: the desktop's dump tool after that many sweeps
# against DUMPSCEN's, in video memory (same_memory) or the colour table
# (same_table).
from_host() {
    [[ -x $host_dump ]] || { echo "     ($host_dump is not built)"; return 1; }
    "$host_dump" "$1" "$work/vgaonly/host$1.bin" >/dev/null 2>&1 &&
        "$2" "$work/vgaonly/SCENE$1.BIN" "$work/vgaonly/host$1.bin"
}

host_glyphs_right() {
    [[ -x $host_glyphs ]] || { echo "     ($host_glyphs is not built)"; return 1; }
    "$host_glyphs" "$work/vgaonly/glyphs.bin" >/dev/null 2>&1 &&
        [[ -f $work/vgaonly/glyphs.bin && $(stat -c %s "$work/vgaonly/glyphs.bin") -eq 2048 ]] &&
        cmp -s -n 2048 "$work/vgaonly/FONT.BIN" "$work/vgaonly/glyphs.bin"
}

# loadfix_case SIZE: the program runs or refuses as the block MEMBLOCK saw
# after LOADFIX -SIZE says it must.
loadfix_case() {
    local block need
    block=$(tr -d '\r' <"$work/lowmem/B$1.TXT" 2>/dev/null) || return 1
    need=$(memory_need) || return 1
    echo "     (a block of $block paragraphs, $need needed)"
    runs_in_block "$1"
}

# Some LOADFIX size gave a block large enough and some did not.
loadfix_covers_both() {
    local n block need ran=0 refused=0
    need=$(memory_need) || return 1
    for n in "${loadfix_sizes[@]}"; do
        block=$(tr -d '\r' <"$work/lowmem/B$n.TXT" 2>/dev/null) || return 1
        if ((block >= need)); then ran=$((ran + 1)); else refused=$((refused + 1)); fi
    done
    ((ran > 0 && refused > 0))
}

# --- the cases ---------------------------------------------------------------
# case_add ID MACHINE TITLE COMMAND: COMMAND runs with d set to the machine's
# folder.
ids=()
declare -A machine_of title_of command_of
case_add() {
    ids+=("$1")
    machine_of[$1]=$2
    title_of[$1]=$3
    command_of[$1]=$4
}

for m in vgaonly svga_s3 monovga; do
    case_add "$m.exit-code" $m "a waiting key ends the run with exit code 0" 'file_is "$d/RC.TXT" 0'
    case_add "$m.text-mode" $m "the display is back in text mode 3" 'file_is "$d/MODE.TXT" 3'
    case_add "$m.key-kept" $m "the key is still waiting afterwards" 'file_is "$d/KEY.TXT" 256B'
    case_add "$m.no-output" $m "nothing written to standard output" 'empty_file "$d/OUT.TXT"'
done
case_add monovga.display-combination monovga "the BIOS under MONOVGA reports display combination 07h" \
    'file_is "$d/DCC.TXT" 07'
for m in vgaonly svga_s3; do
    case_add "$m.vectors" $m "interrupt vectors restored" 'same_files "$d/VEC1.TXT" "$d/VEC2.TXT"'
    case_add "$m.f11" $m "an F11 key ends the run too and stays waiting" \
        'file_is "$d/RCF11.TXT" 0 && file_is "$d/KEYF11.TXT" 8500'
done
for m in ega cga hercules; do
    mode=3
    [[ $m == hercules ]] && mode=7
    case_add "$m.exit-code" $m "exit code 1" 'file_is "$d/RC.TXT" 1'
    case_add "$m.message" $m "the message line at the cursor on the text screen, in the colour found there" \
        'line_above_cursor "$d/SCREEN.BIN" "VGA Monitor and Graphics Card Required" 30'
    case_add "$m.no-output" $m "nothing written to standard output" 'empty_file "$d/OUT.TXT"'
    case_add "$m.text-mode" $m "the display stays in text mode $mode" "file_is \"\$d/MODE.TXT\" $mode"
done

case_add divide.exit-code vgaonly "division by zero: exit code 200" 'file_is "$d/RCFAULT.TXT" 200'
case_add divide.message vgaonly "division by zero: the run-time error line on standard output" \
    '[[ -f $d/FAULT.TXT && $(tr -d "\r" <"$d/FAULT.TXT") =~ ^Runtime\ error\ 200\ at\ [0-9A-F]{4}:[0-9A-F]{4}\.$ ]]'
case_add stack.exit-code vgaonly "stack overflow: exit code 202 and the run-time error line on standard output" \
    'file_is "$d/RCSTACK.TXT" 202 &&
     [[ -f $d/STACK.TXT && $(tr -d "\r" <"$d/STACK.TXT") =~ ^Runtime\ error\ 202\ at\ [0-9A-F]{4}:[0-9A-F]{4}\.$ ]]'
case_add stack.vectors vgaonly "stack overflow: the interrupt vectors restored" 'same_files "$d/VEC3.TXT" "$d/VEC4.TXT"'
case_add stack.margin vgaonly "stack overflow: the check strikes when 512 bytes or less would remain" \
    'stack_check_struck_at_512 "$d/DEPTH.BIN"'
case_add ctrl-break vgaonly "Ctrl-Break: recorded only, no key; the run ends with ^C and 255" \
    'file_is "$d/RCBREAK.TXT" 255 && line_above_cursor "$d/BREAK.BIN" "^C" && file_is "$d/BKEY.TXT" NONE'
case_add ctrl-c vgaonly "Ctrl-C from DOS: the run ends at once with 255, writing nothing" \
    'file_is "$d/RCCTRLC.TXT" 255 && empty_file "$d/COUT.TXT"'
case_add graphics-start vgaonly "started in graphics mode 13h: text first, text again at the end" \
    'file_is "$d/RCGFX.TXT" 0 && file_is "$d/MODEGFX.TXT" 3 && file_is "$d/KEYGFX.TXT" 256B'
case_add scene.exit-code vgaonly "scene dump: the program code ends with exit code 0" 'file_is "$d/RCDUMP.TXT" 0'
case_add scene.pixels vgaonly "scene dump: 21 bars and three title lines in video memory" \
    'scene_pixels_right "$d/SCENE3.BIN"'
case_add scene.sweeps vgaonly "scene dump: the colour table after 3 sweeps from the fixed seed" \
    'sweeps_right "$d/SCENE3.BIN"'
case_add scene.only-bars vgaonly "scene dump: sweeps 4 to 50 change only the bars' entries" \
    'only_bars_entries_changed "$d/SCENE3.BIN" "$d/SCENE50.BIN"'
for sweeps in 3 50; do
    case_add "scene.memory-$sweeps" vgaonly "after $sweeps sweeps: video memory, DOS and desktop byte for byte" \
        "from_host $sweeps same_memory"
    case_add "scene.table-$sweeps" vgaonly "after $sweeps sweeps: colour table, DOS and desktop byte for byte" \
        "from_host $sweeps same_table"
done
case_add reinit vgaonly "InitGraph while graphics are active: refused with -11, CloseGraph back to text mode 3" \
    'file_is "$d/RCREIN.TXT" 11 && file_is "$d/MODEREIN.TXT" 3'
case_add glyphs.bios vgaonly "text glyphs: all 256 codes as the BIOS keeps them" \
    '[[ -f $d/FONT.BIN ]] && cmp -s -n 2048 "$d/FONT.BIN" <(tail -c +2049 "$d/FONT.BIN")'
case_add glyphs.dump vgaonly "text glyphs: the font dump the desktop build compiles in is the BIOS's, all 256 codes" \
    '[[ -f $d/FONT.BIN ]] && cmp -s -n 2048 "$d/FONT.BIN" "$root/platform/emulated/bios-font-8x8.bin"'
case_add glyphs.text-dump vgaonly "text mode glyphs: the 8x16 table the desktop and the page draw text in is the BIOS's" \
    'cmp -s "$d/TEXT16.BIN" "$root/platform/emulated/bios-font-8x16.bin"'
case_add glyphs.desktop vgaonly "text glyphs: the desktop build's table is the BIOS's, all 256 codes" host_glyphs_right

for n in "${loadfix_sizes[@]}"; do
    case_add "lowmem.loadfix-$n" lowmem "LOADFIX -$n: the program runs or refuses as its block says" "loadfix_case $n"
done
case_add lowmem.loadfix-both lowmem "LOADFIX: the sizes tried cover both outcomes" loadfix_covers_both
case_add lowmem.fit lowmem "a block of exactly the paragraphs needed: the program runs" \
    'file_is "$d/BFIT.TXT" "$(memory_need)" && runs_in_block FIT'
case_add lowmem.short lowmem "a block one paragraph short: the message line and exit code 8" \
    'file_is "$d/BSHORT.TXT" $(($(memory_need) - 1)) && runs_in_block SHORT'
case_add lowmem.graphics lowmem "too little memory in graphics mode 13h: exit code 8, the mode left as it was" \
    'file_is "$d/RGFX.TXT" 8 && file_is "$d/MGFX.TXT" 19'

# check_case ID: one line, "ok" or "FAIL", the machine and the case.
check_case() {
    local id=$1
    [[ -n ${machine_of[$id]:-} ]] || { echo "no case $id (run-dos-tests.sh --list)" >&2; return 2; }
    local d=$work/${machine_of[$id]}
    if eval "${command_of[$id]}"; then
        echo "ok   $id: ${title_of[$id]}"
    else
        echo "FAIL $id: ${title_of[$id]} (files in $d)"
        return 1
    fi
}

need_work() {
    [[ -n $work ]] || { echo "set MORVENTIL_DOS_WORK to the work folder" >&2; exit 2; }
    mkdir -p "$work"
}
# Without DOSBox there is nothing to run on: a skip (77) for ctest.
need_dosbox() { command -v dosbox >/dev/null || { echo "skipped: dosbox not installed"; exit 77; }; }

case ${1:-all} in
    --list)
        for id in "${ids[@]}"; do echo "${machine_of[$id]} $id"; done ;;
    build)
        need_work
        build_programs ;;
    run)
        need_work
        need_dosbox
        run_machine "${2:?run-dos-tests.sh run MACHINE}" ;;
    check)
        need_work
        need_dosbox
        check_case "${2:?run-dos-tests.sh check CASE}" ;;
    all)
        need_dosbox
        if [[ -z $work ]]; then
            work=$(mktemp -d)
            [[ -n ${MORVENTIL_DOS_KEEP:-} ]] && echo "keeping $work" || trap 'rm -rf "$work"' EXIT
        fi
        build_programs || { echo "FAIL build: cmake --preset dos"; exit 1; }
        pids=()
        for m in "${machines[@]}"; do
            run_machine "$m" &
            pids+=($!)
        done
        for pid in "${pids[@]}"; do wait "$pid"; done
        passed=0 failed=0
        for id in "${ids[@]}"; do
            if check_case "$id"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
        done
        echo "$passed passed, $failed failed"
        [[ $failed -eq 0 ]] ;;
    *)
        echo "usage: run-dos-tests.sh [--list | build | run MACHINE | check CASE]" >&2
        exit 2 ;;
esac
