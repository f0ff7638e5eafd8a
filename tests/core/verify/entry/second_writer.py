#!/usr/bin/env python3
"""Extends a signed PDF as another signing tool's LTV step does: one
incremental update that adds a document security store holding a
certificate, writes the catalog again with /DSS and an XMP /Metadata
stream, and updates the document information dictionary (/ModDate,
/Producer).

usage: second_writer.py IN OUT CERT.der [--rewrite-pages] [--change-content] [--no-store]
       second_writer.py --share-info IN OUT

--rewrite-pages   also writes the page tree root and the first page again,
                  unchanged, and the first page's content stream again with
                  the same decoded bytes under FlateDecode
--change-content  also writes the first page's content stream with other text
--no-store        leaves the store out: the update changes only the metadata
--share-info      before signing: an update whose first page uses the information
                  dictionary as a graphics state too, as a crafted document may
"""
import re
import sys
import zlib


def last(pattern, data):
    found = list(re.finditer(pattern, data, re.S))
    if not found:
        sys.exit("not found: %r" % pattern)
    return found[-1]


def object_body(data, number):
    """The body of the last definition of `number` (between obj and endobj)."""
    match = last(rb"(?<![0-9])%d 0 obj\s*(.*?)\s*endobj" % number, data)
    return match.group(1)


def ref(data, key, dictionary):
    match = re.search(rb"/" + key + rb"\s+(\d+) 0 R", dictionary)
    if not match:
        sys.exit("no /%s in %r" % (key.decode(), dictionary[:80]))
    return int(match.group(1))


def stream_object(dictionary, data):
    return b"<<" + dictionary + b"/Length %d>>\nstream\n" % len(data) + data + b"\nendstream"


def page_tree(data, trailer_dict):
    """The numbers of the page tree root and of the first page."""
    pages = ref(data, b"Pages", object_body(data, ref(data, b"Root", trailer_dict)))
    return pages, ref(data, b"Kids", object_body(data, pages).replace(b"[", b" "))


def append_update(data, objects, trailer_dict, previous):
    """`data` followed by an incremental update holding `objects`."""
    size = int(re.search(rb"/Size\s+(\d+)", trailer_dict).group(1))
    root = ref(data, b"Root", trailer_dict)
    info = ref(data, b"Info", trailer_dict)
    ident = re.search(rb"/ID\s*\[[^\]]*\]", trailer_dict)
    out = bytearray(data)
    if not out.endswith(b"\n"):
        out += b"\n"
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n"
    for number in sorted(offsets):
        out += b"%d 1\n%010d 00000 n \n" % (number, offsets[number])
    new_size = max(size, max(objects) + 1)
    out += b"trailer\n<</Size %d/Root %d 0 R/Info %d 0 R%s/Prev %d>>\nstartxref\n%d\n%%%%EOF\n" % (
        new_size, root, info, ident.group(0) if ident else b"", previous, xref)
    return bytes(out)


def share_info(source, target):
    data = open(source, "rb").read()
    trailer = last(rb"trailer\s*<<(.*?)>>\s*startxref\s*(\d+)", data)
    trailer_dict, previous = trailer.group(1), int(trailer.group(2))
    info = ref(data, b"Info", trailer_dict)
    first_page = page_tree(data, trailer_dict)[1]
    page = object_body(data, first_page).replace(
        b"/Resources<<", b"/Resources<</ExtGState<</GS0 %d 0 R>>" % info, 1)
    open(target, "wb").write(append_update(data, {first_page: page}, trailer_dict, previous))


def main():
    if sys.argv[1] == "--share-info":
        share_info(sys.argv[2], sys.argv[3])
        return
    source, target, cert_path = sys.argv[1:4]
    rewrite_pages = "--rewrite-pages" in sys.argv[4:]
    change_content = "--change-content" in sys.argv[4:]
    store = "--no-store" not in sys.argv[4:]
    data = open(source, "rb").read()
    trailer = last(rb"trailer\s*<<(.*?)>>\s*startxref\s*(\d+)", data)
    trailer_dict, previous = trailer.group(1), int(trailer.group(2))
    size = int(re.search(rb"/Size\s+(\d+)", trailer_dict).group(1))
    root = ref(data, b"Root", trailer_dict)
    info = ref(data, b"Info", trailer_dict)
    catalog = object_body(data, root)
    pages, first_page = page_tree(data, trailer_dict)
    page = object_body(data, first_page)
    contents = ref(data, b"Contents", page)

    cert, certs, dss, metadata = size, size + 1, size + 2, size + 3
    xmp = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>'
           b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
           b'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
           b'xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:ModifyDate="2026-01-02T03:04:05Z"/>'
           b'</rdf:RDF></x:xmpmeta><?xpacket end="w"?>')
    catalog_dict = catalog.strip()[2:-2]
    catalog_dict = re.sub(rb"/(DSS|Metadata)\s+\d+ 0 R", b"", catalog_dict)
    info_dict = re.sub(rb"/(ModDate|Producer)\s*\([^)]*\)", b"", object_body(data, info).strip()[2:-2])
    objects = {
        metadata: stream_object(b"/Type/Metadata/Subtype/XML", xmp),
        root: b"<<" + catalog_dict + b"/Metadata %d 0 R>>" % metadata,
        info: b"<<" + info_dict + b"/ModDate(D:20260102030405Z)/Producer(Another Writer 9.1)>>",
    }
    if store:
        objects[cert] = stream_object(b"", open(cert_path, "rb").read())
        objects[certs] = b"[%d 0 R]" % cert
        objects[dss] = b"<</Certs %d 0 R>>" % certs
        objects[root] = objects[root][:-2] + b"/DSS %d 0 R>>" % dss
    if rewrite_pages:
        objects[pages] = object_body(data, pages)
        objects[first_page] = page
        body = object_body(data, contents)
        decoded = re.search(rb"stream\r?\n(.*)\r?\nendstream", body, re.S).group(1)
        objects[contents] = stream_object(b"/Filter/FlateDecode", zlib.compress(decoded))
    if change_content:
        objects[contents] = stream_object(b"", b"BT /F1 24 Tf 72 700 Td (CHANGED) Tj ET")

    open(target, "wb").write(append_update(data, objects, trailer_dict, previous))


if __name__ == "__main__":
    main()
