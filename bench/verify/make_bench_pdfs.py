#!/usr/bin/env python3
"""Writes the unsigned inputs of the file verification benchmark into OUTDIR:
  big.pdf    one page whose content stream carries SIZE_MB megabytes of
             incompressible bytes (a comment the page draws nothing from)
Usage: make_bench_pdfs.py OUTDIR SIZE_MB
"""
import os
import sys


def main():
    out, size_mb = sys.argv[1], int(sys.argv[2])
    payload = b"%" + os.urandom(size_mb * 1024 * 1024).replace(b"\n", b" ").replace(b"\r", b" ")
    payload += b"\nBT /F1 12 Tf 72 720 Td (large) Tj ET\n"
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        4: b"<< /Length %d >>\nstream\n" % len(payload) + payload + b"\nendstream",
    }
    data = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(data)
        data += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref_at = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for number in sorted(objects):
        data += b"%010d 00000 n \n" % offsets[number]
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref_at)
    with open(os.path.join(out, "big.pdf"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
