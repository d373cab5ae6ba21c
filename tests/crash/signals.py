# SPDX-License-Identifier: GPL-3.0-or-later
"""Signals on real runs of vorlix-cli (and one of the program): what is left
on the disk and the exit status.

usage: signals.py VORLIX_CLI VORLIX
"""
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

KEY = b"Signals test keyfile: 64 bytes of a text key, 0123456789ABCDEFGH"


def real_text(size):
    """Text of this machine's documentation, not generated."""
    out = bytearray()
    while len(out) < size:
        for folder, _, names in sorted(os.walk("/usr/share/doc")):
            for name in sorted(names):
                path = os.path.join(folder, name)
                if os.path.isfile(path) and not os.path.islink(path) and not name.endswith(".gz"):
                    with open(path, "rb") as f:
                        out += f.read()
                if len(out) >= size:
                    return bytes(out[:size])
        if not out:
            out += b"no documentation here "
    return bytes(out[:size])


class Case:
    def __init__(self, cli, work, name, sizes):
        self.cli = cli
        self.folder = os.path.join(work, name)
        os.mkdir(self.folder)
        self.originals = {}
        text = real_text(max(sizes) + 100)
        for i, size in enumerate(sizes):
            n = "f%d.txt" % i
            self.originals[n] = text[i * 7:i * 7 + size]
            with open(os.path.join(self.folder, n), "wb") as f:
                f.write(self.originals[n])
        self.key = os.path.join(work, "key")
        with open(self.key, "wb") as f:
            f.write(KEY)

    def start(self, preexec=None):
        return subprocess.Popen([self.cli, "encrypt", "--files", "*.txt", "--in-place",
                                 "--keyfile", self.key, "--yes", self.folder],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=preexec)

    def wait_for_work(self, proc):
        """Until a temporary file shows that a file is in the engine."""
        deadline = time.time() + 30
        while time.time() < deadline and proc.poll() is None:
            if any(n[-1].isdigit() for n in os.listdir(self.folder)):
                return True
            time.sleep(0.002)
        return False

    def state(self):
        """Each original: 'plain', 'cipher' (changed, same name), or missing;
        and the names of leftovers."""
        names = sorted(os.listdir(self.folder))
        result = {}
        for n, data in self.originals.items():
            if n not in names:
                result[n] = "missing"
            else:
                with open(os.path.join(self.folder, n), "rb") as f:
                    result[n] = "plain" if f.read() == data else "cipher"
        leftovers = [n for n in names if n not in self.originals]
        return result, leftovers


def expect(problems, what, ok):
    if not ok:
        problems.append(what)


def main():
    cli, program = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="vorlix-signals-")
    problems = []
    big = [6_000_000, 6_000_000, 6_000_000]
    try:
        # One SIGINT: the file in work is finished, then the run stops.
        c = Case(cli, work, "int_once", big)
        p = c.start()
        if c.wait_for_work(p):
            p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=120)
        state, left = c.state()
        expect(problems, "SIGINT once: exit %d, want 1" % p.returncode, p.returncode == 1)
        expect(problems, "SIGINT once: %s" % state, state["f0.txt"] == "cipher"
               and state["f2.txt"] == "plain")
        expect(problems, "SIGINT once: left %s" % left, not left)

        # Two SIGTERMs: the file in work is abandoned, nothing else changes.
        c = Case(cli, work, "term_twice", big)
        p = c.start()
        if c.wait_for_work(p):
            p.send_signal(signal.SIGTERM)
            time.sleep(0.05)
            p.send_signal(signal.SIGTERM)
        out, err = p.communicate(timeout=120)
        state, left = c.state()
        expect(problems, "SIGTERM twice: exit %d, want 143" % p.returncode, p.returncode == 143)
        expect(problems, "SIGTERM twice: %s" % state,
               all(v in ("plain", "cipher") for v in state.values()))
        expect(problems, "SIGTERM twice: left %s" % left, not left)
        expect(problems, "SIGTERM twice says which file: %r" % err[-300:],
               b"abandoned " in err or b"stopped after " in err)

        # Two SIGTERMs while two lanes work: one lane on a large first file,
        # the other through small files that are done before the first one
        # has its line. Every file the run changed is named, in the report
        # or by the signal's message.
        c = Case(cli, work, "lanes_term_twice", [3_500_000] + [3_000] * 30)
        p = c.start()
        if c.wait_for_work(p):
            time.sleep(0.03)
            p.send_signal(signal.SIGTERM)
            time.sleep(0.002)
            p.send_signal(signal.SIGTERM)
        out, err = p.communicate(timeout=120)
        state, left = c.state()
        told = out + err
        unnamed = [n for n, v in state.items() if v == "cipher" and not re.search(
            rb"(^|[\s/\\:])" + re.escape(n.encode()) + rb"(\s|;|$)", told, re.M)]
        # (1: the first signal's stop came before the second; 0: the run
        # ended before both.)
        expect(problems, "SIGTERM twice, two lanes: exit %d, want 143, 1 or 0" % p.returncode,
               p.returncode in (143, 1, 0))
        expect(problems, "SIGTERM twice, two lanes: changed but not named %s in %r"
               % (unnamed, told[-600:]), not unnamed)
        expect(problems, "SIGTERM twice, two lanes: left %s" % left, not left)

        # A SIGHUP ignored at start (nohup) stays ignored: the run completes.
        c = Case(cli, work, "hup_ignored", [300_000, 300_000])
        p = c.start(lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        if c.wait_for_work(p):
            p.send_signal(signal.SIGHUP)
        out, err = p.communicate(timeout=120)
        state, left = c.state()
        expect(problems, "SIGHUP ignored: exit %d, want 0" % p.returncode, p.returncode == 0)
        expect(problems, "SIGHUP ignored: %s" % state,
               all(v == "cipher" for v in state.values()))

        # A file-size limit: the write fails, the file gets its line, no kill.
        c = Case(cli, work, "xfsz", [200_000])

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (50_000, 50_000))
        p = c.start(limit)
        out, err = p.communicate(timeout=120)
        state, left = c.state()
        expect(problems, "SIGXFSZ: exit %d, want 1" % p.returncode, p.returncode == 1)
        expect(problems, "SIGXFSZ: the line %r" % out[-200:], b"Write error" in out)
        expect(problems, "SIGXFSZ: %s, left %s" % (state, left),
               state["f0.txt"] == "plain" and not left)

        # A full file system in memory (tmpfs, whose files are never
        # flushed): each file gets its "disk full" line and stays as it was;
        # nothing is left beside it. Needs the right to mount (root).
        tiny = os.path.join(work, "tiny")
        os.mkdir(tiny)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=300k", "tmpfs", tiny],
                                 capture_output=True).returncode == 0
        if mounted:
            try:
                c = Case(cli, tiny, "full", [120_000, 120_000, 40_000])
                p = c.start()
                out, err = p.communicate(timeout=120)
                state, left = c.state()
                expect(problems, "full tmpfs: exit %d, want 1" % p.returncode, p.returncode == 1)
                expect(problems, "full tmpfs: %s, left %s" % (state, left),
                       all(v == "plain" for v in state.values()) and not left)
                expect(problems, "full tmpfs: the lines %r" % out[-400:],
                       out.count(b"disk full") == 3)
            finally:
                subprocess.run(["umount", tiny], capture_output=True)
        else:
            print("cannot mount a tmpfs here: the full tmpfs case is left out")

        # Two runs at once in one folder: the second is refused before it
        # touches anything, the first completes.
        c = Case(cli, work, "two_runs", big)
        first = c.start()
        if c.wait_for_work(first):
            second = c.start()
            out2, err2 = second.communicate(timeout=120)
            expect(problems, "second run: exit %d, want 2" % second.returncode,
                   second.returncode == 2)
            expect(problems, "second run says why: %r" % err2[-300:],
                   b"Another Vorlix run is working in the folder" in err2)
        first.communicate(timeout=120)
        state, left = c.state()
        expect(problems, "first run: exit %d, want 0" % first.returncode, first.returncode == 0)
        expect(problems, "two runs: %s, left %s" % (state, left),
               all(v == "cipher" for v in state.values()) and not left)

        # The program, idle, quits on SIGTERM as its Quit button does.
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=work,
                   XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_RUNTIME_DIR=os.path.join(work, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        p = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(3)
        p.send_signal(signal.SIGTERM)
        try:
            p.communicate(timeout=30)
            expect(problems, "program on SIGTERM: exit %d, want 0" % p.returncode,
                   p.returncode == 0)
        except subprocess.TimeoutExpired:
            p.kill()
            problems.append("program did not quit on SIGTERM")
    finally:
        shutil.rmtree(work)
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
