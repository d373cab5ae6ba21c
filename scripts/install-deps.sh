#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, testing and running Vorlix need.
# Packages already present are not fetched again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  ccache                      # the builds of the test run share their objects
  clang libclang-rt-14-dev    # sanitizer build and the fuzz targets
  libgtest-dev libgmock-dev
  python3                     # the independent model of the file format
  strace                      # the crash test kills runs at every file call; the durability test reads their order
  btrfs-progs e2fsprogs       # the purge's medium test mounts btrfs and ext4 images
  binutils                    # nm, for the export check
  qt6-base-dev libgl-dev      # the program (Qt 6 Widgets)
  qt6-tools-dev qt6-l10n-tools  # lupdate and lrelease: the translations
  qt6-translations-l10n       # Qt's own texts in the user's language
  dbus-daemon                 # the notification test's private session bus
  xvfb xauth xdotool openbox imagemagick   # real keys and screenshots under Xvfb
  gzip xz-utils               # real compressed files for the randomness tests
  dpkg-dev file               # the Debian package (cpack, dpkg-shlibdeps)
  desktop-file-utils appstream shared-mime-info man-db   # its checks
  lintian
  zsh                         # the zsh completions are tried in zsh
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Root runs apt-get itself; anyone else through sudo, where it exists.
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "${0##*/}: run this as root (sudo is not installed)" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
