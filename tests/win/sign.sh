#!/usr/bin/env bash
# The sign target, with a throwaway self-signed certificate: the programs
# (in the signed zip too), the installer and the uninstaller it installs
# (under Wine, in a prefix of its own) carry signatures that osslsigncode
# verifies against that certificate, and SHA256SUMS checks; without a
# certificate the target fails with one line that says so.
#   sign.sh BUILD-DIR VERSION
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/common.sh"
need osslsigncode openssl unzip makensis sha256sum
source "$here/common.sh"
export MORVENTIL_WINEPREFIX=$WORK/prefix
trap 'WINEPREFIX=$MORVENTIL_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null; rm -rf "$WORK"' EXIT
name=morventil-$version-windows-x86_64
signed=$build/signed

status=0
env -u MORVENTIL_SIGN_CERT cmake --build "$build" --target sign >"$WORK/build.log" 2>&1 || status=$?
[[ $status != 0 ]] || fail "the sign target succeeded without a certificate"
grep -q "sign.sh: no certificate: set MORVENTIL_SIGN_CERT" "$WORK/build.log" ||
    fail "without a certificate: $(tail -3 "$WORK/build.log")"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Morventil test signer" \
    -addext extendedKeyUsage=codeSigning -keyout "$WORK/key.pem" -out "$WORK/cert.pem" >/dev/null 2>&1 ||
    fail "openssl could not make a certificate"
MORVENTIL_SIGN_CERT=$WORK/cert.pem MORVENTIL_SIGN_KEY=$WORK/key.pem cmake --build "$build" --target sign \
    >"$WORK/build.log" 2>&1 || fail "the sign target failed: $(tail -5 "$WORK/build.log")"
verify() {
    osslsigncode verify -CAfile "$WORK/cert.pem" -in "$1" >"$WORK/verify" 2>&1 ||
        fail "$2 is not signed by the certificate: $(grep -i -E 'error|fail|no signature' "$WORK/verify" | head -3)"
}
unzip -q "$signed/$name.zip" -d "$WORK/zip"
for program in morventil.exe morventil.scr cores/morventil_libretro.dll; do
    [[ $program == *.dll && ! -e $WORK/zip/$name/$program ]] && continue
    verify "$WORK/zip/$name/$program" "the zip's $program"
done
# The signed zip holds what the zip holds.
[[ $(unzip -Z1 "$signed/$name.zip") == "$(unzip -Z1 "$build/$name.zip")" ]] ||
    fail "the signed zip holds: $(unzip -Z1 "$signed/$name.zip" | tr '\n' ' ')"
verify "$signed/$name-setup.exe" "the installer"
# The programs of the unsigned build stay as they were.
osslsigncode verify -CAfile "$WORK/cert.pem" -in "$build/zip/$name/morventil.exe" >/dev/null 2>&1 &&
    fail "the unsigned zip's morventil.exe is signed"
(cd "$signed" && sha256sum --strict -c SHA256SUMS) >"$WORK/sums" 2>&1 || fail "sha256sum -c: $(cat "$WORK/sums")"
# The uninstaller exists only once installed.
timeout 60 "$wine_sh" "$signed/$name-setup.exe" /S /CurrentUser </dev/null >"$WORK/wine.log" 2>&1 ||
    fail "the signed installer's /S failed: $(tail -3 "$WORK/wine.log")"
verify "$MORVENTIL_WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Morventil/uninstall.exe" "the uninstaller"
echo ok
