#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Vorlix needs, builds it, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
. scripts/main-build.sh
main_build
exec build/bin/vorlix "$@"
