# SPDX-License-Identifier: GPL-3.0-or-later
"""Signals on real runs of vorlix-cli (and one of the program): what is left
on the disk and the exit status.

A case never passes because the run ended before its signal: the runs that
one signal must meet in work are slowed down (strace holds each of their
reads for a moment: the engine's reads of the input and of the proof), and
a second signal is sent once the run has said that it took the first, into
files large enough to be in work still (strace's holds are not used there:
a signal that meets a held call is another case).

usage: signals.py VORLIX_CLI VORLIX          every case but the full tmpfs
       signals.py VORLIX_CLI --full-tmpfs    a full tmpfs, in a mount
                                             namespace of its own (exit 77
                                             where none can be made)
"""
import os
import re
import resource
import shutil
import signal as signal_module
import subprocess
import sys
import tempfile
import threading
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

    def start(self, preexec=None, slow=False, lanes=None):
        """The encryption; slow: under strace, each read held for 1 ms
        (signal() then reaches the traced run, not strace); lanes: "2" for
        two lanes whatever the processors."""
        cmd = [self.cli, "encrypt", "--files", "*.txt", "--in-place", "--keyfile", self.key,
               "--yes", self.folder]
        if slow:
            cmd = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=read",
                   "-e", "inject=read:delay_enter=1000"] + cmd
        env = dict(os.environ, VORLIX_RUNNER_LANES=lanes) if lanes else None
        p = Run(subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, preexec_fn=preexec, env=env))
        p.run_pid = traced_child(p.popen, self.cli) if slow else p.popen.pid
        return p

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


class Run:
    """A started run whose output is read as it comes, so that a test can
    wait for a line of it."""

    def __init__(self, popen):
        self.popen = popen
        self.out, self.err = bytearray(), bytearray()
        self.seen = threading.Condition()
        self.readers = [threading.Thread(target=self._read, args=(popen.stdout, self.out)),
                        threading.Thread(target=self._read, args=(popen.stderr, self.err))]
        for r in self.readers:
            r.start()

    def _read(self, pipe, into):
        for chunk in iter(lambda: os.read(pipe.fileno(), 65536), b""):
            with self.seen:
                into += chunk
                self.seen.notify_all()

    def wait_for_err(self, text, timeout=30):
        with self.seen:
            return self.seen.wait_for(lambda: text in self.err, timeout)

    def poll(self):
        return self.popen.poll()

    @property
    def returncode(self):
        return self.popen.returncode

    def communicate(self, timeout):
        self.popen.wait(timeout)
        for r in self.readers:
            r.join()
        return bytes(self.out), bytes(self.err)


def traced_child(strace, program):
    """The pid of the program strace started (strace forks probes of its
    own first: the child running program is the one)."""
    deadline = time.time() + 10
    path = "/proc/%d/task/%d/children" % (strace.pid, strace.pid)
    while time.time() < deadline and strace.poll() is None:
        with open(path) as f:
            children = f.read().split()
        for child in children:
            try:
                if os.path.realpath("/proc/%s/exe" % child) == os.path.realpath(program):
                    return int(child)
            except OSError:
                pass
        time.sleep(0.001)
    raise RuntimeError("strace started no %s" % program)


def signal(proc, sig):
    os.kill(proc.run_pid, sig)


def taken(problems, case, p):
    """Until the run says that it took the first signal."""
    if not p.wait_for_err(b"stopping after the file in work"):
        problems.append("%s: the first signal was not taken: %r" % (case, bytes(p.err)[-300:]))


def expect(problems, what, ok):
    if not ok:
        problems.append(what)


def in_work(problems, case, c, p):
    """Whether the run has a file in work; a run that never showed one is a
    problem of its own (its signals would prove nothing)."""
    if c.wait_for_work(p):
        return True
    problems.append("%s: no file was seen in work (exit %s)" % (case, p.poll()))
    return False


def full_tmpfs(cli, work, problems):
    """A full file system in memory (tmpfs, whose files are never flushed):
    each file gets its "disk full" line and stays as it was; nothing is left
    beside it. Runs in a mount namespace of this process's own."""
    tiny = os.path.join(work, "tiny")
    os.mkdir(tiny)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=300k", "tmpfs", tiny],
                             capture_output=True)
    if mounted.returncode != 0:
        problems.append("cannot mount a tmpfs in the namespace: %r" % mounted.stderr)
        return
    c = Case(cli, tiny, "full", [120_000, 120_000, 40_000])
    p = c.start()
    out, err = p.communicate(timeout=120)
    state, left = c.state()
    expect(problems, "full tmpfs: exit %d, want 1" % p.returncode, p.returncode == 1)
    expect(problems, "full tmpfs: %s, left %s" % (state, left),
           all(v == "plain" for v in state.values()) and not left)
    expect(problems, "full tmpfs: the lines %r" % out[-400:], out.count(b"disk full") == 3)


def main():
    cli = os.path.abspath(sys.argv[1])
    if sys.argv[2] == "--full-tmpfs":
        if os.environ.get("VORLIX_SIGNALS_NAMESPACE") != "1":
            # Into a mount namespace (with a user namespace where this is
            # not root), so that the mount is the case's alone.
            own = ["--user", "--map-root-user"] if os.geteuid() != 0 else []
            unshare = ["unshare"] + own + ["--mount", "--propagation", "private"]
            if shutil.which("unshare") is None or subprocess.run(
                    unshare + ["true"], capture_output=True).returncode != 0:
                print("no mount namespace can be made here: the full tmpfs case cannot run")
                return 77
            env = dict(os.environ, VORLIX_SIGNALS_NAMESPACE="1")
            return subprocess.run(unshare + [sys.executable, os.path.abspath(__file__)] +
                                  sys.argv[1:], env=env).returncode
        work = tempfile.mkdtemp(prefix="vorlix-signals-")
        problems = []
        try:
            full_tmpfs(cli, work, problems)
        finally:
            subprocess.run(["umount", os.path.join(work, "tiny")], capture_output=True)
            shutil.rmtree(work)
        for line in problems:
            print(line)
        return 1 if problems else 0

    program = os.path.abspath(sys.argv[2])
    if shutil.which("strace") is None:
        print("strace is missing: the runs cannot be slowed down for their signals")
        return 1
    work = tempfile.mkdtemp(prefix="vorlix-signals-")
    problems = []
    big = [1_500_000, 1_500_000, 1_500_000] # slowed: most of a second each
    try:
        # One SIGINT: the files in work (one per lane) are finished, then
        # the run stops.
        c = Case(cli, work, "int_once", big)
        p = c.start(slow=True)
        if in_work(problems, "SIGINT once", c, p):
            signal(p, signal_module.SIGINT)
        out, err = p.communicate(timeout=120)
        state, left = c.state()
        expect(problems, "SIGINT once: exit %d, want 1" % p.returncode, p.returncode == 1)
        expect(problems, "SIGINT once: %s" % state, state["f0.txt"] == "cipher"
               and state["f2.txt"] == "plain")
        expect(problems, "SIGINT once: left %s" % left, not left)

        # Two SIGTERMs: the file in work is abandoned, nothing else changes.
        # The second is sent once the first was taken (two signals sent
        # before the first is delivered are one).
        c = Case(cli, work, "term_twice", [6_000_000] * 3)
        p = c.start()
        if in_work(problems, "SIGTERM twice", c, p):
            signal(p, signal_module.SIGTERM)
            taken(problems, "SIGTERM twice", p)
            signal(p, signal_module.SIGTERM)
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
        c = Case(cli, work, "lanes_term_twice", [12_000_000] + [3_000] * 30)
        p = c.start(lanes="2")
        if in_work(problems, "SIGTERM twice, two lanes", c, p):
            time.sleep(0.01)
            signal(p, signal_module.SIGTERM)
            taken(problems, "SIGTERM twice, two lanes", p)
            signal(p, signal_module.SIGTERM)
        out, err = p.communicate(timeout=120)
        state, left = c.state()
        told = out + err
        unnamed = [n for n, v in state.items() if v == "cipher" and not re.search(
            rb"(^|[\s/\\:])" + re.escape(n.encode()) + rb"(\s|;|$)", told, re.M)]
        expect(problems, "SIGTERM twice, two lanes: exit %d, want 143" % p.returncode,
               p.returncode == 143)
        expect(problems, "SIGTERM twice, two lanes: changed but not named %s in %r"
               % (unnamed, told[-600:]), not unnamed)
        expect(problems, "SIGTERM twice, two lanes: left %s" % left, not left)

        # A SIGHUP ignored at start (nohup) stays ignored: the run completes.
        c = Case(cli, work, "hup_ignored", [300_000, 300_000])
        p = c.start(lambda: signal_module.signal(signal_module.SIGHUP, signal_module.SIG_IGN),
                    slow=True)
        if in_work(problems, "SIGHUP ignored", c, p):
            signal(p, signal_module.SIGHUP)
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

        # Two runs at once in one folder: the second is refused before it
        # touches anything, the first completes.
        c = Case(cli, work, "two_runs", [1_000_000] * 3)
        first = c.start(slow=True)
        if in_work(problems, "two runs", c, first):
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

        # The program, idle, quits on SIGTERM as its Quit button does: the
        # signal is sent once it handles SIGTERM and waits for events.
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=work,
                   XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_RUNTIME_DIR=os.path.join(work, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        p = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if not wait_until_idle(p.pid):
            problems.append("program: never idle with a SIGTERM handler")
        p.send_signal(signal_module.SIGTERM)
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


def wait_until_idle(pid):
    """Until the process catches SIGTERM and sleeps (its event loop waits),
    seen in two looks 50 ms apart."""
    deadline = time.time() + 30
    seen = 0
    while time.time() < deadline:
        try:
            with open("/proc/%d/status" % pid) as f:
                status = dict(line.split(":", 1) for line in f if ":" in line)
        except FileNotFoundError:
            return False
        caught = int(status.get("SigCgt", "0").strip(), 16) & (1 << (signal_module.SIGTERM - 1))
        seen = seen + 1 if caught and status.get("State", "").strip().startswith("S") else 0
        if seen == 2:
            return True
        time.sleep(0.05)
    return False


if __name__ == "__main__":
    sys.exit(main())
