#!/usr/bin/env python3
"""A loopback timestamp authority: each POSTed TimeStampReq is answered by
`openssl ts -reply`, signed with the tsa certificate of a make-pki.sh folder.

Besides the shared knobs (see loopback.py), the path that is left may name:
  /reject        a policy that grants SHA-1 imprints only, so a SHA-256
                 request gets a rejection (badAlg)
  /other-digest  a granted token whose imprint is the SHA-256 of other data
  /granted-with-mods  the granted reply with PKIStatus 1 (grantedWithMods)
  /no-token      a granted PKIStatusInfo and no token
  /basic/<hex>   401 unless the Authorization header is "Basic " and the
                 Base64 of the bytes <hex> spells; the rest of the path is
                 answered as above
The PKI folder is read at each request, so it may be filled after start.
"""

import base64
import os
import secrets
import subprocess
import tempfile
import threading

import loopback

CONFIG = """
[tsa]
default_tsa = granting

[granting]
serial = {work}/tsa-serial
crypto_device = builtin
signer_cert = {pki}/tsa.pem
certs = {pki}/chain.pem
signer_key = {pki}/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = no
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256

[sha1_only]
serial = {work}/tsa-serial
crypto_device = builtin
signer_cert = {pki}/tsa.pem
certs = {pki}/chain.pem
signer_key = {pki}/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1.1
digests = sha1
ess_cert_id_alg = sha256
"""


def token_of(reply):
    """The token element of a granted reply (after its PKIStatusInfo)."""
    header = 2 if reply[1] < 0x80 else 2 + (reply[1] & 0x7F)
    return reply[header + 5:]


def with_status(reply, status):
    """The TimeStampResp with its PKIStatus (the 30 03 02 01 xx after the outer
    header) set to `status`; lengths stay the same."""
    header = 2 if reply[1] < 0x80 else 2 + (reply[1] & 0x7F)
    if reply[header:header + 4] != bytes([0x30, 0x03, 0x02, 0x01]):
        raise RuntimeError("unexpected PKIStatusInfo in the reply")
    return reply[:header + 4] + bytes([status]) + reply[header + 5:]


def openssl(*args):
    done = subprocess.run(["openssl", *args], capture_output=True)
    if done.returncode != 0:
        raise RuntimeError("openssl %s: %s" % (args[0:2], done.stderr.decode(errors="replace")))
    return done.stdout


LOCK = threading.Lock()  # the serial file is shared by every reply


def write_config(pki, work):
    """The `openssl ts -reply` configuration for a make-pki.sh folder; `work`
    receives it and the serial file."""
    config = os.path.join(work, "tsa.cnf")
    with open(config, "w") as f:
        f.write(CONFIG.format(pki=os.path.abspath(pki), work=os.path.abspath(work)))
    with open(os.path.join(work, "tsa-serial"), "w") as f:
        f.write("01\n")
    return config


def query_for(digest_hex):
    """A DER TimeStampReq (certReq) for a SHA-256 digest given in hex."""
    return openssl("ts", "-query", "-sha256", "-digest", digest_hex, "-cert")


def time_stamp(config, work, query, section="granting"):
    """The DER TimeStampResp `openssl ts -reply` gives for the DER query."""
    with LOCK, tempfile.TemporaryDirectory(dir=work) as tmp:
        query_file = os.path.join(tmp, "query.tsq")
        reply_file = os.path.join(tmp, "reply.tsr")
        with open(query_file, "wb") as f:
            f.write(query)
        openssl("ts", "-reply", "-config", config, "-section", section,
                "-queryfile", query_file, "-out", reply_file)
        with open(reply_file, "rb") as f:
            return f.read()


class TsaHandler(loopback.Handler):
    def peer_answer(self, method, path, body):
        if method != "POST":
            return loopback.Answer(405, b"POST a TimeStampReq\n", "text/plain")
        if path.startswith("/basic/"):
            _, _, expected, path = (path + "/").split("/", 3)
            path = "/" + path.rstrip("/")
            wanted = "Basic " + base64.b64encode(bytes.fromhex(expected)).decode()
            if self.headers.get("Authorization") != wanted:
                return loopback.Answer(401, b"credentials refused\n", "text/plain")
        if path == "/no-token":
            return loopback.Answer(200, bytes.fromhex("30053003020100"),
                                   "application/timestamp-reply")
        section = "sha1_only" if path == "/reject" else "granting"
        if path == "/other-digest":
            body = query_for(secrets.token_hex(32))
        answer = time_stamp(self.server.config, self.server.work, body, section)
        if path == "/granted-with-mods":
            answer = with_status(answer, 1)
        return loopback.Answer(200, answer, "application/timestamp-reply")


def main():
    parser = loopback.arguments(__doc__)
    parser.add_argument("--pki", required=True, help="a make-pki.sh output folder")
    parser.add_argument("--work", required=True, help="a folder for the peer's own files")
    options = parser.parse_args()
    config = write_config(options.pki, options.work)

    def setup(server):
        server.config = config
        server.work = options.work

    loopback.serve(TsaHandler, options, setup)


if __name__ == "__main__":
    main()
