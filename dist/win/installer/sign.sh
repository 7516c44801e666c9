#!/usr/bin/env bash
# Signs a Windows program in place (Authenticode, SHA-256) with Debian's
# osslsigncode and the certificate the person releasing gives, in the
# environment, so that no secret is kept in the build's cache:
#   MORVENTIL_SIGN_CERT       the certificate and its chain (PEM or DER), or
#                             a PKCS#12 file (.p12, .pfx) with the key too
#   MORVENTIL_SIGN_KEY        the private key (PEM or DER), unless the
#                             certificate file is PKCS#12
#   MORVENTIL_SIGN_PASSWORD_FILE  a file holding the key's password, if any
#   MORVENTIL_SIGN_TIMESTAMP  a time-stamping service's URL (RFC 3161), so
#                             that the signature outlasts the certificate
#   sign.sh FILE      signs FILE
#   sign.sh --check   says in one line what is missing, and fails, when no
#                     certificate is given
set -euo pipefail
cert=${MORVENTIL_SIGN_CERT:-}
if [[ -z $cert ]]; then
    echo "sign.sh: no certificate: set MORVENTIL_SIGN_CERT (and MORVENTIL_SIGN_KEY) to sign a release" >&2
    exit 1
fi
[[ -r $cert ]] || { echo "sign.sh: cannot read the certificate $cert" >&2; exit 1; }
command -v osslsigncode >/dev/null || { echo "sign.sh: no osslsigncode (apt-get install osslsigncode)" >&2; exit 1; }
[[ $1 == --check ]] && exit 0
file=$1
args=(sign -h sha256 -n Morventil)
case $cert in
*.p12 | *.pfx) args+=(-pkcs12 "$cert") ;;
*)
    [[ -n ${MORVENTIL_SIGN_KEY:-} && -r $MORVENTIL_SIGN_KEY ]] ||
        { echo "sign.sh: no key: set MORVENTIL_SIGN_KEY to the certificate's private key" >&2; exit 1; }
    args+=(-certs "$cert" -key "$MORVENTIL_SIGN_KEY")
    ;;
esac
[[ -n ${MORVENTIL_SIGN_PASSWORD_FILE:-} ]] && args+=(-readpass "$MORVENTIL_SIGN_PASSWORD_FILE")
[[ -n ${MORVENTIL_SIGN_TIMESTAMP:-} ]] && args+=(-ts "$MORVENTIL_SIGN_TIMESTAMP")
rm -f "$file.signed"
osslsigncode "${args[@]}" -in "$file" -out "$file.signed" >"$file.sign.log" 2>&1 ||
    { echo "sign.sh: osslsigncode could not sign $file: $(tail -1 "$file.sign.log")" >&2; rm -f "$file.signed"; exit 1; }
rm -f "$file.sign.log"
mv "$file.signed" "$file"
