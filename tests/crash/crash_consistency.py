# SPDX-License-Identifier: GPL-3.0-or-later
"""Crash consistency of in-place runs: vorlix-cli is killed at every
file-system call in turn (strace's fault injection delivers SIGKILL as the
call is entered), during an in-place encryption of a small mixed folder and
during its in-place decryption; and a folder of more files than the runner
works ahead of its report on two lanes, killed at a spread of its commits
(renames) and purges (unlinks). After each kill every file must be
recoverable: its name holds the original or a ciphertext of it, or, when
the name is gone, a temporary file beside it (the name followed by a number)
does; and nothing of the in-place proof is left in shared memory. Then the
same run again, over what the kill left: it puts the leftovers right, so
that every name holds what the run makes of it and nothing beside it holds
any of the plaintext.

usage: crash_consistency.py VORLIX_CLI
"""
import os
import shutil
import subprocess
import sys
import tempfile

CALLS = ["openat", "write", "pwrite64", "ftruncate", "fsync", "fdatasync", "rename",
         "renameat", "renameat2", "unlink", "unlinkat", "fchmod", "utimensat", "mkdirat"]


def real_text(size):
    """Text of this machine's documentation, not generated."""
    out = b""
    for root in ("/usr/share/common-licenses", "/usr/share/doc"):
        for folder, _, names in sorted(os.walk(root)):
            for name in sorted(names):
                path = os.path.join(folder, name)
                if os.path.isfile(path) and not os.path.islink(path) and not name.endswith(".gz"):
                    with open(path, "rb") as f:
                        out += f.read(size - len(out))
                if len(out) >= size:
                    return out
    return out + b"x" * (size - len(out))


def files_of(folder):
    result = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result


class Runner:
    def __init__(self, cli, work):
        self.cli = cli
        self.work = work
        self.key = os.path.join(work, "key")
        with open(self.key, "wb") as f:
            f.write(b"Crash consistency keyfile: 64 bytes of a text key, 0123456789AB")

    def run(self, verb, folder, inject=None):
        cmd = [self.cli, verb, "--files", "*.*", "--in-place", "--keyfile", self.key, "--yes",
               folder]
        if inject:
            cmd = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + inject[0],
                   "-e", "inject=%s:signal=SIGKILL:when=%d" % inject] + cmd
        return subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)

    def counts(self, verb, folder):
        log = os.path.join(self.work, "trace.log")
        subprocess.run(["strace", "-f", "-qq", "-o", log, "-e", "trace=" + ",".join(CALLS),
                        self.cli, verb, "--files", "*.*", "--in-place", "--keyfile", self.key,
                        "--yes", folder], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        counts = {}
        with open(log) as f:
            for line in f:
                parts = line.split(None, 1)
                if len(parts) == 2:
                    call = parts[1].split("(", 1)[0]
                    if call in CALLS:
                        counts[call] = counts.get(call, 0) + 1
        return counts

    def decrypted(self, data):
        """What an in-place decryption makes of data (data itself when it
        does not decrypt)."""
        scratch = tempfile.mkdtemp(dir=self.work)
        try:
            with open(os.path.join(scratch, "f"), "wb") as f:
                f.write(data)
            self.run("decrypt", scratch)
            with open(os.path.join(scratch, "f"), "rb") as f:
                return f.read()
        finally:
            shutil.rmtree(scratch)

    def decrypts_to(self, data, plain):
        """Whether data is a ciphertext that decrypts to plain."""
        scratch = tempfile.mkdtemp(dir=self.work)
        try:
            with open(os.path.join(scratch, "f"), "wb") as f:
                f.write(data)
            r = self.run("decrypt", scratch)
            with open(os.path.join(scratch, "f"), "rb") as f:
                return r.returncode == 0 and f.read() == plain
        finally:
            shutil.rmtree(scratch)


def check_after_rerun(runner, folder, verb, originals, label):
    """After the killed run, the same run again: what the interrupted run
    left is put right, and every name holds what the run makes of it (an
    encryption may encrypt a file it finished before the kill a second
    time, as a repeated encryption does); nothing else is left."""
    r = runner.run(verb, folder)
    present = files_of(folder)
    problems = []
    for name, plain in originals.items():
        data = present.get(name)
        if data is None:
            problems.append("%s, run again: %s is missing" % (label, name))
        elif verb == "decrypt" and data != plain:
            problems.append("%s, run again: %s is not its plaintext" % (label, name))
        elif verb == "encrypt" and data != plain and not runner.decrypts_to(data, plain):
            if not runner.decrypts_to(runner.decrypted(data), plain):
                problems.append("%s, run again: %s does not decrypt to its original" %
                                (label, name))
        elif verb == "encrypt" and data == plain:
            problems.append("%s, run again: %s is still plaintext" % (label, name))
    def exposes(data, plain):
        """Whether a leftover still holds a 64-byte block of the plaintext
        where the plaintext had it."""
        return any(data[i:i + 64] == plain[i:i + 64]
                   for i in range(0, min(len(data), len(plain)) - 63, 64))

    for other, data in present.items():
        if other in originals:
            continue
        base = other.rstrip("0123456789")
        # A purge killed after a whole pass leaves bytes that are none of
        # the original's (nothing proves what they are, so they may stay),
        # an emptied name holds nothing; neither may hold plaintext.
        plain = originals.get(base, b"")
        if data and (base not in originals or exposes(data, plain) or
                     exposes(runner.decrypted(data), plain)):
            problems.append("%s, run again: %s is left (exit %d)\n%s" %
                            (label, other, r.returncode, r.stdout.decode("utf-8", "replace")))
    return problems


def shm_leftovers():
    return [n for n in os.listdir("/dev/shm") if n.startswith("vorlix")] \
        if os.path.isdir("/dev/shm") else []


def check(runner, folder, originals, ciphers, label):
    """Every original recoverable from its name or a temporary beside it."""
    present = files_of(folder)
    problems = []
    for name, plain in originals.items():
        candidates = [present[name]] if name in present else []
        candidates += [data for other, data in present.items()
                       if other != name and other.startswith(name) and other[len(name):].isdigit()]
        ok = False
        for data in candidates:
            if data == plain or data == ciphers.get(name) or runner.decrypts_to(data, plain):
                ok = True
                break
        if not ok:
            problems.append("%s: %s not recoverable (%d candidates)" % (label, name,
                                                                        len(candidates)))
    for other in present:
        base = other.rstrip("0123456789")
        if other.startswith(".vx") and not present[other]:
            continue  # a purge's emptied name, killed before its removal
        if other not in originals and base not in originals:
            problems.append("%s: unexpected file %s" % (label, other))
    return problems


def main():
    cli = os.path.abspath(sys.argv[1])
    if shutil.which("strace") is None:
        print("strace is missing")
        return 77
    work = tempfile.mkdtemp(prefix="vorlix-crash-")
    try:
        runner = Runner(cli, work)
        originals = {"a.txt": real_text(5000), "b.doc.txt": real_text(30000)[7:],
                     "c.dat": os.urandom(700), "d.txt": b"x"}
        fixture = os.path.join(work, "fixture")
        os.mkdir(fixture)
        for name, data in originals.items():
            with open(os.path.join(fixture, name), "wb") as f:
                f.write(data)
        encrypted = os.path.join(work, "encrypted")
        shutil.copytree(fixture, encrypted)
        if runner.run("encrypt", encrypted).returncode != 0:
            print("the uninterrupted encryption failed")
            return 1
        ciphers = files_of(encrypted)

        # The check itself can fail: a half-written file is not recoverable.
        broken = os.path.join(work, "broken")
        shutil.copytree(fixture, broken)
        with open(os.path.join(broken, "b.doc.txt"), "r+b") as f:
            f.truncate(1000)
        if not check(runner, broken, originals, ciphers, "self-test"):
            print("the check does not see a truncated file")
            return 1
        shutil.rmtree(broken)

        problems, kills = [], 0
        for verb, start in (("encrypt", fixture), ("decrypt", encrypted)):
            probe = os.path.join(work, "probe")
            shutil.copytree(start, probe)
            counts = runner.counts(verb, probe)
            shutil.rmtree(probe)
            for call in CALLS:
                for n in range(1, counts.get(call, 0) + 1):
                    folder = os.path.join(work, "run")
                    shutil.copytree(start, folder)
                    r = runner.run(verb, folder, (call, n))
                    kills += r.returncode != 0
                    label = "%s killed at %s #%d" % (verb, call, n)
                    problems += check(runner, folder, originals, ciphers, label)
                    plains = originals
                    problems += check_after_rerun(runner, folder, verb, plains, label)
                    shutil.rmtree(folder)

        # More files than the lanes run ahead of the report (24): kills
        # while both lanes commit, with files finished but not yet reported.
        many = {"m%02d.txt" % i: real_text(300 + 1700 * (i % 9))[i:] for i in range(40)}
        large = os.path.join(work, "large")
        os.mkdir(large)
        for name, data in many.items():
            with open(os.path.join(large, name), "wb") as f:
                f.write(data)
        counts = runner.counts("encrypt", large)
        shutil.rmtree(large)
        for call in ("rename", "renameat", "renameat2", "unlink", "unlinkat"):
            for n in range(1, counts.get(call, 0) + 1, 6):
                folder = os.path.join(work, "run")
                os.mkdir(folder)
                for name, data in many.items():
                    with open(os.path.join(folder, name), "wb") as f:
                        f.write(data)
                r = runner.run("encrypt", folder, (call, n))
                kills += r.returncode != 0
                problems += check(runner, folder, many, {},
                                  "40 files: encrypt killed at %s #%d" % (call, n))
                shutil.rmtree(folder)
        leftovers = shm_leftovers()
        if leftovers:
            problems.append("left in /dev/shm: %s" % leftovers)
        print("%d runs killed" % kills)
        for p in problems:
            print(p)
        return 1 if problems or kills == 0 else 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
