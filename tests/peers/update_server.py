#!/usr/bin/env python3
"""An update server over one folder, as the updater meets it:
  GET /manifest/<name>[/...]  the file <name> as application/json; what
                              follows the name (target, arch, version) is
                              only kept in the journal. When <name> is
                              missing but <name>.1, <name>.2, ... exist, the
                              n-th request gets <name>.n (the last one for
                              every request after), so a test can offer one
                              version to a check and another to the next.
  GET /no-update[/...]        204 without a body
  GET /files/<name>           the bytes of <name>
Only plain file names are served. Files are read at each request, so the
folder may be filled after start. The shared knobs of loopback.py apply
(delay-<ms>, status-<code>, chunked, truncate, close, bytes-<n>, ...)."""

import os
import re
import threading

import loopback

PLAIN_NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*")


class UpdateHandler(loopback.Handler):
    def peer_answer(self, method, path, body):
        if method != "GET":
            return loopback.Answer(405, b"GET only\n", "text/plain")
        segments = path.lstrip("/").split("/")
        route, name = segments[0], segments[1] if len(segments) > 1 else ""
        if route == "no-update":
            return loopback.Answer(204, b"", "text/plain")
        if route == "manifest" and PLAIN_NAME.fullmatch(name):
            data = self.read(self.turn_of(name))
            return data_or_404(data, "application/json")
        if route == "files" and len(segments) == 2 and PLAIN_NAME.fullmatch(name):
            return data_or_404(self.read(name), "application/octet-stream")
        return loopback.Answer(404, b"no such route\n", "text/plain")

    def turn_of(self, name):
        """<name>, or <name>.n for the n-th request of a turn-numbered manifest."""
        if os.path.isfile(os.path.join(self.server.folder, name)):
            return name
        with self.server.turns_lock:
            turn = self.server.turns.get(name, 0) + 1
            self.server.turns[name] = turn
        while turn > 1 and not os.path.isfile(os.path.join(self.server.folder, "%s.%d" % (name, turn))):
            turn -= 1
        return "%s.%d" % (name, turn)

    def read(self, name):
        file = os.path.join(self.server.folder, name)
        if not os.path.isfile(file):
            return None
        with open(file, "rb") as f:
            return f.read()


def data_or_404(data, kind):
    if data is None:
        return loopback.Answer(404, b"no such file\n", "text/plain")
    return loopback.Answer(200, data, kind)


def main():
    parser = loopback.arguments(__doc__)
    parser.add_argument("--dir", required=True, help="the folder of manifests and packages")
    options = parser.parse_args()

    def setup(server):
        server.folder = os.path.abspath(options.dir)
        server.turns = {}
        server.turns_lock = threading.Lock()

    loopback.serve(UpdateHandler, options, setup)


if __name__ == "__main__":
    main()
