#!/usr/bin/env python3
"""Writes a one-page PDF whose content stream holds MB megabytes of
incompressible bytes.
Usage: make_pdf.py PATH MB"""
import os
import sys

path, mb = sys.argv[1], int(sys.argv[2])
payload = mb << 20
objs = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
        b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<<>>/Contents 4 0 R>>"]
with open(path, "wb") as f:
    offsets = []
    f.write(b"%PDF-1.7\n")
    for i, body in enumerate(objs, 1):
        offsets.append(f.tell()); f.write(b"%d 0 obj\n%s\nendobj\n" % (i, body))
    offsets.append(f.tell()); f.write(b"4 0 obj\n<</Length %d>>\nstream\n" % payload)
    for _ in range(mb): f.write(os.urandom(1 << 20))
    f.write(b"\nendstream\nendobj\n")
    xref = f.tell()
    f.write(b"xref\n0 5\n0000000000 65535 f \n")
    for o in offsets: f.write(b"%010d 00000 n \n" % o)
    f.write(b"trailer\n<</Size 5/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % xref)
