# SPDX-License-Identifier: GPL-3.0-or-later
"""Files of the engine against the independent model of the format.

For each case: the engine's ciphertext equals the model's byte for byte
(filler included, with the engine's seed offset), the engine decrypts the
model's files and the model decrypts the engine's, and on damaged files both
produce the same bad-block output and code.

usage: check_against_reference.py PATH-OF-vorlix_engine_cli
"""

import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vorlix_format  # noqa: E402

CLI = sys.argv[1]
# A path the processor does not have would run another one: skipped (77).
if os.environ.get("VORLIX_ENGINE_SIMD") == "avx2":
    lanes = subprocess.run([CLI, "path"], check=True, capture_output=True, text=True).stdout.split()[0]
    if lanes != "avx2":
        print("the processor has no AVX2: the AVX2 path cannot be checked here")
        sys.exit(77)
SEED = int(os.environ.get("VORLIX_TEST_SEED", "20261216"))
print("random seed %d (set VORLIX_TEST_SEED to repeat)" % SEED)
rng = random.Random(SEED)
failures = 0
checks = 0


def engine(op, key, src, dst):
    out = subprocess.run([CLI, op, key.hex(), src, dst], check=True, capture_output=True, text=True)
    return int(out.stdout)


def text(n):
    words = ["record", "block", "key", "the", "of", "Vorlix", "folder", "files", "and", "\r\n"]
    s = ""
    while len(s) < n:
        s += rng.choice(words) + " "
    return s[:n].encode()


def check(name, condition):
    global failures, checks
    checks += 1
    if not condition:
        failures += 1
        print("FAIL", name)


seed_offset = int(subprocess.run([CLI, "seed-offset"], check=True, capture_output=True,
                                 text=True).stdout)
keys = {
    "text": (b"Sixteen chars or more of a typed key " * 2)[:64],
    "random": bytes(rng.randrange(256) for _ in range(64)),
    "zero": bytes(64),
}
plains = {
    "empty": b"",
    "one byte": b"Q",
    "6152 text": text(6152),
    "6153 text": text(6153),
    "10233 text": text(10233),
    "30000 text": text(30000),
    "12000 random": bytes(rng.randrange(256) for _ in range(12000)),
    "9000 zeros": bytes(9000),
}

with tempfile.TemporaryDirectory(prefix="vorlix-ref-") as d:
    src, enc, dec = (os.path.join(d, x) for x in ("plain", "enc", "dec"))
    for kname, key in keys.items():
        for pname, plain in plains.items():
            case = "%s key, %s" % (kname, pname)
            with open(src, "wb") as f:
                f.write(plain)
            check(case + ": engine encrypts", engine("enc", key, src, enc) == 0)
            with open(enc, "rb") as f:
                theirs = f.read()
            ours = vorlix_format.encrypt(key, plain, seed_offset)
            check(case + ": same ciphertext", theirs == ours)
            check(case + ": model decrypts engine file",
                  vorlix_format.decrypt(key, theirs) == (0, plain))
            with open(enc, "wb") as f:
                f.write(ours)
            check(case + ": engine decrypts model file", engine("dec", key, enc, dec) == 0)
            with open(dec, "rb") as f:
                check(case + ": engine output", f.read() == plain)

    # Damaged records: both sides give the same bad blocks and output.
    key = keys["random"]
    plain = text(60000)
    cipher = bytearray(vorlix_format.encrypt(key, plain, seed_offset))
    for trial in range(6):
        damaged = bytearray(cipher)
        for _ in range(1 + trial):
            at = rng.randrange(400, len(damaged))
            damaged[at] ^= 1 << rng.randrange(8)
        with open(enc, "wb") as f:
            f.write(damaged)
        code, expected = vorlix_format.decrypt(key, bytes(damaged))
        got = engine("dec", key, enc, dec)
        if code == "length":
            check("damage %d: length error" % trial, got in (-8, -18))
            continue
        check("damage %d: code %s, engine %d" % (trial, code, got), got == code)
        with open(dec, "rb") as f:
            check("damage %d: same output" % trial, f.read() == expected)

print("%d passed, %d failed" % (checks - failures, failures))
sys.exit(1 if failures else 0)
