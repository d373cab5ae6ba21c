# SPDX-License-Identifier: GPL-3.0-or-later
"""vorlix-cli from outside: its streams against the independent model of the
file format, and its CSV reports read back with Python's csv module.

Streams: what `encrypt -` writes is the model's ciphertext byte for byte, the
model's ciphertext comes back out of `decrypt -` byte for byte, `check -`
tells what the model finds, a failed stream writes nothing, and no stream
leaves a file behind. CSV: every report parses as RFC 4180 with its header,
one row per file, and its sizes and names are those on the disk.

usage: streams_and_csv.py VORLIX_CLI ENGINE_CLI
  (ENGINE_CLI: vorlix_engine_cli, for the engine's filler seed offset)
"""

import csv
import io
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "engine", "tests", "reference"))
import vorlix_format  # noqa: E402

CLI, ENGINE_CLI = sys.argv[1], sys.argv[2]
SEED = int(os.environ.get("VORLIX_TEST_SEED", "20270102"))
print("random seed %d (set VORLIX_TEST_SEED to repeat)" % SEED)
rng = random.Random(SEED)
failures = 0
checks = 0


def check(name, condition, detail=""):
    global failures, checks
    checks += 1
    if not condition:
        failures += 1
        print("FAIL", name, detail)


def text(n):
    words = ["record", "block", "key", "the", "of", "Vorlix", "folder", "files", "and", "\n"]
    s = ""
    while len(s) < n:
        s += rng.choice(words) + " "
    return s[:n].encode()


SEED_OFFSET = int(subprocess.run([ENGINE_CLI, "seed-offset"], check=True, capture_output=True,
                                 text=True).stdout)

with tempfile.TemporaryDirectory(prefix="vorlix-cli-streams-") as root:
    # Streams leave nothing on a disk: the current folder and TMPDIR stay empty.
    cwd = os.path.join(root, "cwd")
    tmp = os.path.join(root, "tmp")
    keys = os.path.join(root, "keys")
    for d in (cwd, tmp, keys):
        os.mkdir(d)
    env = dict(os.environ, LC_ALL="C.UTF-8", TMPDIR=tmp)

    def cli(args, data=b"", folder=cwd):
        return subprocess.run([CLI] + args, input=data, capture_output=True, cwd=folder, env=env)

    # A typed-text keyfile (its key extended to 64 characters, four copies)
    # and a 64-byte keyfile of bytes that normalising leaves as they are.
    typed = b"CORRECTHORSEBATTERYSTAPLE42"
    alphabet = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789" + bytes(range(0xC0, 0xD7))
    binary = bytes(rng.choice(alphabet) for _ in range(64))
    keyfiles = {}
    for name, raw, engine_key in (("typed", typed, (typed * 4)[:64]), ("binary", binary, binary)):
        path = os.path.join(keys, name + ".key")
        with open(path, "wb") as f:
            f.write(raw)
        keyfiles[name] = (path, engine_key)

    plains = {
        "one byte": b"Q",
        "6153 text": text(6153),
        "30000 text": text(30000),
        "12000 random": bytes(rng.randrange(256) for _ in range(12000)),
    }
    for kname, (keyfile, key) in keyfiles.items():
        for pname, plain in plains.items():
            case = "%s key, %s" % (kname, pname)
            ours = vorlix_format.encrypt(key, plain, SEED_OFFSET)
            r = cli(["encrypt", "--keyfile", keyfile, "-"], plain)
            check(case + ": encrypt - exits 0", r.returncode == 0, r.stderr)
            check(case + ": encrypt - writes the model's bytes", r.stdout == ours)
            r = cli(["decrypt", "--keyfile", keyfile, "-"], ours)
            check(case + ": decrypt - exits 0", r.returncode == 0, r.stderr)
            check(case + ": decrypt - gives the plaintext", r.stdout == plain)
            r = cli(["check", "--keyfile", keyfile, "-"], ours)
            check(case + ": check - says OK with the length",
                  r.returncode == 0 and ("OK (decrypts to {:,} bytes)".format(len(plain))).encode()
                  in r.stdout, r.stdout)

    keyfile, key = keyfiles["typed"]
    plain = text(30000)
    cipher = bytearray(vorlix_format.encrypt(key, plain, SEED_OFFSET))

    # Damaged records: a failed stream writes nothing, and says why.
    for trial in range(4):
        damaged = bytearray(cipher)
        for _ in range(1 + trial):
            at = rng.randrange(400, len(damaged))
            damaged[at] ^= 1 << rng.randrange(8)
        code, expected = vorlix_format.decrypt(key, bytes(damaged))
        r = cli(["decrypt", "--keyfile", keyfile, "-"], bytes(damaged))
        if code == 0:
            check("damage %d: decrypts as the model" % trial,
                  r.returncode == 0 and r.stdout == expected)
            continue
        check("damage %d: decrypt - fails" % trial, r.returncode == 1, r.stderr)
        check("damage %d: nothing on standard output" % trial, r.stdout == b"")
        check("damage %d: the reason on standard error" % trial,
              r.stderr.startswith(b"vorlix-cli: standard input: ") or
              b"\nvorlix-cli: standard input: " in r.stderr, r.stderr)
        r = cli(["check", "--keyfile", keyfile, "-"], bytes(damaged))
        check("damage %d: check - fails" % trial, r.returncode == 1, r.stdout)

    # The format's limit, as the manual page states it: a file cut at the
    # end of a record decrypts without an error into less.
    model = vorlix_format.Cipher(key, len(cipher), 0)
    model.decrypt(bytes(cipher))
    first = model.record_ends[0]
    check("the model sees several records", len(model.record_ends) > 1, model.record_ends)
    short = vorlix_format.decrypt(key, bytes(cipher[:first]))[1]
    r = cli(["check", "--keyfile", keyfile, "-"], bytes(cipher[:first]))
    check("cut at a record's end: check says OK with fewer bytes",
          r.returncode == 0 and ("OK (decrypts to {:,} bytes)".format(len(short))).encode()
          in r.stdout and len(short) < len(plain), r.stdout)

    # The keyfile from standard input is the same key.
    data = os.path.join(root, "data")
    os.mkdir(data)
    with open(os.path.join(data, "letter.txt"), "wb") as f:
        f.write(plain)
    r = cli(["encrypt", "--keyfile", "-", "--output-files", "*.enc", "--yes", "letter.txt"],
            typed, data)
    check("--keyfile - encrypts", r.returncode == 0, r.stderr)
    with open(os.path.join(data, "letter.enc"), "rb") as f:
        check("--keyfile - is the keyfile's key",
              f.read() == vorlix_format.encrypt(key, plain, SEED_OFFSET))

    check("no stream left a file in the current folder", os.listdir(cwd) == [], os.listdir(cwd))
    check("no stream left a file in TMPDIR", os.listdir(tmp) == [], os.listdir(tmp))

    # ---------------------------------------------------------- CSV
    def rows(out):
        return list(csv.reader(io.StringIO(out.decode("utf-8"), newline="")))

    names = ["plain.txt", "with,comma.txt", 'with "quote".txt', "space name.txt",
             "-V.txt", "\u00e9t\u00e9.txt", "empty.txt"]
    folder = os.path.join(root, "set")
    os.makedirs(os.path.join(folder, "sub"))
    sizes = {}
    for i, name in enumerate(names):
        content = b"" if name == "empty.txt" else text(500 + 300 * i)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
        sizes[name] = len(content)
    with open(os.path.join(folder, "sub", "inner.txt"), "wb") as f:
        f.write(text(900))
    shown = folder + "/"
    header = ["name", "size", "result_code", "output_name", "output_size", "folder",
              "result_text"]

    r = cli(["encrypt", "--format", "csv", "--files", "*.txt", "--output-files", "*.enc",
             "--keyfile", keyfile, "--yes", folder])
    check("csv encrypt: exit 1 for the empty file", r.returncode == 1, r.stderr)
    table = rows(r.stdout)
    check("csv encrypt: header", table[:1] == [header], table[:1])
    check("csv encrypt: CR LF line ends", r.stdout.count(b"\r\n") == len(names) + 1, r.stdout)
    body = {row[0]: row for row in table[1:]}
    check("csv encrypt: one row per file", sorted(body) == sorted(names), sorted(body))
    for name in names:
        row = body.get(name)
        if row is None:
            continue
        check("csv encrypt %s: seven fields" % name, len(row) == 7, row)
        check("csv encrypt %s: size" % name, row[1] == str(sizes[name]), row)
        check("csv encrypt %s: folder" % name, row[5] == shown, row)
        if name == "empty.txt":
            check("csv encrypt empty: code 3, no output", row[2] == "3" and row[3:5] == ["", ""], row)
            continue
        out = name[:-4] + ".enc"
        check("csv encrypt %s: code 0" % name, row[2] == "0", row)
        check("csv encrypt %s: output name" % name, row[3] == out, row)
        check("csv encrypt %s: output size" % name,
              row[4] == str(os.path.getsize(os.path.join(folder, out))), row)

    r = cli(["check", "--format", "csv", "--files", "*.enc", "--keyfile", keyfile, folder])
    table = rows(r.stdout)
    check("csv check: exit 0", r.returncode == 0, r.stderr)
    check("csv check: header and rows", table[0] == header and len(table) == len(names), table)
    for row in table[1:]:
        check("csv check %s: OK, and the plaintext's size" % row[0],
              row[2] == "0" and row[6] == "OK" and row[4] == str(sizes[row[0][:-4] + ".txt"]),
              row)

    r = cli(["randomness", "--format", "csv", "--subfolders", folder])
    table = rows(r.stdout)
    check("csv randomness: exit 0", r.returncode == 0, r.stderr)
    check("csv randomness: header", table[0] == ["name", "size", "randomness", "looks_encrypted",
                                                 "folder", "note"], table[0])
    listed = {(row[4], row[0]): row for row in table[1:]}
    check("csv randomness: every file", len(listed) == 2 * len(names) - 1 + 1, sorted(listed))
    for (where, name), row in listed.items():
        path = os.path.join(where, name)
        check("csv randomness %s: size" % name, row[1] == str(os.path.getsize(path)), row)
        if os.path.getsize(path) < 256:
            check("csv randomness %s: no value" % name, row[2] == "" and row[5] != "", row)
            continue
        value = float(row[2])
        check("csv randomness %s: the mark follows the value" % name,
              row[3] == ("1" if value > 0.89 else "0"), row)
        check("csv randomness %s: encrypted files look encrypted" % name,
              (row[3] == "1") == name.endswith(".enc"), row)
    check("csv randomness: the subfolder's rows",
          (shown + "sub/", "inner.txt") in listed, sorted(listed))

    with open(os.path.join(folder, "letter.enc"), "wb") as f:
        f.write(bytes(cipher))
    r = cli(["check", "--format", "csv", "--keyfile", keyfile, "-"], bytes(cipher))
    table = rows(r.stdout)
    check("csv check -: one row", r.returncode == 0 and table[0] == header and
          table[1][:2] == ["-", str(len(cipher))] and table[1][4] == str(len(plain)), table)

print("%d passed, %d failed" % (checks - failures, failures))
sys.exit(1 if failures else 0)
