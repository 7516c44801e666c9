# What every shell test shares: a work folder of its own, gone when the test
# ends, and the ways to fail and to skip. Sourced.
set -u

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Exit 77 (skipped) when a tool the test needs is missing.
need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
    done
}
