# SPDX-License-Identifier: GPL-3.0-or-later
"""Durability order of real runs, read off their system calls: vorlix-cli
runs under strace on a folder of a real disk (never tmpfs, where nothing is
flushed), in place both ways and into new files, and the trace is replayed
name by name, file by file. In place, for every file: its result's bytes are
flushed after their last write, and the folder after the result's name was
made, both before the original is set aside; the folder is flushed after the
result took the name and before the purge begins; and no byte of the original
is overwritten before that. Into new files: each result is flushed before it
takes its name, the output folder after the last name, and no input is
touched. Then the check is shown to catch a trace with one flush taken out.

usage: durability_order.py VORLIX_CLI [FOLDER...]   (folders to work in;
       the first one on a disk is taken)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

CALLS = ["openat", "open", "creat", "close", "write", "writev", "pwrite64", "pwritev",
         "pwritev2", "ftruncate", "truncate", "fsync", "fdatasync", "syncfs", "sync",
         "sync_file_range", "rename", "renameat", "renameat2", "link", "linkat", "unlink",
         "unlinkat", "exit_group"]
WRITES = {"write", "writev", "pwrite64", "pwritev", "pwritev2", "ftruncate"}
RENAMES = {"rename", "renameat", "renameat2"}


def real_text(size, skip=0):
    """Text of this machine's documentation, not generated."""
    out = b""
    for root in ("/usr/share/common-licenses", "/usr/share/doc"):
        for folder, _, names in sorted(os.walk(root)):
            for name in sorted(names):
                path = os.path.join(folder, name)
                if os.path.isfile(path) and not os.path.islink(path) and not name.endswith(".gz"):
                    with open(path, "rb") as f:
                        out += f.read(size + skip - len(out))
                if len(out) >= size + skip:
                    return out[skip:]
    return (out + b"x" * (size + skip))[skip:skip + size]


def on_disk(folder):
    """Whether folder lies on a file system that keeps its data on a disk."""
    r = subprocess.run(["stat", "-f", "-c", "%T", folder], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True)
    return r.returncode == 0 and r.stdout.strip() not in ("tmpfs", "ramfs", "")


# --- the trace ---------------------------------------------------------------

def split_args(text):
    """The top-level arguments of a call, strings and annotations kept whole."""
    args, depth, cur, i = [], 0, "", 0
    while i < len(text):
        c = text[i]
        if c == '"':
            j = i + 1
            while j < len(text) and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            cur += text[i:j + 1]
            i = j + 1
            continue
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        if c == "," and depth == 0:
            args.append(cur.strip())
            cur = ""
        else:
            cur += c
        i += 1
    if cur.strip():
        args.append(cur.strip())
    return args


def unquote(arg):
    s = arg.strip()
    if s.endswith("..."):
        s = s[:-3]
    s = s[1:-1] if s.startswith('"') else s
    return s.encode("latin-1").decode("unicode_escape").encode("latin-1").decode("utf-8",
                                                                             "replace")


def fd_of(arg):
    """(number or 'AT_FDCWD', path annotation or None) of a descriptor argument."""
    m = re.match(r"(-?\d+|AT_FDCWD)(?:<(.*)>)?$", arg.strip())
    if not m:
        return None, None
    n = m.group(1)
    return (n if n == "AT_FDCWD" else int(n)), m.group(2)


def parse(log):
    """The calls of a strace -f -y log, each with where it began and ended
    (line numbers: one call ended before another began when its end is
    lower than the other's start)."""
    calls, pending = [], {}
    with open(log, errors="replace") as f:
        lines = f.read().splitlines()
    for index, line in enumerate(lines):
        m = re.match(r"(\d+)\s+(.*)$", line)
        if not m:
            continue
        tid, rest = m.group(1), m.group(2)
        if rest.startswith("+++") or rest.startswith("---"):
            continue
        resumed = re.match(r"<\.\.\. (\w+) resumed>(.*)$", rest)
        if resumed:
            if tid not in pending:
                continue
            name, head, start = pending.pop(tid)
            text, end = head + resumed.group(2), index
        elif rest.endswith("<unfinished ...>"):
            call = re.match(r"(\w+)\((.*)<unfinished \.\.\.>$", rest)
            if call:
                pending[tid] = (call.group(1), call.group(2), index)
            continue
        else:
            call = re.match(r"(\w+)\((.*)$", rest)
            if not call:
                continue
            name, text, start, end = call.group(1), call.group(2), index, index
        m = re.match(r"(.*)\)\s+=\s+(.*)$", text)
        if not m:
            if name == "exit_group":
                calls.append({"call": name, "args": [], "ret": "", "start": start, "end": end})
            continue
        calls.append({"call": name, "args": split_args(m.group(1)), "ret": m.group(2).strip(),
                      "start": start, "end": end})
    return calls


def ok(call):
    return not call["ret"].startswith("-1")


class Replay:
    """The names of the folders watched, and the descriptors, replayed call by
    call: every file is known by an identity of its own, whatever names it
    takes; what each call did to which file is noted."""

    def __init__(self, listing):
        # listing: the names of each folder before the run
        self.folders = {f: {name: "original:" + name for name in names}
                        for f, names in listing.items()}
        self.initial = {f: dict(n) for f, n in self.folders.items()}
        self.fds = {}
        self.made = 0
        self.created = {}       # identity -> the call that made it
        self.writes = {}        # identity -> [calls]
        self.flushes = {}       # identity -> [calls]
        self.folder_flushes = {f: [] for f in self.folders}
        self.renames = []       # (call, identity, folder, old name, new name)
        self.removals = []      # (call, identity)
        self.everything = []    # syncfs, sync
        self.exit = None

    def place(self, dirfd, path):
        """(folder, name), ('fd', n) for a descriptor's own path, or None."""
        if path.startswith("/proc/self/fd/"):
            head, _, name = path[len("/proc/self/fd/"):].partition("/")
            if not head.isdigit():
                return None
            if not name:
                return ("fd", int(head))
            kind = self.fds.get(int(head))
            if kind and kind[0] == "dir":
                path = os.path.join(kind[1], name)
            else:
                return None
        elif not path.startswith("/"):
            number, annotation = dirfd
            if number != "AT_FDCWD" and number in self.fds and self.fds[number][0] == "dir":
                base = self.fds[number][1]
            elif annotation:
                base = annotation
            else:
                return None
            path = os.path.join(base, path)
        path = os.path.normpath(path)
        return os.path.dirname(path), os.path.basename(path)

    def identity(self, fd_arg):
        number, annotation = fd_of(fd_arg)
        kind = self.fds.get(number)
        if kind:
            return kind
        if annotation:
            if annotation in self.folders:
                return ("dir", annotation)
            folder, name = os.path.dirname(annotation), os.path.basename(annotation)
            if folder in self.folders and name in self.folders[folder]:
                return ("file", self.folders[folder][name])
        return None

    def feed(self, call):
        name, args = call["call"], call["args"]
        if name == "exit_group":
            self.exit = call
            return
        if not ok(call):
            return
        if name in ("openat", "open", "creat"):
            dirfd = fd_of(args[0]) if name == "openat" else ("AT_FDCWD", None)
            path = unquote(args[1] if name == "openat" else args[0])
            flags = args[2] if name == "openat" and len(args) > 2 else (
                args[1] if len(args) > 1 else "")
            number, annotation = fd_of(call["ret"])
            if not isinstance(number, int):
                return
            where = self.place(dirfd, path)
            if where and where[0] == "fd":
                self.fds[number] = self.fds.get(where[1])
                return
            if annotation in self.folders or (where and os.path.join(*where) in self.folders):
                self.fds[number] = ("dir", annotation or os.path.join(*where))
                return
            if where and where[0] in self.folders:
                names = self.folders[where[0]]
                if "O_CREAT" in flags and ("O_EXCL" in flags or where[1] not in names):
                    self.made += 1
                    names[where[1]] = "made:%d:%s" % (self.made, where[1])
                    self.created[names[where[1]]] = call
                ident = names.get(where[1])
                self.fds[number] = ("file", ident) if ident else None
            else:
                self.fds[number] = None
        elif name == "close":
            number, _ = fd_of(args[0])
            self.fds.pop(number, None)
        elif name in RENAMES or name in ("link", "linkat"):
            if name in ("rename", "link"):
                old, new = self.place(None, unquote(args[0])), self.place(None, unquote(args[1]))
            else:
                old = self.place(fd_of(args[0]), unquote(args[1]))
                new = self.place(fd_of(args[2]), unquote(args[3]))
            if not old or not new or old[0] not in self.folders:
                return
            names = self.folders[old[0]]
            ident = names.get(old[1]) if name in ("link", "linkat") else names.pop(old[1], None)
            if ident and new[0] in self.folders:
                self.folders[new[0]][new[1]] = ident
                if name not in ("link", "linkat"):
                    self.renames.append((call, ident, new[0], old[1], new[1]))
        elif name in ("unlink", "unlinkat"):
            where = self.place(fd_of(args[0]) if name == "unlinkat" else None,
                               unquote(args[1] if name == "unlinkat" else args[0]))
            if where and where[0] in self.folders:
                ident = self.folders[where[0]].pop(where[1], None)
                if ident:
                    self.removals.append((call, ident))
        elif name in WRITES:
            kind = self.identity(args[0])
            if kind and kind[0] == "file":
                self.writes.setdefault(kind[1], []).append(call)
        elif name in ("fsync", "fdatasync"):
            kind = self.identity(args[0])
            if kind and kind[0] == "dir":
                self.folder_flushes[kind[1]].append(call)
            elif kind and kind[0] == "file":
                self.flushes.setdefault(kind[1], []).append(call)
        elif name in ("syncfs", "sync"):
            self.everything.append(call)

    def flushed(self, ident, after, before):
        """A flush of the file that began after `after` and ended before `before`."""
        return any(c["start"] > after and c["end"] < before
                   for c in self.flushes.get(ident, []) + self.everything)

    def folder_flushed(self, folder, after, before):
        return any(c["start"] > after and c["end"] < before
                   for c in self.folder_flushes[folder] + self.everything)


def replay(calls, listing):
    r = Replay(listing)
    for call in calls:
        r.feed(call)
    return r


def check_in_place(r, folder, label):
    problems = []
    folder = os.path.realpath(folder)
    final = r.folders[folder]
    for name, original in sorted(r.initial[folder].items()):
        result = final.get(name)
        where = "%s: %s" % (label, name)
        if result is None or result == original or result not in r.created:
            problems.append("%s: no result took the name" % where)
            continue
        aside = [c for c, ident, _, old, _ in r.renames if ident == original and old == name]
        took = [c for c, ident, _, _, new in r.renames if ident == result and new == name]
        if not aside or not took:
            problems.append("%s: the original was not set aside, or the result never took "
                            "the name" % where)
            continue
        aside, took = aside[0], took[0]
        last_write = max([c["end"] for c in r.writes.get(result, [])] or [-1])
        if not r.flushed(result, last_write, aside["start"]):
            problems.append("%s: the result's bytes were not flushed after their last write "
                            "and before the original was set aside" % where)
        if not r.folder_flushed(folder, r.created[result]["end"], aside["start"]):
            problems.append("%s: the folder was not flushed between the result's creation and "
                            "the original's move aside" % where)
        if took["start"] < aside["end"]:
            problems.append("%s: the result took the name before the original was set aside"
                            % where)
        # The purge begins with the first change to the original after its
        # move aside: a write, a truncation, a rename or its removal.
        touched = [c["start"] for c in r.writes.get(original, [])]
        touched += [c["start"] for c, ident, _, _, _ in r.renames
                    if ident == original and c is not aside]
        touched += [c["start"] for c, ident in r.removals if ident == original]
        if not touched:
            continue  # nothing of it purged (another link keeps it)
        first = min(touched)
        if first < took["end"]:
            problems.append("%s: the original was changed before the result took its name"
                            % where)
        elif not r.folder_flushed(folder, took["end"], first):
            problems.append("%s: the folder was not flushed between the new name and the "
                            "purge of the original" % where)
    return problems


def check_new_files(r, inputs, outputs, label):
    problems = []
    inputs, outputs = os.path.realpath(inputs), os.path.realpath(outputs)
    for name, original in r.initial[inputs].items():
        if r.writes.get(original) or any(i == original for _, i, _, _, _ in r.renames) or \
                any(i == original for _, i in r.removals):
            problems.append("%s: the input %s was touched" % (label, name))
    final = r.folders[outputs]
    if len(final) != len(r.initial[inputs]):
        problems.append("%s: %d outputs for %d inputs" % (label, len(final),
                                                        len(r.initial[inputs])))
    last_name = -1
    for name, result in sorted(final.items()):
        took = [c for c, ident, _, _, new in r.renames if ident == result and new == name]
        if result not in r.created or not took:
            problems.append("%s: %s was not made under a name of its own" % (label, name))
            continue
        last_name = max(last_name, took[0]["end"])
        last_write = max([c["end"] for c in r.writes.get(result, [])] or [-1])
        if not r.flushed(result, last_write, took[0]["start"]):
            problems.append("%s: %s was not flushed after its last write and before it took "
                            "its name" % (label, name))
    end = r.exit["start"] if r.exit else float("inf")
    if last_name >= 0 and not r.folder_flushed(outputs, last_name, end):
        problems.append("%s: the output folder was not flushed after its last name" % label)
    return problems


# --- the runs ----------------------------------------------------------------

def traced(cli, work, argv, folders):
    """The calls of a run, and the names of its folders before it."""
    listing = {os.path.realpath(f): sorted(os.listdir(f)) for f in folders}
    log = os.path.join(work, "trace.log")
    subprocess.run(["strace", "-f", "-y", "-qq", "-o", log, "-e", "trace=" + ",".join(CALLS),
                    "-e", "signal=none", cli] + argv, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=300)
    calls = parse(log)
    os.remove(log)
    return calls, listing


def main():
    cli = os.path.abspath(sys.argv[1])
    if shutil.which("strace") is None:
        print("strace is missing")
        return 77
    places = sys.argv[2:] + ["/var/tmp", tempfile.gettempdir()]
    base = next((p for p in places if os.path.isdir(p) and on_disk(p)), None)
    if base is None:
        print("no folder on a disk among %s: nothing here is flushed" % places)
        return 77
    work = tempfile.mkdtemp(prefix="vorlix-durability-", dir=base)
    try:
        key = os.path.join(work, "key")
        with open(key, "wb") as f:
            f.write(b"Durability order keyfile: 64 bytes of a text key, 0123456789ABCD")
        folder, out = os.path.join(work, "files"), os.path.join(work, "out")
        os.mkdir(folder)
        os.mkdir(out)
        # More files than the lanes take at once, of one to a few records,
        # and one that runs alone (above the lanes' limit of 4 MiB).
        for i in range(40):
            with open(os.path.join(folder, "f%02d.txt" % i), "wb") as f:
                f.write(real_text(1 + 797 * i, skip=i))
        with open(os.path.join(folder, "large.txt"), "wb") as f:
            f.write(real_text(200000) * 23)
        common = ["--files", "*.*", "--keyfile", key, "--yes"]
        problems = []
        runs = {}
        for verb in ("encrypt", "decrypt"):
            runs[verb] = traced(cli, work, [verb, "--in-place"] + common + [folder], [folder])
            problems += check_in_place(replay(*runs[verb]), folder, "in place, " + verb)
        runs["new"] = traced(cli, work, ["encrypt", "--output-folder", out, "--output-files",
                                         "*.enc"] + common + [folder], [folder, out])
        problems += check_new_files(replay(*runs["new"]), folder, out, "into new files")
        for p in problems:
            print(p)

        # The check itself fails on a trace with one flush taken out: the
        # folder's flush before the first purge, the one before the first
        # move aside, a result's own flush.
        def index(calls, wanted):
            return next(i for i, c in enumerate(calls) if wanted(c))

        def folder_flush(c):
            return c["call"] == "fsync" and c["args"] and \
                c["args"][0].endswith("<%s>" % os.path.realpath(folder))

        calls, listing = runs["encrypt"]
        purge = index(calls, lambda c: c["call"] == "pwrite64")
        aside = index(calls, lambda c: c["call"] == "renameat2")
        flushes = [i for i, c in enumerate(calls) if folder_flush(c)]
        cases = [("the folder's flush before the first purge", calls, listing,
                  max([i for i in flushes if i < purge], default=None), check_in_place),
                 ("the folder's flush before the first move aside", calls, listing,
                  max([i for i in flushes if i < aside], default=None), check_in_place)]
        calls, listing = runs["new"]
        cases.append(("a result's own flush", calls, listing,
                      index(calls, lambda c: c["call"] == "fdatasync"), None))
        missed = []
        for label, calls, listing, dropped, check in cases:
            if dropped is None:
                continue  # there is no such flush: the check above said so
            r = replay([c for i, c in enumerate(calls) if i != dropped], listing)
            found = check(r, folder, "") if check else check_new_files(r, folder, out, "")
            if not found:
                missed.append(label)
                print("the check does not see a trace without %s" % label)
        print("%d calls traced in three runs" % sum(len(c) for c, _ in runs.values()))
        return 1 if problems or missed else 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
