#!/usr/bin/env bash
# The core in Debian's RetroArch, headless under Xvfb, as a player starts it
# from the menu with no content: for each value of its option, RetroArch
# runs a number of frames and saves the core's own frame (video_gpu_
# screenshot off), which must be the frame the test frontend gets at that
# run, and show:
# - with no option, the start screen, still (the same after 10 frames and
#   after 40);
# - with "full", the picture, its title black where the program writes it
#   (the pixels it leaves at colour 0, morventil-dump's video memory), the
#   tunnel in colour around it;
# - with "gentle", the same picture fading in from black.
#   retroarch.sh BUILD_DIR DUMP
source "$(dirname "$0")/../whole/common.sh"
build=$1 dump=$2
need retroarch dbus-run-session Xvfb xdpyinfo convert python3
[[ -x $build/morventil-retro-frontend ]] || { echo "skipped: $build is not built"; exit 77; }
time=13:45:30.25
start_x 1280x1024x24
config=$WORK/home/.config/retroarch
mkdir -p "$config"
cat >"$config/retroarch.cfg" <<CONFIG
gamemode_enable = "false"
audio_driver = "null"
video_driver = "gl"
video_gpu_screenshot = "false"
global_core_options = "true"
libretro_info_path = "$build"
CONFIG
"$dump" 1 "$WORK/dump" >/dev/null || fail "morventil-dump failed"

# RetroArch's picture of the core after FRAMES frames, with the option at
# VALUE (- for none), as raw RGB in $WORK/VALUE-FRAMES.rgb; and the test
# frontend's frame at that run beside it.
shot() {
    local value=$1 frames=$2 name="$1-$2"
    if [[ $value == - ]]; then : >"$config/retroarch-core-options.cfg"; else
        echo "morventil_view = \"$value\"" >"$config/retroarch-core-options.cfg"; fi
    HOME=$WORK/home MORVENTIL_LIBRETRO_TIME=$time timeout 60 dbus-run-session -- retroarch \
        -L "$build/morventil_libretro.so" --max-frames="$frames" --max-frames-ss \
        --max-frames-ss-path="$WORK/$name.png" >"$WORK/$name.log" 2>&1 ||
        fail "RetroArch failed with the option at '$value': $(tail -5 "$WORK/$name.log")"
    [[ -s $WORK/$name.png ]] || fail "RetroArch saved no picture: $(tail -5 "$WORK/$name.log")"
    convert "$WORK/$name.png" -depth 8 "rgb:$WORK/$name.rgb"
    identify -format '%wx%h' "$WORK/$name.png" >"$WORK/$name.size"
    local view=()
    [[ $value == - ]] || view=(--view "$value")
    MORVENTIL_LIBRETRO_TIME=$time "$build/morventil-retro-frontend" "$build/morventil_libretro.so" "${view[@]}" \
        --runs "$frames" --frames "$WORK/$name.raw" >/dev/null 2>&1 || fail "the test frontend failed"
}

# Checks one picture: WHAT is start-screen, full or gentle.
check() {
    python3 - "$WORK" "$1" "$2" "$3" <<'PYTHON' || exit 1
import struct, sys
work, value, frames, what = sys.argv[1:]
name = f"{work}/{value}-{frames}"
width, height = map(int, open(name + ".size").read().split("x"))
shot = open(name + ".rgb", "rb").read()
raw = open(name + ".raw", "rb").read()
# The test frontend's last frame, XRGB8888, as RGB.
at = 0
while at < len(raw):
    w, h = struct.unpack("<II", raw[at:at + 8])
    pixels, at = raw[at + 8:at + 8 + w * h * 4], at + 8 + w * h * 4
rgb = bytearray(w * h * 3)
rgb[0::3], rgb[1::3], rgb[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
def fail(why):
    print(f"FAIL: option {value!r}, {frames} frames: {why}", file=sys.stderr)
    sys.exit(1)
if (width, height) != (w, h) or shot != bytes(rgb):
    fail(f"RetroArch showed a {width}x{height} picture other than the core's frame at that run ({w}x{h})")
expected = (720, 400) if what == "start-screen" else (320, 400)
if (width, height) != expected:
    fail(f"{width}x{height}, not the {what}'s {expected[0]}x{expected[1]}")
if what == "start-screen":
    sys.exit(0)
memory = open(f"{work}/dump", "rb").read()[:64000]
title = [i for i in range(64000) if memory[i] == 0]
if not title:
    fail("morventil-dump shows no title")
lit = 0
for row in range(200):
    for line in (2 * row, 2 * row + 1):
        for x in range(320):
            p = (line * 320 + x) * 3
            black = shot[p:p + 3] == b"\0\0\0"
            if memory[row * 320 + x] == 0 and not black:
                fail(f"the title's pixel ({x}, {row}) is not black on line {line}")
            lit += not black
others = 2 * (64000 - len(title))
if lit < others * 9 // 10:
    fail(f"only {lit} of the {others} pixels around the title show a colour")
brightest = max(shot)
if (what == "gentle") != (brightest < 200):
    fail(f"its brightest value is {brightest}: not the {what}")
PYTHON
}

while read -r value frames what; do
    shot "$value" "$frames"
    check "$value" "$frames" "$what"
    echo "option '$value', $frames frames: the core's frame, showing the $what"
done <<'TABLE'
- 10 start-screen
- 40 start-screen
full 30 full
gentle 30 gentle
TABLE
cmp -s "$WORK/--10.rgb" "$WORK/--40.rgb" || fail "the start screen changed between frames 10 and 40"
echo "the start screen stays still"
