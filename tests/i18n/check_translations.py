#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Vorlix - the texts the user sees are translatable and translated:
# 1. In the windows' sources (app/*/widgets, app/ui) no text for the user is
#    written outside tr() or translate(): a string literal there is an
#    object name, a form name, a pattern or a format, never words.
# 2. lupdate, run over the sources into a copy of each translations/*.ts,
#    finds no text that the file lacks and none that it holds in vain, and
#    every text of the file is translated.
#   check_translations.py SOURCE-ROOT [LUPDATE]
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SKIP = 77
root = sys.argv[1]
lupdate = sys.argv[2] if len(sys.argv) > 2 else (shutil.which("lupdate") or
                                                "/usr/lib/qt6/bin/lupdate")
failures = []

# -- 1. no words outside tr() in the windows
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
# Literals that are names or formats, not words for a reader.
NAMES = {"File", "Label1", "Picture1", "Clock"}


def without_comment(line):
    """The line without a // comment (one outside string literals)."""
    quoted = False
    i = 0
    while i < len(line):
        c = line[i]
        if c == "\\" and quoted:
            i += 2
            continue
        if c == '"':
            quoted = not quoted
        elif not quoted and line.startswith("//", i):
            return line[:i]
        i += 1
    return line


def is_words(text):
    if text in NAMES or not re.search(r"[A-Za-z]{2}", text):
        return False
    if re.fullmatch(r"[a-z][A-Za-z0-9_]*", text):  # object names: cmdStop, lblFiles_0
        return False
    if re.fullmatch(r"[:./\\*?%#0-9A-Za-z_-]*", text) and " " not in text and not text[:1].isupper():
        return False
    if text.startswith(":/") or text.startswith("color:") or text.startswith("org."):
        return False
    return True


for path in sorted(glob.glob(os.path.join(root, "app/*/widgets/*.cpp")) +
                   [os.path.join(root, "app/ui/WidgetsUi.cpp")]):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        code = without_comment(line)
        stripped = code.strip()
        if stripped.startswith("#include") or stripped.startswith("//"):
            continue
        for m in LITERAL.finditer(code):
            text = m.group(1)
            before = code[:m.start()]
            if re.search(r"(\btr|translate|QT_TR_NOOP|QT_TRANSLATE_NOOP)\(\s*(\"[^\"]*\",\s*)?$", before):
                continue  # the text itself, or the context of translate()
            if re.search(r"\btr\(\"[^\"]*\",\s*$", before):
                continue  # a translator's comment
            # A literal continuing one inside tr( on an earlier line.
            joined = "\n".join(lines[max(0, number - 4):number - 1]) + "\n" + before
            if re.search(r"(\btr|translate)\((\s*\"(?:[^\"\\]|\\.)*\"\s*)+$", joined):
                continue
            if re.search(r"(setObjectName|findChild<[^>]*>|objectName\(\) ==|setStyleSheet|"
                         r"QLatin1String|QLatin1Char|setFormHandler|form ==|r\.form|\.form =|owner =)\(?\s*$",
                         before.rstrip("(")):
                continue
            if is_words(text):
                failures.append(f"{os.path.relpath(path, root)}:{number}: text outside tr(): \"{text}\"")

# -- 2. lupdate finds the translations complete
if not os.path.exists(lupdate):
    print(f"lupdate is not installed ({lupdate}; scripts/install-deps.sh installs it)")
    sys.exit(SKIP)
sources = []
for folder, _, names in os.walk(os.path.join(root, "app")):
    if "/tests" in folder or "/fuzz" in folder:
        continue
    sources += [os.path.join(folder, n) for n in names if n.endswith((".cpp", ".h"))]
for ts in sorted(glob.glob(os.path.join(root, "translations", "vorlix_*.ts"))):
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, os.path.basename(ts))
        shutil.copy(ts, copy)
        run = subprocess.run([lupdate, "-no-obsolete", "-locations", "none", "-source-language",
                              "en", *sorted(sources), "-ts", copy], capture_output=True, text=True)
        if run.returncode != 0:
            failures.append(f"lupdate failed: {run.stderr}")
            continue
        found = re.search(r"Found (\d+) source text\(s\) \((\d+) new and (\d+) already existing\)",
                          run.stdout)
        new = int(found.group(2)) if found else -1
        kept = ET.parse(copy).getroot()
        total = sum(len(c.findall("message")) for c in kept.findall("context"))
        before = sum(len(c.findall("message")) for c in ET.parse(ts).getroot().findall("context"))
        name = os.path.basename(ts)
        if new != 0:
            failures.append(f"{name}: lupdate finds {new} text(s) it does not hold "
                            "(run scripts/update-translations.sh and translate them)")
        if total < before:
            failures.append(f"{name}: holds {before - total} text(s) no longer in the sources")
        for ctx in kept.findall("context"):
            for message in ctx.findall("message"):
                t = message.find("translation")
                if t is None or t.get("type") == "unfinished" or not (t.text or "").strip():
                    failures.append(f"{name}: untranslated in {ctx.find('name').text}: "
                                    f"{message.find('source').text!r}")

for f in failures:
    print(f)
print(f"{0 if failures else 2} passed, {1 if failures else 0} failed")
sys.exit(1 if failures else 0)
