#!/usr/bin/env python3
"""Serves the files of one folder over loopback HTTP, as distribution points
serve CRLs: GET /<name> answers the bytes of <name> (application/pkix-crl for
a .crl file), or 404. Only plain file names are served, never a path. The
shared knobs of loopback.py apply. Files are read at each request, so the
folder may be filled after start."""

import os
import re

import loopback

PLAIN_NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*")


class CrlHandler(loopback.Handler):
    def peer_answer(self, method, path, body):
        if method != "GET":
            return loopback.Answer(405, b"GET a file\n", "text/plain")
        name = path.lstrip("/")
        file = os.path.join(self.server.folder, name)
        if not PLAIN_NAME.fullmatch(name) or not os.path.isfile(file):
            return loopback.Answer(404, b"no such file\n", "text/plain")
        with open(file, "rb") as f:
            data = f.read()
        kind = "application/pkix-crl" if name.endswith(".crl") else "application/octet-stream"
        return loopback.Answer(200, data, kind)


def main():
    parser = loopback.arguments(__doc__)
    parser.add_argument("--dir", required=True, help="the folder whose files are served")
    options = parser.parse_args()

    def setup(server):
        server.folder = os.path.abspath(options.dir)

    loopback.serve(CrlHandler, options, setup)


if __name__ == "__main__":
    main()
