#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's layers point one way: the operation core includes nothing of
# the front ends above it (the main screen, the report window, the command
# line, the reliability test), and vorlix-cli links nothing of the main
# screen.
#   check_layers.py SOURCE_ROOT VORLIX_CLI
import os
import re
import subprocess
import sys

root, cli = sys.argv[1], sys.argv[2]
app = os.path.join(root, "app")
above = ["setup", "runner", "cli", "reltest", "randomness"]

def headers_of(folder):
    names = set()
    for dirpath, _, files in os.walk(os.path.join(app, folder)):
        names.update(f for f in files if f.endswith(".h"))
    return names

front_headers = {}
for folder in above:
    for h in headers_of(folder):
        front_headers.setdefault(h, folder)

failures = []
core = os.path.join(app, "operation")
for dirpath, _, files in os.walk(core):
    if os.path.basename(dirpath) == "tests":
        continue
    for f in files:
        path = os.path.join(dirpath, f)
        with open(path, encoding="utf-8") as source:
            for n, line in enumerate(source, 1):
                m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                if m and os.path.basename(m.group(1)) in front_headers:
                    failures.append("%s:%d includes %s of app/%s" % (
                        os.path.relpath(path, root), n, m.group(1),
                        front_headers[os.path.basename(m.group(1))]))

symbols = subprocess.run(["nm", "-C", cli], capture_output=True, text=True, check=True).stdout
screen = [s for s in symbols.splitlines() if "setup::MainScreen" in s]
if screen:
    failures.append("vorlix-cli links %d symbols of the main screen, e.g. %s" % (
        len(screen), screen[0].split(" ", 2)[-1]))

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
