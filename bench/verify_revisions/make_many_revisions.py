#!/usr/bin/env python3
"""Writes OUT: a one-page PDF followed by COUNT incremental revisions, each
adding one signature dictionary (not a form field) whose /ByteRange signs the
file up to that revision's end of file around a /Contents value holding a
small DER SEQUENCE and zero padding. Every signature is well formed; none
verifies, which verification finds only after judging what follows it.
With "late", 100 more signature dictionaries stand before the page's
objects (in a comment, so no revision holds them), each signing the file up
to one of the last 100 revisions: the signatures verification keeps then
sign revisions near the end of the file.
Usage: make_many_revisions.py OUT COUNT [late]"""
import sys

CMS_HEX = b"3003020105" + b"00" * 16
PLACEHOLDER = b"[0 0000000000 0000000000 0000000000]"
KEPT = 100


def signature_dictionary(start, head):
    """The dictionary text starting at `start` and the offsets of its
    /ByteRange placeholder and /Contents value."""
    value_at = start + len(head) + len(PLACEHOLDER) + len(b"/Contents ")
    return head + PLACEHOLDER + b"/Contents <" + CMS_HEX + b">>>", start + len(head), value_at


def sign_up_to(out, at, value_at, end):
    value_end = value_at + len(CMS_HEX) + 2
    out[at:at + len(PLACEHOLDER)] = b"[0 %10d %10d %10d]" % (value_at, value_end, end - value_end)


def base(late):
    out, slots = bytearray(b"%PDF-1.7\n"), []
    for k in range(KEPT if late else 0):
        text, at, value_at = signature_dictionary(
            len(out) + 2, b"<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/ETSI.CAdES.detached/ByteRange ")
        out += b"% " + text + b"\n"
        slots.append((at, value_at))
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
               b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>"]
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out, xref, len(objects) + 1, slots


def append_revision(out, prev, number):
    start = len(out)
    text, at, value_at = signature_dictionary(
        start, b"%d 0 obj\n<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/ETSI.CAdES.detached/ByteRange "
        % number)
    out += text + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 1\n0000000000 65535 f \n%d 1\n%010d 00000 n \n" % (number, start)
    out += b"trailer\n<</Size %d/Root 1 0 R/Prev %d>>\nstartxref\n%d\n%%%%EOF\n" % (number + 1, prev, xref)
    sign_up_to(out, at, value_at, len(out))
    return xref


def main():
    path, count = sys.argv[1], int(sys.argv[2])
    late = sys.argv[3:] == ["late"]
    out, prev, number, slots = base(late)
    ends = []
    for k in range(count):
        prev = append_revision(out, prev, number + k)
        ends.append(len(out))
    for (at, value_at), end in zip(slots, ends[-len(slots):] if slots else []):
        sign_up_to(out, at, value_at, end)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
