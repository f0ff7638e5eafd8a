#!/usr/bin/env python3
"""Writes COUNT one-page PDFs of SIZE_MB megabytes each into OUTDIR. The bulk
of each file is a content stream of zero bytes left as a hole, so a thousand
5 MB files take almost no disk while reading them still yields every byte.
Usage: make_scan_pdfs.py OUTDIR COUNT SIZE_MB"""
import os
import sys


def write_pdf(path, size):
    head = [
        b"%PDF-1.7\n",
        b"1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n",
        b"2 0 obj\n<</Type/Pages/Kids[3 0 R]/Count 1>>\nendobj\n",
        b"3 0 obj\n<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>\nendobj\n",
    ]
    offsets, at = [], 0
    for part in head:
        if part.startswith(b"%PDF"):
            at += len(part)
            continue
        offsets.append(at)
        at += len(part)
    stream_head = b"4 0 obj\n<</Length %d>>\nstream\n" % size
    offsets.append(at)
    at += len(stream_head) + size
    tail = b"\nendstream\nendobj\n"
    xref_at = at + len(tail)
    xref = b"xref\n0 5\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
    trailer = b"trailer\n<</Size 5/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % xref_at
    with open(path, "wb") as f:
        f.write(b"".join(head) + stream_head)
        f.seek(size, os.SEEK_CUR)
        f.write(tail + xref + trailer)


def main():
    outdir, count, size_mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    os.makedirs(outdir, exist_ok=True)
    for i in range(count):
        write_pdf(os.path.join(outdir, "belge-%04d.pdf" % i), size_mb * 1024 * 1024)


main()
