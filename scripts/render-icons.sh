#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program's icon (packaging/icons/org.vorlix.Vorlix.svg) into the
# PNG sizes that are installed beside it. Run after changing the drawing and
# commit the PNGs with it (needs librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert -w "$size" -h "$size" org.vorlix.Vorlix.svg -o "${size}x${size}/org.vorlix.Vorlix.png"
done
ls */org.vorlix.Vorlix.png
