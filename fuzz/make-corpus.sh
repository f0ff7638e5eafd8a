#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/ from
# the test PKI, the test PDFs and a B-T signature made by pades-sign against
# the loopback timestamp authority. Seeds are cut to a few KB per target.
# Usage: fuzz/make-corpus.sh BIN_DIR   (the ordinary build's bin/, for pades-sign)
set -euo pipefail
bin=$(cd "${1:?usage: make-corpus.sh BIN_DIR}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$root/fuzz/corpus
work=$(mktemp -d)
tsa_pid=
cleanup() {
  [ -n "$tsa_pid" ] && kill "$tsa_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$root/tests/fixtures/pki/make-pki.sh" "$work/pki" >/dev/null
python3 "$root/tests/fixtures/pdf/make-pdfs.py" "$work/pdf" >/dev/null
pki=$work/pki

mkdir -p "$work/tsa"
python3 "$root/tests/peers/tsa_front.py" --pki "$pki" --work "$work/tsa" \
  --log "$work/tsa/log" >"$work/tsa/port" &
tsa_pid=$!
for _ in $(seq 50); do grep -q listening "$work/tsa/port" && break; sleep 0.1; done
tsa_url="http://127.0.0.1:$(awk '/listening/ {print $2}' "$work/tsa/port")/"

rm -rf "$corpus"
seed() { mkdir -p "$corpus/$1" && cp "$2" "$corpus/$1/$3"; }
text_seed() { mkdir -p "$corpus/$1" && printf '%s' "$3" >"$corpus/$1/$2"; }

# DER: certificates of both key types, a CRL, a Name.
seed der "$pki/signer-ec.der" signer-ec.der
seed der "$pki/tsa.der" tsa.der
seed der "$pki/intermediate.crl" intermediate.crl

# Trusted roots as users hand them in: PEM with text around it, and DER.
{ echo "Issued by the test CA"; cat "$pki/root.pem"; } >"$work/root-with-text.pem"
seed root_certificate "$work/root-with-text.pem" root-with-text.pem
seed root_certificate "$pki/signer-ec.der" signer-ec.der

# CMS: attached and detached SignedData, with and without certificates.
echo "fuzz seed" >"$work/content"
openssl cms -sign -binary -outform DER -signer "$pki/signer-ec.pem" -inkey "$pki/signer-ec.key" \
  -in "$work/content" -out "$work/detached.p7s"
openssl cms -sign -binary -nodetach -nocerts -outform DER -signer "$pki/signer-ec.pem" \
  -inkey "$pki/signer-ec.key" -in "$work/content" -out "$work/attached.p7s"
seed cms_signed_data "$work/detached.p7s" detached.p7s
seed cms_signed_data "$work/attached.p7s" attached-nocerts.p7s

# Timestamp authority: a request, a granted response and a rejection.
openssl ts -query -data "$work/content" -sha256 -cert -no_nonce -out "$work/request.tsq" 2>/dev/null
curl -s --data-binary @"$work/request.tsq" -H 'Content-Type: application/timestamp-query' \
  -o "$work/granted.tsr" "$tsa_url"
curl -s --data-binary @"$work/request.tsq" -H 'Content-Type: application/timestamp-query' \
  -o "$work/rejected.tsr" "${tsa_url}reject"
seed tsa_response "$work/request.tsq" request.tsq
seed tsa_response "$work/granted.tsr" granted.tsr
seed tsa_response "$work/rejected.tsr" rejected.tsr

# A B-T signed PDF, and its CMS (with the signature-timestamp token).
"$bin/pades-sign" --in "$work/pdf/classic.pdf" --out "$work/signed.pdf" --key "$pki/signer.key" \
  --cert "$pki/signer.pem" --level B-T --tsa "$tsa_url" >/dev/null
python3 - "$work/signed.pdf" "$work/signature.p7s" <<'PY'
import re, sys
pdf = open(sys.argv[1], "rb").read()
hex_value = re.search(rb"/Contents\s*<([0-9A-Fa-f]+)>", pdf).group(1)
der = bytes.fromhex(hex_value.decode())
# The value is zero-padded: keep the ContentInfo alone.
length = der[1] & 0x7F
total = 2 + (int.from_bytes(der[2:2 + length], "big") + length if der[1] & 0x80 else der[1])
open(sys.argv[2], "wb").write(der[:total])
PY
seed timestamp_token "$work/signature.p7s" bt-signature.p7s
seed cms_signed_data "$work/signature.p7s" bt-signature.p7s
# The signed PDF is mostly /Contents padding: the scan's seeds are small
# files of the same shape, a signature and a document timestamp behind it.
python3 - "$work/attached.p7s" "$corpus/pdf_signatures" <<'PY'
import os, sys
cms = open(sys.argv[1], "rb").read()
def revision(prefix, sub_filter, byte_range_key):
    head = prefix + b"9 0 obj\n<</Type/Sig/SubFilter/" + sub_filter + b" " + byte_range_key
    placeholder = b"[0 0000000000 0000000000 0000000000]"
    value = b"/Contents <" + cms.hex().encode() + b"00" * 16 + b">"
    tail = b">>\nendobj\n%%EOF\n"
    start = len(head) + len(placeholder) + len(b"/Contents ")
    end = start + len(value) - len(b"/Contents ")
    total = len(head) + len(placeholder) + len(value) + len(tail)
    ranges = b"[0 %10d %10d %10d]" % (start, end, total - end)
    return head + ranges + value + tail
os.makedirs(sys.argv[2], exist_ok=True)
first = revision(b"%PDF-1.7\n", b"ETSI.CAdES.detached", b"/ByteRange ")
open(sys.argv[2] + "/signed.pdf", "wb").write(first)
second = revision(first, b"ETSI.RFC3161", b"/ByteRange")
open(sys.argv[2] + "/timestamped.pdf", "wb").write(second)
# Many arrays naming the one value of the first signature.
array = first[first.index(b"/ByteRange "):first.index(b"/Contents")]
open(sys.argv[2] + "/many-ranges.pdf", "wb").write(first + (array + b"\n") * 64)
PY
seed pdf_document "$work/pdf/classic.pdf" classic.pdf
seed pdf_document "$work/pdf/form.pdf" form.pdf
seed pdf_document "$work/pdf/xref-stream.pdf" xref-stream.pdf
# A deflated page content stream and one that inflates past the target's cap.
python3 - "$corpus/pdf_document/deflated.pdf" <<'PY'
import sys, zlib
streams = [zlib.compress(b"0 0 m 100 100 l S\n" * 8), zlib.compress(bytes(2 << 20), 9)]
bodies = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
          b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>"]
bodies += [b"<</Filter/FlateDecode/Length %d>>\nstream\n" % len(s) + s + b"\nendstream"
           for s in streams]
out, offsets = b"%PDF-1.7\n", []
for number, body in enumerate(bodies, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(bodies) + 1)
out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
out += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(bodies) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY

# XML signatures.
"$root/fuzz/make-xml-seeds.sh" "$pki" "$corpus/xml_signatures"

# ASiC containers: an ASiC-S over the CMS seed's content, an ASiC-E holding
# the detached XML seed and its file, written with data descriptors, and two
# CAdES signatures over one file.
python3 - "$corpus/asic_containers" "$work/content" "$work/detached.p7s" \
  "$corpus/xml_signatures/detached.xml" <<'PY'
import os, sys, zipfile
out, content, p7s, xades = sys.argv[1:]
os.makedirs(out, exist_ok=True)
read = lambda path: open(path, "rb").read()
class Pipe:  # no tell or seek: zipfile follows each entry with a data descriptor
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
def container(name, members, pipe=False):
    with open(os.path.join(out, name), "wb") as f:
        with zipfile.ZipFile(Pipe(f) if pipe else f, "w") as z:
            for entry, data, method in members:
                info = zipfile.ZipInfo(entry, date_time=(2026, 1, 2, 3, 4, 6))
                info.compress_type = method
                z.writestr(info, data)
stored, deflated = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
container("asic-s.asics", [("mimetype", b"application/vnd.etsi.asic-s+zip", stored),
                           ("content", read(content), deflated),
                           ("META-INF/signature.p7s", read(p7s), stored)])
container("asic-e.asice", [("mimetype", b"application/vnd.etsi.asic-e+zip", stored),
                           ("data.txt", b"detached content\n", deflated),
                           ("META-INF/signatures.xml", read(xades), deflated)], pipe=True)
container("two-cades.asice", [("content", read(content), stored),
                              ("META-INF/signature.p7s", read(p7s), stored),
                              ("META-INF/signature2.p7s", read(p7s), deflated)])
PY

# The whole file verification: the signed files of every kind above, whole,
# and the root they chain to, which the target trusts.
cp "$pki/root.der" "$root/fuzz/seed-root.der"
"$bin/pades-sign" --in "$work/pdf/form.pdf" --out "$work/signed-chain.pdf" --key "$pki/signer.key" \
  --cert "$pki/signer.pem" --chain "$pki/chain.pem" --level B-T --tsa "$tsa_url" >/dev/null
seed verify_file "$work/signed-chain.pdf" signed-chain.pdf
seed verify_file "$work/signed.pdf" signed.pdf
for name in detached.p7s attached-nocerts.p7s bt-signature.p7s; do
  seed verify_file "$corpus/cms_signed_data/$name" "$name"
done
for name in detached.xml enveloped-xades.xml enveloping.xml; do
  seed verify_file "$corpus/xml_signatures/$name" "$name"
done
for name in asic-s.asics asic-e.asice two-cades.asice; do
  seed verify_file "$corpus/asic_containers/$name" "$name"
done

# JSON readers.
text_seed config config.json '{
  "pkcs11_module_path": "/usr/lib/x86_64-linux-gnu/opensc-pkcs11.so",
  "pkcs11_module_sha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
  "telemetry_consent": true,
  "window": {"width": 1200, "height": 800}
}'
text_seed json nested.json '{"a": [1, 2.5, -3e10, true, null, "\u00e7"], "b": {"a": {}}, "a": "again"}'
text_seed json scalar.json '"x"'
text_seed json too-deep.json "$(python3 -c 'print("[" * 129 + "]" * 129)')"
mkdir -p "$corpus/appearance_render"
for name in default-no-emblem image-left-emblem image-top-logo; do
  seed appearance_policy "$root/tests/fixtures/appearance/$name.json" "$name.json"
  # Two leading bytes give the size: 120 x 48 pixels.
  { printf '\x77\x2f'; cat "$root/tests/fixtures/appearance/$name.json"; } \
    >"$corpus/appearance_render/$name.json"
done
# Template bundles as the exporter writes them, and one read with duplicates.
for name in purchase-approval minimal; do
  seed template_bundle "$root/tests/fixtures/templates/$name.kalvex-template.json" "$name.json"
done
text_seed template_bundle kept-duplicates.json \
  '{"template":{"id":"t","name":"n","x":{"a":1,"a":2.5e-7}},"y":[1e16],"y":0,"persons":[]}'
text_seed base64 padded.txt 'Zm9vYmE='
text_seed base64 plain.txt 'AAECAwQFBgcICQ=='
text_seed hex mixed.txt '00ffA0b1'

# PNG: a small palette picture, a grey one and one with alpha.
seed png "$root/tests/fixtures/appearance/logo.png" logo.png
python3 - "$corpus/png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
def png(width, height, depth, colour, rows, extra=b""):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
out = sys.argv[1]
open(out + "/grey16.png", "wb").write(png(2, 2, 16, 0, [b"\x00\x00\xff\xff", b"\x80\x00\x40\x00"]))
open(out + "/rgba.png", "wb").write(png(2, 1, 8, 6, [b"\xff\x00\x00\x80\x00\xff\x00\xff"]))
open(out + "/grey-trns.png", "wb").write(png(3, 1, 8, 0, [b"\x00\x7f\xff"], chunk(b"tRNS", b"\x00\x7f")))
PY
du -sh "$corpus"/*
