#!/usr/bin/env python3
"""A loopback OCSP responder: each POSTed OCSPRequest is answered by one run
of `openssl ocsp` over the "openssl ca" database of the CA that issued the
asked-for certificate, chosen by the issuer name hash of the request's first
CertID. The intermediate's answers are signed by the PKI's ocsp certificate,
the root's by the root itself. A request for any other issuer gets the
unauthorized status.

Besides the shared knobs (see loopback.py), the path that is left may name:
  /trylater      an OCSPResponse with the tryLater status and no body
  /unauthorized  an OCSPResponse with the unauthorized status
  /bare          the BasicOCSPResponse alone, without its OCSPResponse wrapper
The PKI folder is read at each request, so it may be filled after start.
"""

import hashlib
import os
import ssl
import subprocess
import tempfile

import loopback

TRY_LATER = bytes.fromhex("30030a0103")
UNAUTHORIZED = bytes.fromhex("30030a0106")
HASH_BY_OID = {
    bytes.fromhex("2b0e03021a"): "sha1",
    bytes.fromhex("608648016503040201"): "sha256",
    bytes.fromhex("608648016503040202"): "sha384",
    bytes.fromhex("608648016503040203"): "sha512",
}
# (CA certificate, responder certificate and key), as files of the PKI folder.
AUTHORITIES = {
    "root": ("root.pem", "root.pem", "root.key"),
    "intermediate": ("intermediate.pem", "ocsp.pem", "ocsp.key"),
}


def element(der, at):
    """The (tag, content start, end) of the DER element at offset `at`."""
    tag, length, at = der[at], der[at + 1], at + 2
    if length & 0x80:
        count = length & 0x7F
        length, at = int.from_bytes(der[at:at + count], "big"), at + count
    if at + length > len(der):
        raise ValueError("DER element runs past the end")
    return tag, at, at + length


def children(der, start, end):
    while start < end:
        tag, content, after = element(der, start)
        yield tag, start, content, after
        start = after


def subject_der(cert_der):
    _, cert, cert_end = element(cert_der, 0)
    _, tbs, tbs_end = element(cert_der, cert)
    fields = [c for c in children(cert_der, tbs, tbs_end) if c[0] != 0xA0]
    _, start, _, after = fields[4]  # serial, signature, issuer, validity, subject
    return cert_der[start:after]


def first_cert_id(request):
    """The (hash name, issuer name hash) of the request's first CertID."""
    _, outer, _ = element(request, 0)  # OCSPRequest
    _, tbs, tbs_end = element(request, outer)  # TBSRequest
    request_list = next(c for c in children(request, tbs, tbs_end) if c[0] == 0x30)
    _, one, _ = element(request, request_list[2])  # the first Request
    _, cert_id, _ = element(request, one)
    _, algorithm, algorithm_end = element(request, cert_id)
    _, oid, oid_end = element(request, algorithm)
    _, name_hash, name_hash_end = element(request, algorithm_end)
    return HASH_BY_OID.get(request[oid:oid_end]), request[name_hash:name_hash_end]


def basic_response(response):
    """The BasicOCSPResponse inside a successful OCSPResponse."""
    _, outer, outer_end = element(response, 0)
    _, _, status_end = element(response, outer)
    _, explicit, _ = element(response, status_end)
    _, response_bytes, _ = element(response, explicit)
    _, _, oid_end = element(response, response_bytes)
    _, basic, basic_end = element(response, oid_end)
    return response[basic:basic_end]


class OcspHandler(loopback.Handler):
    def peer_answer(self, method, path, body):
        if method != "POST":
            return loopback.Answer(405, b"POST an OCSPRequest\n", "text/plain")
        if path == "/trylater":
            return self.ocsp(TRY_LATER)
        if path == "/unauthorized":
            return self.ocsp(UNAUTHORIZED)
        authority = self.authority_for(body)
        if authority is None:
            return self.ocsp(UNAUTHORIZED)
        response = self.respond(authority, body)
        return self.ocsp(basic_response(response) if path == "/bare" else response)

    def ocsp(self, der):
        return loopback.Answer(200, der, "application/ocsp-response")

    def authority_for(self, request):
        hash_name, name_hash = first_cert_id(request)
        if hash_name is None:
            return None
        for name, files in AUTHORITIES.items():
            with open(self.pki(files[0])) as f:
                subject = subject_der(ssl.PEM_cert_to_DER_cert(f.read()))
            if hashlib.new(hash_name, subject).digest() == name_hash:
                return name
        return None

    def pki(self, name):
        return os.path.join(self.server.pki, name)

    def respond(self, authority, request):
        ca, signer, key = AUTHORITIES[authority]
        with tempfile.TemporaryDirectory(dir=self.server.work) as tmp:
            request_file = os.path.join(tmp, "request.der")
            response_file = os.path.join(tmp, "response.der")
            with open(request_file, "wb") as f:
                f.write(request)
            done = subprocess.run(
                ["openssl", "ocsp", "-index", self.pki(authority + "-db/index.txt"),
                 "-CA", self.pki(ca), "-rsigner", self.pki(signer), "-rkey", self.pki(key),
                 "-reqin", request_file, "-respout", response_file, "-ndays", "7"],
                capture_output=True)
            if done.returncode != 0:
                raise RuntimeError("openssl ocsp: " + done.stderr.decode(errors="replace"))
            with open(response_file, "rb") as f:
                return f.read()


def main():
    parser = loopback.arguments(__doc__)
    parser.add_argument("--pki", required=True, help="a make-pki.sh output folder")
    parser.add_argument("--work", required=True, help="a folder for the peer's own files")
    options = parser.parse_args()

    def setup(server):
        server.pki = os.path.abspath(options.pki)
        server.work = options.work

    loopback.serve(OcspHandler, options, setup)


if __name__ == "__main__":
    main()
