#!/usr/bin/env python3
"""The floor of a bulk run: what the token and the disk take and nothing
else. Logs in once to the token holding the RSA key, makes COUNT C_Sign
calls (RSA PKCS#1 v1.5 over a SHA-256 DigestInfo) in that one session, then
writes COUNT files of SIZE bytes into OUTDIR with fdatasync after each.
Usage: token_floor.py MODULE PIN COUNT SIZE OUTDIR"""
import os
import sys

import PyKCS11

DIGEST_INFO = bytes.fromhex("3031300d060960864801650304020105000420") + bytes(32)


def sign_all(module, pin, count):
    lib = PyKCS11.PyKCS11Lib()
    lib.load(module)
    slot = lib.getSlotList(tokenPresent=True)[0]
    session = lib.openSession(slot, PyKCS11.CKF_SERIAL_SESSION | PyKCS11.CKF_RW_SESSION)
    session.login(pin)
    key = session.findObjects([(PyKCS11.CKA_CLASS, PyKCS11.CKO_PRIVATE_KEY),
                               (PyKCS11.CKA_KEY_TYPE, PyKCS11.CKK_RSA)])[0]
    mechanism = PyKCS11.Mechanism(PyKCS11.CKM_RSA_PKCS, None)
    for _ in range(count):
        session.sign(key, DIGEST_INFO, mechanism)
    session.logout()
    session.closeSession()


def write_all(outdir, count, size):
    content = os.urandom(size)
    for i in range(count):
        fd = os.open(os.path.join(outdir, "floor-%d.pdf" % i), os.O_WRONLY | os.O_CREAT | os.O_TRUNC,
                     0o644)
        try:
            os.write(fd, content)
            os.fdatasync(fd)
        finally:
            os.close(fd)


def main():
    module, pin, count, size, outdir = sys.argv[1:6]
    sign_all(module, pin, int(count))
    write_all(outdir, int(count), int(size))


if __name__ == "__main__":
    main()
