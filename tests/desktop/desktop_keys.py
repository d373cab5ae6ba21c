#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Vorlix - the desktop program driven by real keys under Xvfb with a window
# manager (xdotool): the file manager's "Encrypt with Vorlix" on two selected
# files, then the whole run by keyboard alone (Tab, Enter on the focused
# buttons, a key typed straight into the open key menu). Exactly the two
# selected files change; their neighbour does not.
#   desktop_keys.py BUILD-BIN-FOLDER PACKAGING-FOLDER
# Exit 77 (skipped) where Xvfb, xdotool or openbox is missing.
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def need(tool):
    if shutil.which(tool) is None:
        print(f"{tool} is not installed (scripts/install-deps.sh installs it)")
        sys.exit(SKIP)


def wait(what, predicate, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


class Desktop:
    def __init__(self, home):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise AssertionError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip(), HOME=home,
                        XDG_STATE_HOME=os.path.join(home, "state"),
                        XDG_CONFIG_HOME=os.path.join(home, "config"), LANG="C.UTF-8",
                        LC_ALL="C.UTF-8")
        for variable in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "LANGUAGE"):
            self.env.pop(variable, None)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=30)

    def window(self, title):
        """Waits for a window of that title and gives it the focus."""
        found = []

        def shown():
            r = self.xdotool("search", "--onlyvisible", "--name", "^" + re.escape(title) + "$")
            found[:] = r.stdout.split()
            return bool(found)

        wait(f"the window {title!r}", shown)
        self.xdotool("windowactivate", "--sync", found[-1])
        time.sleep(0.3)

    def keys(self, *names):
        for name in names:
            self.xdotool("key", "--delay", "60", name)
            time.sleep(0.15)

    def type(self, text):
        self.xdotool("type", "--delay", "60", text)
        time.sleep(0.3)

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


def main():
    for tool in ("Xvfb", "xdotool", "openbox"):
        need(tool)
    bin_folder, packaging = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="vorlix-desktop-") as root:
        home = os.path.join(root, "home")
        folder = os.path.join(root, "letters")
        os.makedirs(home)
        os.makedirs(folder)
        texts = {}
        for name in ("one.txt", "two.txt", "other.txt"):
            texts[name] = (f"The file {name}, plain text of some length.\n" * 40).encode()
            with open(os.path.join(folder, name), "wb") as f:
                f.write(texts[name])
        desktop = Desktop(home)
        program = None
        try:
            # The file manager runs its script in the files' folder, with the
            # selected names as arguments; "vorlix" is found on the PATH.
            env = dict(desktop.env, PATH=bin_folder + os.pathsep + os.environ["PATH"])
            program = subprocess.Popen(
                ["sh", os.path.join(packaging, "vorlix-encrypt.sh"), "one.txt", "two.txt"],
                cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            desktop.window("Vorlix 1.01")
            # From Function: Tab five times to "Output file(s) same?"; Enter.
            desktop.keys(*["Tab"] * 5, "Return")
            # Three more to the key button; Enter opens the key menu, and the
            # key is typed straight into it ("z" is none of its access keys).
            desktop.keys(*["Tab"] * 3, "Return")
            desktop.type("zebra crossing lights")
            desktop.window("Type key (with display)")
            desktop.keys("Return")  # Yes, the dialog's default
            # The focus is back on the key button; the next is "Do it!".
            time.sleep(0.5)
            desktop.keys("Tab", "Return")
            desktop.window("Confirm operation")
            desktop.keys("Return")  # Yes, focused

            def changed(name):
                with open(os.path.join(folder, name), "rb") as f:
                    return f.read() != texts[name]

            wait("the two selected files encrypted in place",
                 lambda: changed("one.txt") and changed("two.txt"))
            time.sleep(1.0)
            assert not changed("other.txt"), "a file outside the selection was changed"
            assert sorted(os.listdir(folder)) == ["one.txt", "other.txt", "two.txt"], \
                os.listdir(folder)
            print("2 passed, 0 failed")
        finally:
            if program is not None:
                program.terminate()
                try:
                    out, _ = program.communicate(timeout=10)
                except subprocess.TimeoutExpired:
                    program.kill()
                    out, _ = program.communicate()
                if out:
                    print(out.decode(errors="replace"))
            desktop.close()


if __name__ == "__main__":
    main()
