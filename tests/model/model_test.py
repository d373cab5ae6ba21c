# SPDX-License-Identifier: GPL-3.0-or-later
"""Operations on generated trees through vorlix-cli, each judged by a small
model of what must happen to every file, written apart from the program:
done (its output decrypts, by the independent model of the format, to the
input), untouched (byte for byte, links as they were), and nothing else in
the tree (no temporary, no stray folder).

Trees have empty levels, spaces and non-ASCII names, names differing only in
case, dangling links, links to files and folders, FIFOs, unreadable folders,
names that print badly or cannot be handled, files of 1 byte to a few
records and empty ones, and a user's own numbered file beside its namesake.
Every tree goes through every mode: in place, into another folder (the tree
mirrored), and beside its inputs; encryption and decryption. The in-place
round trip also runs on a file system that refuses RENAME_NOREPLACE (and
hard links). Then hand-made leftovers of interrupted runs, and the metadata
a result takes in place when its group cannot be given.

As root the program runs as nobody, so that unreadable folders are.
Seeds are printed; VORLIX_TEST_SEED repeats one, VORLIX_MODEL_TREES sets how
many trees.

usage: model_test.py VORLIX_CLI REFUSE_RENAMES REFERENCE_DIR
"""
import os
import random
import shutil
import stat
import subprocess
import sys
import tempfile

CLI, REFUSE, REFERENCE = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, REFERENCE)
import vorlix_format  # noqa: E402

# A keyfile of 64 capitals and digits: the key the engine gets is its bytes.
KEY = b"MODELKEY0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ9876543210ZYXWVUTSRQ"
assert len(KEY) == 64
ROOT = os.geteuid() == 0
NOBODY = 65534
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def real_bytes(size, rng):
    """Bytes of this machine's documentation, from a random place."""
    pool = getattr(real_bytes, "pool", None)
    if pool is None:
        pool = b""
        for folder, _, names in sorted(os.walk("/usr/share/common-licenses")):
            for name in sorted(names):
                path = os.path.join(folder, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    with open(path, "rb") as f:
                        pool += f.read()
        pool = pool or bytes(range(256)) * 512
        real_bytes.pool = pool
    start = rng.randrange(max(1, len(pool) - size))
    data = pool[start:start + size]
    while len(data) < size:
        data += pool[:size - len(data)]
    return data


# ---------------------------------------------------------------- the tree

SIZES = [1, 2, 3, 17, 255, 256, 700, 4000, 6151, 6152, 10232, 10233, 20000, 31000]
BASES = ["a", "Notes", "r\u00e9sum\u00e9", "\u65e5\u672c\u8a9e", "with space", "tab\there",
         "x1", "data.2", "case", "-dash"]
EXTS = ["txt", "TXT", "dat", "md"]


class Tree:
    """What was made, relative to the tree's root (bytes paths)."""

    def __init__(self):
        self.files = {}     # rel -> content (regular files)
        self.links = {}     # rel -> target
        self.fifos = set()
        self.folders = set([b""])
        self.unreadable = set()  # folders the program cannot read
        self.unusable = set()    # names the program cannot handle (a line, untouched)

    def reachable(self, rel):
        """A file whose folders the program reads."""
        parts = rel.split(b"/")[:-1]
        for i in range(1, len(parts) + 1):
            if b"/".join(parts[:i]) in self.unreadable:
                return False
        return True


def make_tree(rng, root):
    root = os.fsencode(root)
    t = Tree()

    def add_file(folder, name, content):
        rel = (folder + b"/" + name) if folder else name
        with open(os.path.join(root, rel), "wb") as f:
            f.write(content)
        t.files[rel] = content
        return rel

    def fill(folder, depth):
        names = set()
        for _ in range(rng.randrange(0 if depth else 2, 5)):
            base = rng.choice(BASES)
            name = (base + "." + rng.choice(EXTS)).encode()
            if name.lower() in {n.lower() for n in names}:
                continue  # case pairs are made on purpose below
            names.add(name)
            size = 0 if rng.random() < 0.05 else rng.choice(SIZES)
            add_file(folder, name, real_bytes(size, rng))
        if rng.random() < 0.25 and b"case.txt" not in names and b"Case.txt" not in names:
            add_file(folder, b"case.txt", real_bytes(rng.choice(SIZES), rng))
            add_file(folder, b"Case.txt", real_bytes(rng.choice(SIZES), rng))
        if rng.random() < 0.3:
            # The user's own numbered file beside its namesake.
            add_file(folder, b"report.txt", real_bytes(900, rng))
            add_file(folder, b"report.txt1", real_bytes(1200, rng))
        if rng.random() < 0.3:
            rel = (folder + b"/" if folder else b"") + b"gone.txt"
            os.symlink(b"nowhere", os.path.join(root, rel))
            t.links[rel] = b"nowhere"
        if rng.random() < 0.15 and names:
            rel = (folder + b"/" if folder else b"") + b"link.txt"
            os.symlink(sorted(names)[0], os.path.join(root, rel))
            t.links[rel] = sorted(names)[0]
        if rng.random() < 0.15:
            rel = (folder + b"/" if folder else b"") + b"pipe.txt"
            os.mkfifo(os.path.join(root, rel))
            t.fifos.add(rel)
        if rng.random() < 0.15:
            for bad in (b"bad?.txt", b"back\\slash.txt", b"\xff\xfe.txt"):
                rel = add_file(folder, bad, real_bytes(300, rng))
                t.unusable.add(rel)
        if rng.random() < 0.1:
            add_file(folder, b"new\nline.txt", real_bytes(500, rng))
        if depth < 3:
            for i in range(rng.randrange(0, 3)):
                sub = rng.choice([b"sub", b"Sub", b"empty level", "\u00e4rger".encode(),
                                  b"deep"]) + str(i).encode()
                rel = (folder + b"/" if folder else b"") + sub
                os.mkdir(os.path.join(root, rel))
                t.folders.add(rel)
                if rng.random() < 0.35:
                    # A level without files of its own.
                    inner = rel + b"/inner"
                    os.mkdir(os.path.join(root, inner))
                    t.folders.add(inner)
                    fill(inner, depth + 2)
                else:
                    fill(rel, depth + 1)
                if depth == 0 and rng.random() < 0.3:
                    t.unreadable.add(rel)
        if depth == 0 and rng.random() < 0.2:
            rel = b"folder-link"
            os.symlink(b".", os.path.join(root, rel))
            t.links[rel] = b"."

    fill(b"", 0)
    return t


def lock_unreadable(root, tree, locked):
    for rel in tree.unreadable:
        os.chmod(os.path.join(os.fsencode(root), rel), 0o000 if locked else 0o755)


def snapshot(root):
    """Everything under root: files by content, links by target, other kinds."""
    found = {}
    root = os.fsencode(root)
    for folder, dirs, names in os.walk(root):
        for name in dirs + names:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            st = os.lstat(path)
            if stat.S_ISLNK(st.st_mode):
                found[rel] = ("link", os.readlink(path))
            elif stat.S_ISDIR(st.st_mode):
                found[rel] = ("folder",)
            elif stat.S_ISFIFO(st.st_mode):
                found[rel] = ("fifo",)
            else:
                with open(path, "rb") as f:
                    found[rel] = ("file", f.read())
        dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(folder, d))]
    return found


# ---------------------------------------------------------------- running

def run(args, expect=None, wrap=None):
    cmd = [CLI] + args
    if wrap:
        cmd = wrap + cmd
    if ROOT:
        cmd = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
               "--"] + cmd
    p = subprocess.run(cmd, capture_output=True, timeout=300)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def give_to_nobody(path):
    if not ROOT:
        return
    for folder, dirs, names in os.walk(path):
        os.lchown(folder, NOBODY, NOBODY)
        for name in dirs + names:
            os.lchown(os.path.join(folder, name), NOBODY, NOBODY)


def matches(name, spec):
    """The program's matching, for the two specifications used here."""
    if spec == "*.*":
        return True
    stem, dot, ext = name.rpartition(b".")
    return bool(dot) and ext.lower() == spec[2:].encode().lower()


def workable(tree, rel, spec):
    """A file the run must do: matching, regular, not empty, handled, read."""
    name = rel.rsplit(b"/", 1)[-1]
    return (rel in tree.files and rel not in tree.unusable and matches(name, spec)
            and len(tree.files[rel]) > 0 and tree.reachable(rel))


def decrypts_to(cipher, plain):
    code, out = vorlix_format.decrypt(KEY, cipher)
    return code == 0 and out == plain


def output_name(name, out_ext):
    stem, dot, _ = name.rpartition(b".")
    return (stem if dot else name) + b"." + out_ext


def judge(label, before, after, expected_outputs, changed_inputs, removed=()):
    """after must hold exactly before, with changed_inputs now ciphertexts of
    their former content, plus expected_outputs (rel -> plaintext they
    decrypt to)."""
    for rel, kind in before.items():
        if rel in removed:
            continue
        now = after.get(rel)
        if rel in changed_inputs:
            if now is None or now[0] != "file" or not decrypts_to(now[1], kind[1]):
                fail("%s: %r is not its encrypted input" % (label, rel))
        elif now != kind:
            fail("%s: %r changed (%s)" % (label, rel, "gone" if now is None else now[0]))
    for rel, plain in expected_outputs.items():
        now = after.get(rel)
        if now is None or now[0] != "file" or not decrypts_to(now[1], plain):
            fail("%s: output %r missing or wrong" % (label, rel))
    for rel, kind in after.items():
        if rel not in before and rel not in expected_outputs and kind[0] != "folder":
            fail("%s: stray %r" % (label, rel))


def expected_status(tree, spec, subfolders, folder_names_ok=True):
    """0 when every matching entry of every read folder is a file the run
    does; else 1."""
    def visited(rel):
        parts = rel.split(b"/")[:-1]
        return subfolders or not parts
    for rel in tree.unreadable:
        if subfolders:
            return 1
    for rel, content in tree.files.items():
        name = rel.rsplit(b"/", 1)[-1]
        if visited(rel) and tree.reachable(rel) and matches(name, spec):
            if rel in tree.unusable or not content:
                return 1
    for rel in list(tree.links) + list(tree.fifos):
        name = rel.rsplit(b"/", 1)[-1]
        if visited(rel) and tree.reachable(rel) and (matches(name, spec) or
                                                      (rel == b"folder-link" and subfolders)):
            return 1
    return 0


def duplicates(tree, spec, out_ext):
    seen = set()
    for rel in tree.files:
        if rel in tree.unusable or not tree.reachable(rel):
            continue
        folder, _, name = rel.rpartition(b"/")
        if matches(name, spec):
            key = (folder, output_name(name, out_ext).lower())
            if key in seen:
                return True
            seen.add(key)
    return False


def nothing_to_read(tree, spec):
    """New output files of no input bytes at all: the run is refused."""
    return not any(workable(tree, rel, spec) for rel in tree.files)


def in_place_round_trip(label, root, tree, key, wrap=None):
    lock_unreadable(root, tree, True)
    before = snapshot(root)
    status, out, err = run(["encrypt", "--files", "*.*", "--subfolders", "--in-place",
                            "--keyfile", key, "--yes", root], wrap=wrap)
    want = expected_status(tree, "*.*", True)
    if status != want:
        fail("%s: encryption exit %d, model %d\n%s%s" % (label, status, want, out, err))
    after = snapshot(root)
    done = {rel for rel in tree.files if workable(tree, rel, "*.*")}
    judge(label + " encrypted in place", before, after, {}, done)
    for rel in done:
        name = rel.rsplit(b"/", 1)[-1]
        try:
            printable = name.decode("ascii")
        except UnicodeDecodeError:
            continue
        if printable.isprintable() and printable not in out:
            fail("%s: no line for %s" % (label, printable))
    status, out, err = run(["decrypt", "--files", "*.*", "--subfolders", "--in-place",
                            "--keyfile", key, "--yes", root], wrap=wrap)
    if status != want:
        fail("%s: decryption exit %d, model %d\n%s%s" % (label, status, want, out, err))
    back = snapshot(root)
    if back != before:
        diff = sorted(set(back.items()) ^ set(before.items()))[:4]
        fail("%s: the round trip did not restore the tree: %r" % (label, diff))
    lock_unreadable(root, tree, False)


def mirror_round_trip(label, work, root, tree, key):
    out = os.path.join(work, "out")
    back = os.path.join(work, "back")
    os.mkdir(out)
    os.mkdir(back)
    give_to_nobody(out)
    give_to_nobody(back)
    lock_unreadable(root, tree, True)
    before = snapshot(root)
    status, o, e = run(["encrypt", "--files", "*.txt", "--subfolders", "--output-folder", out,
                        "--output-files", "*.enc", "--keyfile", key, "--yes", root])
    if duplicates(tree, "*.txt", b"enc") or nothing_to_read(tree, "*.txt"):
        if status != 2 or os.listdir(out):
            fail("%s: duplicate outputs or no input not refused (exit %d)" % (label, status))
    else:
        want = expected_status(tree, "*.txt", True)
        if status != want:
            fail("%s: mirror exit %d, model %d\n%s%s" % (label, status, want, o, e))
        expected = {}
        for rel in tree.files:
            if workable(tree, rel, "*.txt"):
                folder, _, name = rel.rpartition(b"/")
                expected[(folder + b"/" if folder else b"") + output_name(name, b"enc")] = \
                    tree.files[rel]
        judge(label + " mirrored", {}, snapshot(out), expected, set())
        if snapshot(root) != before:
            fail("%s: the mirror changed its input" % label)
        # Every folder on the way to an output exists; no other folder does.
        folders = {rel for rel, kind in snapshot(out).items() if kind[0] == "folder"}
        wanted = set()
        for rel in expected:
            parts = rel.split(b"/")[:-1]
            for i in range(1, len(parts) + 1):
                wanted.add(b"/".join(parts[:i]))
        if folders != wanted:
            fail("%s: mirrored folders %r, model %r" % (label, sorted(folders ^ wanted)[:4], ""))
        status, o, e = run(["decrypt", "--files", "*.enc", "--subfolders", "--output-folder",
                            back, "--output-files", "*.txt", "--keyfile", key, "--yes", out])
        if status != 0:
            fail("%s: mirror back exit %d\n%s%s" % (label, status, o, e))
        restored = {}
        for rel, plain in expected.items():
            stem = rel[:-len(b"enc")]
            restored[stem + b"txt"] = plain
        got = {rel: kind[1] for rel, kind in snapshot(back).items() if kind[0] == "file"}
        if got != restored:
            fail("%s: mirrored back %r" % (label, sorted(set(got) ^ set(restored))[:4]))
    lock_unreadable(root, tree, False)
    shutil.rmtree(out)
    shutil.rmtree(back)


def beside(label, root, tree, key):
    lock_unreadable(root, tree, True)
    before = snapshot(root)
    status, o, e = run(["encrypt", "--files", "*.txt", "--subfolders", "--output-files", "*.enc",
                        "--keyfile", key, "--yes", root])
    if duplicates(tree, "*.txt", b"enc") or nothing_to_read(tree, "*.txt"):
        if status != 2 or snapshot(root) != before:
            fail("%s: duplicate outputs or no input not refused beside (exit %d)" %
                 (label, status))
        lock_unreadable(root, tree, False)
        return
    want = expected_status(tree, "*.txt", True)
    if status != want:
        fail("%s: beside exit %d, model %d\n%s%s" % (label, status, want, o, e))
    expected = {}
    for rel in tree.files:
        if workable(tree, rel, "*.txt"):
            folder, _, name = rel.rpartition(b"/")
            expected[(folder + b"/" if folder else b"") + output_name(name, b"enc")] = \
                tree.files[rel]
    judge(label + " beside", before, snapshot(root), expected, set())
    for rel in expected:
        os.unlink(os.path.join(os.fsencode(root), rel))
    lock_unreadable(root, tree, False)


def trees(work, key):
    seed = int(os.environ.get("VORLIX_TEST_SEED", random.randrange(1 << 30)))
    count = int(os.environ.get("VORLIX_MODEL_TREES", "10"))
    print("model seed %d, %d trees (VORLIX_TEST_SEED=%d repeats them)" % (seed, count, seed))
    refuse = subprocess.run([REFUSE, "true"]).returncode == 0
    for i in range(count):
        rng = random.Random(seed + i)
        root = os.path.join(work, "tree%d" % i)
        os.mkdir(root)
        tree = make_tree(rng, root)
        give_to_nobody(root)
        label = "seed %d" % (seed + i)
        print("%s: %d files (%d to do), %d folders (%d unreadable), %d links, %d FIFOs" % (
            label, len(tree.files), sum(workable(tree, r, "*.*") for r in tree.files),
            len(tree.folders), len(tree.unreadable), len(tree.links), len(tree.fifos)))
        in_place_round_trip(label + " in place", root, tree, key)
        mirror_round_trip(label, work, root, tree, key)
        beside(label, root, tree, key)
        if refuse:
            wrap = [REFUSE] if i % 2 == 0 else [REFUSE, "--no-links"]
            in_place_round_trip(label + " without RENAME_NOREPLACE" +
                                (" or links" if i % 2 else ""), root, tree, key, wrap)
        shutil.rmtree(root)
    if not refuse:
        print("skipped: this kernel does not take a seccomp filter here")


# ---------------------------------------------------------------- leftovers

def encrypted_by_cli(work, key, plain):
    """The program's own encryption of plain (what an interrupted run wrote)."""
    folder = tempfile.mkdtemp(dir=work)
    give_to_nobody(folder)
    path = os.path.join(folder, "p.txt")
    with open(path, "wb") as f:
        f.write(plain)
    give_to_nobody(path)
    status, o, e = run(["encrypt", "--files", "p.txt", "--output-files", "*.enc", "--keyfile",
                        key, "--yes", folder])
    with open(os.path.join(folder, "p.enc"), "rb") as f:
        cipher = f.read()
    shutil.rmtree(folder)
    assert decrypts_to(cipher, plain)
    return cipher


def leftovers(work, key):
    rng = random.Random(7)
    p = {n: real_bytes(s, rng) for n, s in
         [("a", 15000), ("b", 9000), ("c", 20000), ("d", 700), ("e", 12000), ("f", 8000),
          ("g", 3000), ("h", 2500), ("r", 900), ("u", 1200), ("t", 11000)]}
    enc = {n: encrypted_by_cli(work, key, v) for n, v in p.items()}
    d = os.path.join(work, "crashed")
    os.mkdir(d)

    def put(name, data):
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)

    # An encryption killed before its commit: the original and the first
    # records of its result.
    put("a.txt", p["a"])
    put("a.txt1", enc["a"][:7000])
    # Killed between setting the original aside and renaming the result.
    put("b.txt1", enc["b"])
    put("b.txt2", p["b"])
    # Killed after the rename, before the purge.
    put("c.txt", enc["c"])
    put("c.txt1", p["c"])
    # A decryption killed before its commit left partial plaintext.
    put("d.txt", p["d"])  # (d is an ordinary file of this run)
    # An empty numbered file proves nothing (the user's own, or a temporary
    # of an old version, harmless either way): it stays.
    put("g.txt", p["g"])
    put("g.txt1", b"")
    # Killed in the first pass of the purge after the rename: the original
    # overwritten at its beginning, its tail still plaintext.
    put("t.txt", enc["t"])
    put("t.txt1", os.urandom(4096) + p["t"][4096:])
    # The user's own numbered file beside its namesake.
    put("r.txt", p["r"])
    put("r.txt1", p["u"])
    os.link(os.path.join(d, "g.txt"), os.path.join(d, "h.txt1"))  # unrelated second name
    put("h.txt", p["h"])
    give_to_nobody(d)
    status, o, e = run(["encrypt", "--files", "*.txt", "--in-place", "--keyfile", key, "--yes",
                        d])
    now = snapshot(d)
    names = sorted(n.decode() for n in now)
    expect = ["a.txt", "b.txt", "c.txt", "d.txt", "g.txt", "g.txt1", "h.txt", "h.txt1", "r.txt",
              "r.txt1", "t.txt"]
    if names != expect:
        fail("leftovers in place: %r, model %r\n%s%s" % (names, expect, o, e))
    checks = [
        ("a.txt", lambda v: decrypts_to(v, p["a"])),        # put right, then encrypted
        ("b.txt", lambda v: v == enc["b"]),                  # the result took the name
        ("c.txt", lambda v: v == enc["c"]),                  # done before: left out
        ("t.txt", lambda v: v == enc["t"]),                  # its half-purged original purged
        ("g.txt1", lambda v: v == b""),
        ("d.txt", lambda v: decrypts_to(v, p["d"])),
        ("g.txt", lambda v: decrypts_to(v, p["g"])),
        ("r.txt", lambda v: decrypts_to(v, p["r"])),
        ("r.txt1", lambda v: v == p["u"]),                   # a file like any other
    ]
    for name, ok in checks:
        value = now.get(name.encode())
        if value is None or not ok(value[1]):
            fail("leftovers in place: %s is not what the model says\n%s%s" % (name, o, e))
    for line in ("a.txt1", "b.txt1", "b.txt2", "c.txt1", "t.txt1"):
        if line not in o:
            fail("leftovers in place: no line names %s\n%s" % (line, o))
    if any("interrupted" in line and "r.txt1" in line for line in o.splitlines()):
        fail("leftovers: the user's own r.txt1 was taken for a leftover\n" + o)

    # A decryption in place killed before its commit, and one killed
    # between setting aside and renaming.
    d2 = os.path.join(work, "crashed-decryption")
    os.mkdir(d2)
    with open(os.path.join(d2, "e.txt"), "wb") as f:
        f.write(enc["e"])
    with open(os.path.join(d2, "e.txt1"), "wb") as f:
        f.write(p["e"][:5000])
    with open(os.path.join(d2, "f.txt1"), "wb") as f:
        f.write(p["f"])
    with open(os.path.join(d2, "f.txt2"), "wb") as f:
        f.write(enc["f"])
    give_to_nobody(d2)
    status, o, e = run(["decrypt", "--files", "*.txt", "--in-place", "--keyfile", key, "--yes",
                        d2])
    now = snapshot(d2)
    if sorted(now) != [b"e.txt", b"f.txt"]:
        fail("leftovers of a decryption: %r\n%s%s" % (sorted(now), o, e))
    elif now[b"e.txt"][1] != p["e"] or now[b"f.txt"][1] != p["f"]:
        # The decryption finished in its own direction: f's plaintext took
        # the name and its ciphertext went.
        fail("leftovers of a decryption: wrong contents\n" + o)

    # A folder of nothing but the pair a crash left is put right, not
    # refused as empty; numbered files of the user's own are files as any.
    d4 = os.path.join(work, "crashed-only")
    os.mkdir(d4)
    with open(os.path.join(d4, "k.txt1"), "wb") as f:
        f.write(enc["b"])
    with open(os.path.join(d4, "k.txt2"), "wb") as f:
        f.write(p["b"])
    with open(os.path.join(d4, "chapter1"), "wb") as f:
        f.write(p["r"])
    with open(os.path.join(d4, "chapter2"), "wb") as f:
        f.write(b"")
    give_to_nobody(d4)
    status, o, e = run(["encrypt", "--files", "*.txt", "--in-place", "--keyfile", key, "--yes",
                        d4])
    now = snapshot(d4)
    if status != 0 or now.get(b"k.txt", ("",))[-1] != enc["b"] or b"k.txt2" in now:
        fail("a folder of leftovers alone: exit %d, %r\n%s%s" % (status, sorted(now), o, e))
    status, o, e = run(["encrypt", "--files", "chapter*", "--in-place", "--keyfile", key, "--yes",
                        d4])
    now = snapshot(d4)
    if b"chapter1" not in now or not decrypts_to(now[b"chapter1"][1], p["r"]) or \
            now.get(b"chapter2") != ("file", b""):
        fail("numbered files of the user's own: %r\n%s%s" % (sorted(now), o, e))

    # Into another folder: a partial output beside its final name.
    d3 = os.path.join(work, "crashed-new")
    os.makedirs(os.path.join(d3, "in"))
    os.makedirs(os.path.join(d3, "out"))
    with open(os.path.join(d3, "in", "a.txt"), "wb") as f:
        f.write(p["a"])
    with open(os.path.join(d3, "out", "a.enc1"), "wb") as f:
        f.write(enc["a"][:9000])
    with open(os.path.join(d3, "out", "a.enc2"), "wb") as f:
        f.write(b"the user's own file")
    give_to_nobody(d3)
    status, o, e = run(["encrypt", "--files", "*.txt", "--output-folder",
                        os.path.join(d3, "out"), "--output-files", "*.enc", "--keyfile", key,
                        "--yes", os.path.join(d3, "in")])
    now = snapshot(os.path.join(d3, "out"))
    if sorted(now) != [b"a.enc", b"a.enc2"] or not decrypts_to(now[b"a.enc"][1], p["a"]):
        fail("leftovers of new files: %r\n%s%s" % (sorted(now), o, e))


def keyfiles_through_a_pipe(work):
    """A keyfile given as <(cat FILE) is known by its bytes in the folder it
    lies in: a short text keyfile, one with a zero byte, a long one."""
    cases = [b"my secret passphrase that is long enough\n",
             b"0123456789abcdefghij\0KLMNOPQRSTUVWXYZ0123456789abcdefghijkl" * 2,
             bytes(range(1, 200))]
    for i, keyfile in enumerate(cases):
        d = os.path.join(work, "pipe%d" % i)
        os.mkdir(d)
        with open(os.path.join(d, "my.key"), "wb") as f:
            f.write(keyfile)
        with open(os.path.join(d, "letter.txt"), "wb") as f:
            f.write(real_bytes(2000, random.Random(i)))
        give_to_nobody(d)
        script = '"$0" encrypt --files "*.*" --in-place --keyfile <(cat "$1/my.key") --yes "$1"'
        cmd = ["bash", "-c", script, CLI, d]
        if ROOT:
            cmd = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                   "--"] + cmd
        p = subprocess.run(cmd, capture_output=True, timeout=60)
        with open(os.path.join(d, "my.key"), "rb") as f:
            if f.read() != keyfile:
                fail("keyfile %d from a pipe was replaced in place\n%s" %
                     (i, p.stdout.decode("utf-8", "replace")))


# ---------------------------------------------------------------- metadata

def narrowed_group(work, key):
    """As nobody, in place, in a set-group-ID folder of another group: the
    result cannot take the file's group, so the group's access goes."""
    if not ROOT:
        print("skipped: the narrowed group needs root to set it up")
        return
    d = os.path.join(work, "groups")
    os.mkdir(d)
    path = os.path.join(d, "plan.txt")
    with open(path, "wb") as f:
        f.write(real_bytes(3000, random.Random(3)))
    os.chown(d, NOBODY, 1)          # group daemon
    os.chmod(d, 0o2775)
    os.chown(path, NOBODY, 100)     # group users: nobody is no member
    os.chmod(path, 0o640)
    status, o, e = run(["encrypt", "--files", "*.txt", "--in-place", "--keyfile", key, "--yes",
                        d])
    st = os.stat(path)
    if status != 0 or st.st_mode & 0o7777 != 0o600 or "group could not be kept" not in o:
        fail("narrowed group: exit %d, mode %o, group %d\n%s%s" %
             (status, st.st_mode & 0o7777, st.st_gid, o, e))


def main():
    work = tempfile.mkdtemp(prefix="vorlix-model-")
    os.chmod(work, 0o755)
    try:
        key = os.path.join(work, "model.key")
        with open(key, "wb") as f:
            f.write(KEY)
        give_to_nobody(work)
        trees(work, key)
        leftovers(work, key)
        keyfiles_through_a_pipe(work)
        narrowed_group(work, key)
    finally:
        for folder, dirs, _ in os.walk(work):
            for name in dirs:
                try:
                    os.chmod(os.path.join(folder, name), 0o755)
                except OSError:
                    pass
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("model: every file as the model says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
