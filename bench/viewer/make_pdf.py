#!/usr/bin/env python3
"""Writes a PDF of PAGES pages, each showing one uncompressed RGB picture of
incompressible pixels, so the file is about MB megabytes, like a scan.
Usage: make_pdf.py PATH MB [PAGES]"""
import os
import sys

path, mb = sys.argv[1], int(sys.argv[2])
pages = int(sys.argv[3]) if len(sys.argv) > 3 else 10
side = int(((mb << 20) // pages // 3) ** 0.5)
picture = side * side * 3

objs = {1: b"<</Type/Catalog/Pages 2 0 R>>"}
kids = []
for p in range(pages):
    page, content, image = 3 + 3 * p, 4 + 3 * p, 5 + 3 * p
    kids.append(b"%d 0 R" % page)
    objs[page] = (b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]"
                  b"/Resources<</XObject<</Im0 %d 0 R>>>>/Contents %d 0 R>>" % (image, content))
    draw = b"q 595 0 0 842 0 0 cm /Im0 Do Q"
    objs[content] = b"<</Length %d>>\nstream\n%s\nendstream" % (len(draw), draw)
    objs[image] = None  # written as a stream of random pixels below
objs[2] = b"<</Type/Pages/Kids[%s]/Count %d>>" % (b" ".join(kids), pages)

with open(path, "wb") as f:
    f.write(b"%PDF-1.7\n")
    offsets = {}
    for number in sorted(objs):
        offsets[number] = f.tell()
        f.write(b"%d 0 obj\n" % number)
        if objs[number] is None:
            f.write(b"<</Type/XObject/Subtype/Image/Width %d/Height %d/ColorSpace/DeviceRGB"
                    b"/BitsPerComponent 8/Length %d>>\nstream\n" % (side, side, picture))
            f.write(os.urandom(picture))
            f.write(b"\nendstream")
        else:
            f.write(objs[number])
        f.write(b"\nendobj\n")
    xref = f.tell()
    count = max(objs) + 1
    f.write(b"xref\n0 %d\n0000000000 65535 f \n" % count)
    for number in range(1, count):
        f.write(b"%010d 00000 n \n" % offsets[number])
    f.write(b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (count, xref))
