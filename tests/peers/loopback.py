"""The HTTP front shared by the loopback test peers.

A peer binds 127.0.0.1 on a free port, prints "listening <port>" on standard
output once it accepts connections, and then writes nothing more there (its
log goes to the --log file). When its standard input is a pipe, it ends as
soon as that pipe closes. Every request except the /__ ones is kept in a
journal that tests read back from GET /__requests (and empty with
POST /__requests/clear).

Leading path segments are knobs that change how a peer answers, so one
running peer serves every case a test needs:
  delay-<ms>      wait before answering
  status-<code>   answer with that status and a short text body
  redirect-<code> answer with that status and Location: the rest of the path,
                  further knobs included (so redirects chain), or the absolute
                  http(s) address written after it
  garbage         answer 200 with bytes that are no valid message
  bytes-<n>       answer 200 with n bytes
  close           close the connection without an answer
  truncate        announce the full length, send half the body, close
  chunked         send the answer with chunked transfer coding
  pace-<ms>       send the body with its length in eight pieces, <ms> apart
The peer itself answers the rest of the path.
"""

import argparse
import base64
import http.server
import json
import os
import ssl
import stat
import sys
import threading
import time

GARBAGE = b"this is not the message you are looking for\n"
JOURNAL_BODY_CAP = 8 << 20


class Answer:
    def __init__(self, status=200, body=b"", content_type="application/octet-stream", location=None):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.location = location


class Knobs:
    def __init__(self):
        self.delay_ms = 0
        self.status = None
        self.redirect = None
        self.garbage = False
        self.bytes = None
        self.close = False
        self.truncate = False
        self.chunked = False
        self.pace_ms = 0


def split_knobs(path):
    """Returns the knobs and the path that is left ("/" at least)."""
    knobs = Knobs()
    segments = path.split("?", 1)[0].lstrip("/").split("/")
    while segments:
        head = segments[0]
        name, _, value = head.partition("-")
        if name == "delay" and value.isdigit():
            knobs.delay_ms = int(value)
        elif name == "status" and value.isdigit():
            knobs.status = int(value)
        elif name == "redirect" and value.isdigit():
            knobs.redirect = int(value)
            segments.pop(0)
            break
        elif name == "pace" and value.isdigit():
            knobs.pace_ms = int(value)
        elif name == "bytes" and value.isdigit():
            knobs.bytes = int(value)
        elif head == "garbage":
            knobs.garbage = True
        elif head == "close":
            knobs.close = True
        elif head == "truncate":
            knobs.truncate = True
        elif head == "chunked":
            knobs.chunked = True
        else:
            break
        segments.pop(0)
    return knobs, "/" + "/".join(segments)


class Handler(http.server.BaseHTTPRequestHandler):
    """Subclasses set `peer_answer(self, method, path, body) -> Answer`."""

    protocol_version = "HTTP/1.1"
    server_version = "kalvex-test-peer"
    sys_version = ""

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PATCH(self):
        self.handle_any("PATCH")

    def do_DELETE(self):
        self.handle_any("DELETE")

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def handle_any(self, method):
        body = self.read_body()
        if self.path.startswith("/__"):
            self.control(method)
            return
        self.server.journal.record(method, self.path, self.headers, body)
        knobs, rest = split_knobs(self.path)
        if knobs.delay_ms:
            time.sleep(knobs.delay_ms / 1000.0)
        if knobs.close:
            self.close_connection = True
            return
        answer = self.knob_answer(knobs, rest)
        if answer is None:
            try:
                answer = self.peer_answer(method, rest, body)
            except Exception as e:  # a fault of the peer must reach the test as a 500
                sys.stderr.write("peer failed: %r\n" % (e,))
                answer = Answer(500, ("peer failed: %s\n" % e).encode(), "text/plain")
        if knobs.garbage:
            answer = Answer(200, GARBAGE, answer.content_type)
        self.send(answer, knobs)

    def knob_answer(self, knobs, rest):
        if knobs.status is not None:
            return Answer(knobs.status, b"status set by the test\n", "text/plain")
        if knobs.redirect is not None:
            target = rest[1:] if rest.startswith(("/http://", "/https://")) else rest
            return Answer(knobs.redirect, b"moved\n", "text/plain", location=target)
        if knobs.bytes is not None:
            return Answer(200, b"x" * knobs.bytes)
        return None

    def send(self, answer, knobs):
        self.close_connection = True
        self.send_response(answer.status)
        self.send_header("Content-Type", answer.content_type)
        if answer.location:
            self.send_header("Location", answer.location)
        self.send_header("Connection", "close")
        body = answer.body
        if knobs.chunked:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            step = max(1, len(body) // 3)
            for start in range(0, len(body), step):
                piece = body[start:start + step]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        sent = body[: len(body) // 2] if knobs.truncate else body
        if not knobs.pace_ms:
            self.wfile.write(sent)
            return
        step = max(1, -(-len(sent) // 8))
        for start in range(0, len(sent), step):
            if start:
                time.sleep(knobs.pace_ms / 1000.0)
            self.wfile.write(sent[start:start + step])
            self.wfile.flush()

    def control(self, method):
        path = self.path.split("?", 1)[0]
        if method == "GET" and path == "/__health":
            self.send(Answer(200, b"ok\n", "text/plain"), Knobs())
        elif method == "GET" and path == "/__requests":
            self.send(Answer(200, self.server.journal.json(), "application/json"), Knobs())
        elif method == "POST" and path == "/__requests/clear":
            self.server.journal.clear()
            self.send(Answer(200, b"cleared\n", "text/plain"), Knobs())
        else:
            self.send(Answer(404, b"no such control\n", "text/plain"), Knobs())


class Journal:
    def __init__(self):
        self.lock = threading.Lock()
        self.entries = []

    def record(self, method, path, headers, body):
        entry = {
            "method": method,
            "path": path,
            "headers": {k.lower(): v for k, v in headers.items()},
            "body_size": len(body),
            "body": base64.b64encode(body[:JOURNAL_BODY_CAP]).decode(),
        }
        with self.lock:
            self.entries.append(entry)

    def json(self):
        with self.lock:
            return json.dumps(self.entries).encode()

    def clear(self):
        with self.lock:
            self.entries.clear()


def arguments(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--log", help="file that receives the peer's log")
    parser.add_argument("--tls-cert", help="serve TLS with this certificate chain (PEM)")
    parser.add_argument("--tls-key", help="key of --tls-cert")
    return parser


def exit_when_parent_goes():
    """A peer started with a pipe on standard input ends when that pipe closes,
    so a test process that dies without stopping its peers leaves none behind."""
    if not stat.S_ISFIFO(os.fstat(0).st_mode):
        return

    def watch():
        while os.read(0, 4096):
            pass
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


def serve(handler_class, options, setup=None):
    """Runs the peer until it is killed; `setup(server)` may attach its state."""
    exit_when_parent_goes()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_class)
    server.daemon_threads = True
    server.journal = Journal()
    if setup:
        setup(server)
    if options.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.tls_cert, options.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    if options.log:
        log = os.open(options.log, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
        os.dup2(log, 2)
        os.close(log)
    print("listening %d" % server.server_address[1], flush=True)
    server.serve_forever()
