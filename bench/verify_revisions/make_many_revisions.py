#!/usr/bin/env python3
"""Writes OUT: a one-page PDF followed by COUNT incremental revisions, each
adding one signature dictionary (not a form field) whose /ByteRange signs the
file up to that revision's end of file around a /Contents value holding a
small DER SEQUENCE and zero padding. Every signature is well formed; none
verifies, which verification finds only after judging what follows it.
Usage: make_many_revisions.py OUT COUNT"""
import sys

CMS_HEX = b"3003020105" + b"00" * 16
PLACEHOLDER = b"[0 0000000000 0000000000 0000000000]"


def base():
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
               b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>"]
    out, offsets = bytearray(b"%PDF-1.7\n"), []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out, xref, len(objects) + 1


def append_revision(out, prev, number):
    start = len(out)
    head = b"%d 0 obj\n<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/ETSI.CAdES.detached/ByteRange " % number
    value_at = start + len(head) + len(PLACEHOLDER) + len(b"/Contents ")
    out += head + PLACEHOLDER + b"/Contents <" + CMS_HEX + b">>>\nendobj\n"
    xref = len(out)
    out += b"xref\n0 1\n0000000000 65535 f \n%d 1\n%010d 00000 n \n" % (number, start)
    out += b"trailer\n<</Size %d/Root 1 0 R/Prev %d>>\nstartxref\n%d\n%%%%EOF\n" % (number + 1, prev, xref)
    value_end = value_at + len(CMS_HEX) + 2
    ranges = b"[0 %10d %10d %10d]" % (value_at, value_end, len(out) - value_end)
    at = start + len(head)
    out[at:at + len(PLACEHOLDER)] = ranges
    return xref


def main():
    path, count = sys.argv[1], int(sys.argv[2])
    out, prev, number = base()
    for k in range(count):
        prev = append_revision(out, prev, number + k)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
