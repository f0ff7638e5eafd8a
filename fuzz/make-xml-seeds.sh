#!/usr/bin/env bash
# Writes the seeds of the xml_signatures fuzz target: XML signatures the XML
# security tool makes with the test PKI (enveloped XAdES, enveloping over an
# Object, detached).
# Usage: fuzz/make-xml-seeds.sh PKI_DIR OUT_DIR   (PKI_DIR as make-pki.sh writes it)
set -euo pipefail
pki=$(cd "${1:?usage: make-xml-seeds.sh PKI_DIR OUT_DIR}" && pwd)
out=${2:?usage: make-xml-seeds.sh PKI_DIR OUT_DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

dsig=http://www.w3.org/2000/09/xmldsig#
exc=http://www.w3.org/2001/10/xml-exc-c14n#
sha256=http://www.w3.org/2001/04/xmlenc#sha256
digest=$(openssl dgst -sha256 -binary "$pki/signer.der" | base64 -w0)

# sign NAME KEY CERTS TEMPLATE: detached references resolve in the work folder.
sign() {
  printf '%s' "$4" >"$work/$1.template.xml"
  (cd "$work" && xmlsec1 --sign --privkey-pem "$2,$3" \
    --id-attr:Id "http://uri.etsi.org/01903/v1.3.2#:SignedProperties" \
    --id-attr:Id "$dsig:Object" --output "$out/$1.xml" "$1.template.xml")
}

reference() {  # reference URI TYPE TRANSFORMS...
  local uri=$1 type=$2
  shift 2
  printf '<ds:Reference URI="%s"%s>' "$uri" "${type:+ Type=\"$type\"}"
  if [ $# -gt 0 ]; then
    printf '<ds:Transforms>'
    for t in "$@"; do printf '<ds:Transform Algorithm="%s"/>' "$t"; done
    printf '</ds:Transforms>'
  fi
  printf '<ds:DigestMethod Algorithm="%s"/><ds:DigestValue/></ds:Reference>\n' "$sha256"
}

signature() {  # signature METHOD REFERENCES OBJECTS
  printf '<ds:Signature xmlns:ds="%s" Id="sig"><ds:SignedInfo>' "$dsig"
  printf '<ds:CanonicalizationMethod Algorithm="%s"/><ds:SignatureMethod Algorithm="%s"/>\n' \
    "$exc" "$1"
  printf '%s</ds:SignedInfo><ds:SignatureValue/><ds:KeyInfo><ds:X509Data/></ds:KeyInfo>%s' "$2" "$3"
  printf '</ds:Signature>'
}

properties='<ds:Object><xades:QualifyingProperties xmlns:xades="http://uri.etsi.org/01903/v1.3.2#" Target="#sig"><xades:SignedProperties Id="sp"><xades:SignedSignatureProperties><xades:SigningTime>2026-01-02T03:04:05Z</xades:SigningTime><xades:SigningCertificateV2><xades:Cert><xades:CertDigest><ds:DigestMethod Algorithm="'$sha256'"/><ds:DigestValue>'$digest'</ds:DigestValue></xades:CertDigest></xades:Cert></xades:SigningCertificateV2></xades:SignedSignatureProperties></xades:SignedProperties></xades:QualifyingProperties></ds:Object>'
sp_ref=$(reference "#sp" "http://uri.etsi.org/01903#SignedProperties" "$exc")
rsa=http://www.w3.org/2001/04/xmldsig-more#rsa-sha256
ecdsa=http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256

sign enveloped-xades "$pki/signer.key" "$pki/signer.pem,$pki/intermediate.pem" \
  "<?xml-stylesheet href=\"s.xsl\"?><Doc xml:lang=\"tr\"><Item a=\"1\">x &amp; y</Item>$(signature "$rsa" \
  "$sp_ref$(reference "" "" "${dsig}enveloped-signature" "$exc")" "$properties")</Doc>"
sign enveloping "$pki/signer-ec.key" "$pki/signer-ec.pem" \
  "$(signature "$ecdsa" "$(reference "#obj" "" "$exc")" '<ds:Object Id="obj"><data>embedded</data></ds:Object>')"
printf 'detached content\n' >"$work/data.txt"
sign detached "$pki/signer.key" "$pki/signer.pem" \
  "$(signature "$rsa" "$(reference "data.txt" "")" "")"
