#!/usr/bin/env python3
"""A loopback timestamp authority: each POSTed TimeStampReq is answered by
`openssl ts -reply`, signed with the tsa certificate of a make-pki.sh folder.

Besides the shared knobs (see loopback.py), the path that is left may name:
  /reject        a policy that grants SHA-1 imprints only, so a SHA-256
                 request gets a rejection (badAlg)
  /other-digest  a granted token whose imprint is the SHA-256 of other data
The PKI folder is read at each request, so it may be filled after start.
"""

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


def openssl(*args):
    done = subprocess.run(["openssl", *args], capture_output=True)
    if done.returncode != 0:
        raise RuntimeError("openssl %s: %s" % (args[0:2], done.stderr.decode(errors="replace")))
    return done.stdout


class TsaHandler(loopback.Handler):
    lock = threading.Lock()  # the serial file is shared by every reply

    def peer_answer(self, method, path, body):
        if method != "POST":
            return loopback.Answer(405, b"POST a TimeStampReq\n", "text/plain")
        section = "sha1_only" if path == "/reject" else "granting"
        with self.lock, tempfile.TemporaryDirectory(dir=self.server.work) as tmp:
            query = os.path.join(tmp, "query.tsq")
            reply = os.path.join(tmp, "reply.tsr")
            if path == "/other-digest":
                openssl("ts", "-query", "-sha256", "-digest", secrets.token_hex(32), "-cert",
                        "-out", query)
            else:
                with open(query, "wb") as f:
                    f.write(body)
            openssl("ts", "-reply", "-config", self.server.config, "-section", section,
                    "-queryfile", query, "-out", reply)
            with open(reply, "rb") as f:
                return loopback.Answer(200, f.read(), "application/timestamp-reply")


def main():
    parser = loopback.arguments(__doc__)
    parser.add_argument("--pki", required=True, help="a make-pki.sh output folder")
    parser.add_argument("--work", required=True, help="a folder for the peer's own files")
    options = parser.parse_args()
    config = os.path.join(options.work, "tsa.cnf")
    with open(config, "w") as f:
        f.write(CONFIG.format(pki=os.path.abspath(options.pki), work=os.path.abspath(options.work)))
    with open(os.path.join(options.work, "tsa-serial"), "w") as f:
        f.write("01\n")
    def setup(server):
        server.config = config
        server.work = options.work

    loopback.serve(TsaHandler, options, setup)


if __name__ == "__main__":
    main()
