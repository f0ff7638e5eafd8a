#!/usr/bin/env python3
"""Writes an ASiC-S container OUT of one data file of SIZE_MB MiB and its
detached CAdES signature (openssl cms, by the test PKI's RSA signer), with
mimetype stored first. The data file is kept beside in PEER (data.bin and
data.p7s) for the peer. METHOD: "stored" (random bytes, stored as they are) or
"deflated" (record lines, deflated to about a quarter).
Usage: make_big_asic.py OUT PEER PKI SIZE_MB METHOD"""
import os
import random
import subprocess
import sys
import zipfile

MIB = 1 << 20


def write_data(path, size_mb, method):
    rng = random.Random(21)
    with open(path, "wb") as f:
        for chunk in range(size_mb):
            if method == "stored":
                f.write(rng.randbytes(MIB))
                continue
            lines = bytearray()
            n = 0
            while len(lines) < MIB:
                lines += f"{chunk:04d}-{n:06d};Müşteri {rng.randrange(10**6):06d};{rng.randrange(10**7)}.50 TRY\n".encode()
                n += 1
            f.write(lines[:MIB])


def main():
    out, peer, pki, size_mb, method = sys.argv[1:6]
    os.makedirs(peer, exist_ok=True)
    data = os.path.join(peer, "data.bin")
    signature = os.path.join(peer, "data.p7s")
    write_data(data, int(size_mb), method)
    subprocess.run(["openssl", "cms", "-sign", "-binary", "-cades", "-md", "sha256", "-in", data,
                    "-signer", os.path.join(pki, "signer.pem"), "-inkey", os.path.join(pki, "signer.key"),
                    "-certfile", os.path.join(pki, "intermediate.pem"), "-outform", "DER",
                    "-out", signature], check=True)
    compress = zipfile.ZIP_STORED if method == "stored" else zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), b"application/vnd.etsi.asic-s+zip",
                   compress_type=zipfile.ZIP_STORED)
        z.write(data, "rapor.bin", compress_type=compress)
        z.write(signature, "META-INF/signature.p7s", compress_type=zipfile.ZIP_STORED)


if __name__ == "__main__":
    main()
