#!/usr/bin/env python3
"""Writes COUNT small signed files into OUT, a quarter of each kind, signed by
the test PKI in PKI with the independent tools:
  pdf-NNNN.pdf                 a one-page PDF signed by pades-sign (from BIN)
  cades-NNNN.txt.p7m / .p7s    openssl cms, attached and (half of them)
                               detached with its original cades-NNNN.txt beside
  xades-NNNN.xml               an enveloped XAdES signature by xmlsec1 --sign
  asic-NNNN.asics              ASiC-S: mimetype (stored, first), a data file and
                               META-INF/signature.p7s (openssl cms, detached)
Signers alternate between the RSA signer and the P-256 one, both under the
intermediate, which every signature carries (PDFs: RSA only, as pades-sign
makes RSA signatures only). Beside OUT, PEER holds what the
peers verify for the ASiC quarter (each container's data file and signature).
Usage: make_signed_files.py OUT PEER PKI BIN COUNT [JOBS]"""
import base64
import concurrent.futures
import hashlib
import os
import subprocess
import sys
import zipfile

DSIG = "http://www.w3.org/2000/09/xmldsig#"
XADES = "http://uri.etsi.org/01903/v1.3.2#"
EXC = "http://www.w3.org/2001/10/xml-exc-c14n#"
SHA256 = "http://www.w3.org/2001/04/xmlenc#sha256"
METHODS = {"signer": "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256",
           "signer-ec": "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256"}
ASIC_S = b"application/vnd.etsi.asic-s+zip"
XADES_ID_ATTRS = ["--id-attr:Id", XADES + ":SignedProperties"]


def run(args):
    done = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit(f"{args[0]} failed: {done.stderr.decode(errors='replace')}")


class Pki:
    def __init__(self, folder):
        self.folder = folder

    def path(self, name):
        return os.path.join(self.folder, name)

    def cms_sign(self, signer, data_path, out_path, attached):
        args = ["openssl", "cms", "-sign", "-binary", "-cades", "-md", "sha256",
                "-in", data_path, "-signer", self.path(signer + ".pem"),
                "-inkey", self.path(signer + ".key"), "-certfile", self.path("intermediate.pem"),
                "-outform", "DER", "-out", out_path]
        run(args + (["-nodetach"] if attached else []))


def text_of(i):
    line = f"Belge {i:04d}: bu metin toplu doğrulama ölçümü için imzalandı.\n"
    return (line * 20).encode()


def make_pdf(pki, bin_dir, pdf, out, i):
    run([os.path.join(bin_dir, "pades-sign"), "--in", pdf, "--out",
         os.path.join(out, f"pdf-{i:04d}.pdf"), "--key", pki.path("signer.key"),
         "--cert", pki.path("signer.pem"), "--chain", pki.path("intermediate.pem")])


def make_cades(pki, out, i, signer):
    data = os.path.join(out, f"cades-{i:04d}.txt")
    with open(data, "wb") as f:
        f.write(text_of(i))
    attached = (i // 4) % 2 == 0
    signature = data + (".p7m" if attached else ".p7s")
    pki.cms_sign(signer, data, signature, attached)
    if attached:
        os.remove(data)


def xades_template(i, cert_der, signer):
    digest = base64.b64encode(hashlib.sha256(cert_der).digest()).decode()
    records = "".join(f'<Kayit no="{n}"><Ad>Müşteri {i:04d}-{n}</Ad><Tutar>{n * 7}.50</Tutar></Kayit>\n'
                      for n in range(20))
    signature = f'''<ds:Signature xmlns:ds="{DSIG}" Id="sig"><ds:SignedInfo>
<ds:CanonicalizationMethod Algorithm="{EXC}"/>
<ds:SignatureMethod Algorithm="{METHODS[signer]}"/>
<ds:Reference URI="#sp" Type="http://uri.etsi.org/01903#SignedProperties"><ds:Transforms><ds:Transform Algorithm="{EXC}"/></ds:Transforms><ds:DigestMethod Algorithm="{SHA256}"/><ds:DigestValue/></ds:Reference>
<ds:Reference URI=""><ds:Transforms><ds:Transform Algorithm="{DSIG}enveloped-signature"/><ds:Transform Algorithm="{EXC}"/></ds:Transforms><ds:DigestMethod Algorithm="{SHA256}"/><ds:DigestValue/></ds:Reference>
</ds:SignedInfo><ds:SignatureValue/><ds:KeyInfo><ds:X509Data/></ds:KeyInfo>
<ds:Object><xades:QualifyingProperties xmlns:xades="{XADES}" Target="#sig"><xades:SignedProperties Id="sp"><xades:SignedSignatureProperties><xades:SigningTime>2026-01-02T03:04:05Z</xades:SigningTime><xades:SigningCertificateV2><xades:Cert><xades:CertDigest><ds:DigestMethod Algorithm="{SHA256}"/><ds:DigestValue>{digest}</ds:DigestValue></xades:CertDigest></xades:Cert></xades:SigningCertificateV2></xades:SignedSignatureProperties></xades:SignedProperties></xades:QualifyingProperties></ds:Object>
</ds:Signature>'''
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<Kayitlar xml:lang="tr">\n'
            f"{records}{signature}</Kayitlar>\n")


def make_xades(pki, out, i, signer):
    with open(pki.path(signer + ".der"), "rb") as f:
        cert_der = f.read()
    template = os.path.join(out, f"xades-{i:04d}.template")
    with open(template, "w", encoding="utf-8") as f:
        f.write(xades_template(i, cert_der, signer))
    keys = ",".join(pki.path(n) for n in (signer + ".key", signer + ".pem", "intermediate.pem"))
    run(["xmlsec1", "--sign", "--privkey-pem", keys, *XADES_ID_ATTRS,
         "--output", os.path.join(out, f"xades-{i:04d}.xml"), template])
    os.remove(template)


def make_asic(pki, out, peer, i, signer):
    data_name = f"belge-{i:04d}.txt"
    data = os.path.join(peer, data_name)
    with open(data, "wb") as f:
        f.write(text_of(i))
    signature = os.path.join(peer, f"belge-{i:04d}.p7s")
    pki.cms_sign(signer, data, signature, attached=False)
    with zipfile.ZipFile(os.path.join(out, f"asic-{i:04d}.asics"), "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), ASIC_S, compress_type=zipfile.ZIP_STORED)
        z.write(data, data_name, compress_type=zipfile.ZIP_DEFLATED)
        z.write(signature, "META-INF/signature.p7s", compress_type=zipfile.ZIP_STORED)


def main():
    out, peer, pki_dir, bin_dir, count = sys.argv[1:6]
    jobs = int(sys.argv[6]) if len(sys.argv) > 6 else 3
    count = int(count)
    pki = Pki(pki_dir)
    os.makedirs(out, exist_ok=True)
    os.makedirs(peer, exist_ok=True)
    unsigned = os.path.join(peer, "unsigned")
    run(["python3", os.path.join(os.path.dirname(__file__), "../../tests/fixtures/pdf/make-pdfs.py"),
         unsigned])
    pdf = os.path.join(unsigned, "classic.pdf")
    tasks = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for i in range(count):
            signer = ("signer", "signer-ec")[(i // 8) % 2]
            kind = i % 4
            if kind == 0:
                tasks.append(pool.submit(make_pdf, pki, bin_dir, pdf, out, i))
            elif kind == 1:
                tasks.append(pool.submit(make_cades, pki, out, i, signer))
            elif kind == 2:
                tasks.append(pool.submit(make_xades, pki, out, i, signer))
            else:
                tasks.append(pool.submit(make_asic, pki, out, peer, i, signer))
        for task in tasks:
            task.result()


if __name__ == "__main__":
    main()
