#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Screenshots of the main windows under Xvfb, into docs/ (needs xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target vorlix_screenshots >/dev/null
xvfb-run -a -s "-screen 0 1280x900x24" build/bin/vorlix_screenshots docs
ls docs/*.png
