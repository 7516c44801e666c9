# Running DOS programs in DOSBox, headless (no display, no sound): what
# tests/dos/run-dos-tests.sh and measure/dos-sweep-rate.sh
# share. Sourced; it only defines functions.

# dosbox_drive DRIVE LINE...: makes the folder DRIVE, to be mounted as C:,
# with a RUN.BAT that runs the batch lines with echo off and then ends
# DOSBox.
dosbox_drive() {
    local drive=$1
    shift
    mkdir -p "$drive"
    {
        printf '@ECHO OFF\r\n'
        printf '%s\r\n' "$@"
        printf 'EXIT\r\n'
    } >"$drive/RUN.BAT"
}

# dosbox_conf CONF DRIVE [MACHINE [CYCLES [CORE]]]: writes the configuration
# CONF that mounts DRIVE as C: and calls its RUN.BAT, on the emulated
# MACHINE (vgaonly) with the CPU's CYCLES (max) and CORE (auto).
dosbox_conf() {
    local conf=$1 drive=$2 machine=${3:-vgaonly} cycles=${4:-max} core=${5:-auto}
    cat >"$conf" <<EOF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=$machine
[cpu]
core=$core
cycles=$cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$drive"
c:
CALL RUN.BAT
exit
EOF
}

# dosbox_run CONF SECONDS LOG: DOSBox on CONF without a display or sound,
# for at most SECONDS, what it prints going to LOG. Its status is DOSBox's,
# 124 when the time ran out.
dosbox_run() {
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout "$2" \
        dosbox -conf "$1" -exit >"$3" 2>&1
}

# dosbox_com [-c CYCLES] [-k CORE] [-t SECONDS] [-s BYTES] COM FILE: runs a
# .COM that writes one file, named on its command line, from a C: drive of
# its own (vgaonly, CYCLES max, CORE auto, for at most SECONDS, 60), and puts
# what it wrote into FILE (its folder made if need be). Fails, leaving FILE alone, when the program wrote
# nothing, or (with -s) not exactly BYTES bytes.
dosbox_com() {
    local cycles=max core=auto seconds=60 bytes= option OPTIND=1
    while getopts c:k:t:s: option; do
        case $option in
            c) cycles=$OPTARG ;;
            k) core=$OPTARG ;;
            t) seconds=$OPTARG ;;
            s) bytes=$OPTARG ;;
            *) return 2 ;;
        esac
    done
    shift $((OPTIND - 1))
    local com=$1 file=$2 drive name status=1
    name=$(basename "$com" .COM)
    drive=$(mktemp -d)
    if cp "$com" "$drive/" && dosbox_drive "$drive" "$name OUT.DAT" &&
        dosbox_conf "$drive/DOSBOX.CNF" "$drive" vgaonly "$cycles" "$core"; then
        dosbox_run "$drive/DOSBOX.CNF" "$seconds" "$drive/DOSBOX.LOG" || true
        if [[ -s $drive/OUT.DAT && (-z $bytes || $(stat -c %s "$drive/OUT.DAT") -eq $bytes) ]]; then
            mkdir -p "$(dirname "$file")" && cp "$drive/OUT.DAT" "$file" && status=0
        fi
    fi
    rm -rf "$drive"
    return "$status"
}
