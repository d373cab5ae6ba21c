#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Brings the translation files in translations/ up to date with the texts of
# the sources (lupdate): new texts are added unfinished, texts no longer in
# the sources are dropped. Then translate them with Qt Linguist
# (`linguist translations/vorlix_de.ts`) or in a text editor; the build
# turns each .ts file into the .qm file the program loads (lrelease).
#   scripts/update-translations.sh          every translations/vorlix_*.ts
#   scripts/update-translations.sh fr       also starts translations/vorlix_fr.ts
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
shopt -s nullglob
ts=(translations/vorlix_*.ts)
for lang in "$@"; do
  ts+=("translations/vorlix_$lang.ts")
done
# The program's own sources; tests, benchmarks and the fuzz targets show
# nothing to a user.
sources=$(find app -name '*.cpp' -o -name '*.h' | grep -v -e '/tests/' -e '/fuzz/' | sort)
# shellcheck disable=SC2086
"$lupdate" -no-obsolete -locations none -source-language en $sources -ts "${ts[@]}"
