#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Nautilus script "Encrypt with Vorlix": the selected files or folder become
# the input (Nautilus runs it in their folder, with their names as arguments).
exec vorlix --encrypt -- "$@"
