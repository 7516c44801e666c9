#!/usr/bin/env bash
# What the release target publishes beside the zip and the installer:
# SHA256SUMS, which `sha256sum -c` checks there; the winget manifests
# (version, installer, default locale) and the Scoop manifest, each valid
# by its published schema (schemas/), naming the files' URLs and hashes.
#   release.sh BUILD-DIR VERSION
source "$(dirname "$0")/../lib/common.sh"
need python3 sha256sum makensis
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
name=morventil-$version-windows-x86_64
cmake --build "$build" --target release >"$WORK/build.log" 2>&1 || fail "the release target failed: $(tail -5 "$WORK/build.log")"
(cd "$build" && sha256sum --strict -c SHA256SUMS) >"$WORK/sums" 2>&1 || fail "sha256sum -c SHA256SUMS: $(cat "$WORK/sums")"
[[ $(cut -d' ' -f3 "$build/SHA256SUMS" | tr '\n' ' ') == "$name-setup.exe $name.zip " ]] ||
    fail "SHA256SUMS lists: $(cut -d' ' -f3 "$build/SHA256SUMS" | tr '\n' ' ')"
winget=$build/winget/manifests/m/Morventil/Morventil/$version
for row in version:Morventil.Morventil.yaml installer:Morventil.Morventil.installer.yaml \
    defaultLocale:Morventil.Morventil.locale.en-US.yaml; do
    manifest=$winget/${row#*:}
    [[ -f $manifest ]] || fail "no $manifest"
    python3 "$here/manifest_check.py" "$here/schemas/manifest.${row%%:*}.1.6.0.json" "$manifest" >"$WORK/check" ||
        fail "$(cat "$WORK/check")"
done
python3 "$here/manifest_check.py" "$here/schemas/scoop.schema.json" "$build/scoop/morventil.json" >"$WORK/check" ||
    fail "$(cat "$WORK/check")"
# The hashes are the files' own; the switches the installer's.
setup_sum=$(sha256sum <"$build/$name-setup.exe" | cut -d' ' -f1)
zip_sum=$(sha256sum <"$build/$name.zip" | cut -d' ' -f1)
installer=$(cat "$winget/Morventil.Morventil.installer.yaml")
[[ $(grep -c "InstallerSha256: \"${setup_sum^^}\"" <<<"$installer") == 2 ]] ||
    fail "the installer manifest does not hold the installer's SHA-256 $setup_sum: $installer"
for line in 'InstallerType: "nullsoft"' 'Silent: "/S"' 'Custom: "/CurrentUser"' 'Custom: "/AllUsers"' \
    "InstallerUrl: \"http.*/$name-setup.exe\""; do
    grep -q "$line" <<<"$installer" || fail "the installer manifest lacks $line"
done
grep -q "\"hash\": \"$zip_sum\"" "$build/scoop/morventil.json" || fail "the Scoop manifest does not hold the zip's SHA-256"
grep -q "\"url\": \"http.*/$name.zip\"" "$build/scoop/morventil.json" || fail "the Scoop manifest does not name the zip"
echo ok
