#!/usr/bin/env bash
# Installs the Debian packages that are needed and not there yet, and uses
# sudo when not run as root:
#   tools/install-deps.sh            what the desktop program alone needs (tools/run)
#   tools/install-deps.sh --package  and the capture tool, and CPack's needs (tools/package)
#   tools/install-deps.sh --test     everything: the tools, the tests, the benchmarks (tools/test)
set -euo pipefail

program=(g++ cmake make pkg-config libsdl2-dev libx11-dev libxext-dev libxrender-dev libxrandr-dev
         libx11-xcb-dev libxcb-present-dev)
tools=(libpng-dev libwebp-dev libavcodec-dev libavformat-dev libavutil-dev libswscale-dev)
package=(dpkg-dev file)
testing=(libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev
         xvfb xauth xdotool x11-utils imagemagick dosbox
         desktop-file-utils appstream groff-base lintian openbox
         xscreensaver procps clang-format-14 ffmpeg
         emscripten node-acorn npm chromium firefox-esr python3-websocket
         libgl1-mesa-dri git weston fluxbox
         g++-mingw-w64-x86-64 wine64 icoutils nsis xserver-xephyr x11-xserver-utils osslsigncode
         retroarch libretro-core-info dbus qemu-user g++-aarch64-linux-gnu)

packages=("${program[@]}")
case "${1:-}" in
  "") ;;
  --package) packages+=("${tools[@]}" "${package[@]}") ;;
  --test) packages+=("${tools[@]}" "${package[@]}" "${testing[@]}") ;;
  *) echo "usage: tools/install-deps.sh [--package | --test]" >&2; exit 2 ;;
esac

# Packages that another one may stand in for, by the command they give:
# NodeSource's nodejs brings npm and conflicts with Debian's.
declare -A command_of=([npm]=npm)
missing=()
for p in "${packages[@]}"; do
  [[ -n ${command_of[$p]:-} ]] && command -v "${command_of[$p]}" >/dev/null && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
