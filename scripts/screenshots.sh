#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Screenshots of the windows under Xvfb, in English and German, at scale 1
# and 2: docs/ (English), docs/2x/, docs/de/ and docs/de/2x/ (needs xvfb and
# the German locale's name only, no locale data: Qt reads LANG itself).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target vorlix_screenshots vorlix >/dev/null
for lang in en de; do
  for scale in 1 2; do
    out=docs
    [ "$lang" = de ] && out="$out/de"
    [ "$scale" = 2 ] && out="$out/2x"
    mkdir -p "$out"
    locale=C.UTF-8
    [ "$lang" = de ] && locale=de_DE.UTF-8
    env LANG="$locale" LANGUAGE="$lang" QT_SCALE_FACTOR="$scale" \
      xvfb-run -a -s "-screen 0 $((1280 * scale))x$((900 * scale))x24" \
      build/bin/vorlix_screenshots "$out"
  done
done
ls docs/*.png docs/2x/*.png docs/de/*.png docs/de/2x/*.png | wc -l
