#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the main build (build/), checks its desktop
# files, installs it into this machine with apt-get, checks the installed tree
# and removes the package again, also when a check fails.
#   scripts/package-check.sh        (run by scripts/test.sh after the main build)
# Needs root or sudo. It refuses to run where a vorlix package is installed
# already, so that it never replaces or removes one it did not install.
# Dependencies that apt-get brings in for the package are left installed.
set -euo pipefail
cd "$(dirname "$0")/.."

# Root runs apt-get itself; anyone else through sudo, where it exists.
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "${0##*/}: run this as root (sudo is not installed)" >&2
    exit 1
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

fail() {
  echo "package check: $*" >&2
  exit 1
}

echo "== Debian package"
rm -rf build/package
(cd build && cpack -G DEB -B package >/dev/null)
debs=(build/package/vorlix_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single vorlix_*.deb"
deb=$(realpath "${debs[0]}")
echo "${deb##*/}: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no dependency on Qt Widgets"

# The software-centre entry with its desktop entry and icons, as packaged.
tree=$(mktemp -d)
work=$(mktemp -d)
installed=0
cleanup() {
  rm -rf "$tree" "$work"
  if [ $installed -eq 1 ]; then
    echo "== removing the package"
    installed=0
    $sudo apt-get purge -y -q vorlix >/dev/null
  fi
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$tree"
appstreamcli validate-tree --no-net "$tree"

# lintian: no error and no warning, with no tag overridden.
echo "== lintian"
lintian --fail-on error,warning --tag-display-limit 0 "$deb" ||
  fail "lintian found errors or warnings in ${deb##*/}"
# The libraries are the program's own: no ldconfig in the maintainer scripts.
dpkg-deb -e "$deb" "$work/control"
if grep -rn ldconfig "$work/control"; then
  fail "the maintainer scripts or triggers call ldconfig"
fi
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$tree/usr/share/doc/vorlix/copyright" || fail "the copyright file is not machine-readable"
if grep -rIl 'example\.org' "$tree"; then
  fail "the package holds example.org placeholders"
fi

if dpkg-query -W -f='${Status}' vorlix 2>/dev/null | grep -q "ok installed"; then
  fail "a vorlix package is installed on this machine already; remove it first" \
    "(apt-get purge vorlix)"
fi
installed=1
$sudo apt-get install -y -q "$deb" >/dev/null

echo "== installed tree"
id=org.vorlix.Vorlix
commands=(vorlix)
[ -e build/bin/vorlix-cli ] && commands+=(vorlix-cli)
expected=(
  /usr/lib/vorlix/libvorlixcore.so
  /usr/lib/vorlix/librandutil.so
  /usr/lib/vorlix/libfileutil.so
  /usr/lib/vorlix/libmd5util.so
  /usr/lib/vorlix/vorlix.dat
  /usr/share/applications/$id.desktop
  /usr/share/metainfo/$id.metainfo.xml
  /usr/share/mime/packages/$id.xml
  /usr/share/icons/hicolor/scalable/apps/$id.svg
  /usr/share/doc/vorlix/changelog.gz
  /usr/share/doc/vorlix/copyright
  /usr/share/kio/servicemenus/$id.servicemenu.desktop
  "/usr/share/vorlix/nautilus-scripts/Encrypt with Vorlix"
  "/usr/share/vorlix/nautilus-scripts/Decrypt with Vorlix"
)
for size in 16 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
# The translations, one for each translations/vorlix_LANG.ts.
for ts in translations/vorlix_*.ts; do
  qm=$(basename "$ts" .ts).qm
  expected+=("/usr/lib/vorlix/translations/$qm")
done
for c in "${commands[@]}"; do
  expected+=("/usr/bin/$c" "/usr/lib/vorlix/$c" "/usr/share/man/man1/$c.1.gz"
             "/usr/share/bash-completion/completions/$c" "/usr/share/zsh/vendor-completions/_$c")
done

# Exactly the expected files, nothing missing and nothing extra.
diff <(printf '%s\n' "${expected[@]}" | sort) \
  <(dpkg -L vorlix | while read -r f; do [ -d "$f" ] || echo "$f"; done | sort) ||
  fail "the package's files differ from the expected tree (< expected, > packaged)"
for c in "${commands[@]}"; do
  [ -L "/usr/bin/$c" ] && [ "$(readlink "/usr/bin/$c")" = "../lib/vorlix/$c" ] ||
    fail "/usr/bin/$c is not a relative link to the program's folder"
  [ -x "/usr/bin/$c" ] || fail "/usr/bin/$c is not executable"
done
cmp -s /usr/lib/vorlix/vorlix.dat app/vorlix.dat || fail "vorlix.dat differs from app/vorlix.dat"
# The installed completions load in a non-interactive bash.
for c in "${commands[@]}"; do
  bash -c "source /usr/share/bash-completion/completions/$c && complete -p $c" >/dev/null ||
    fail "the bash completion of $c does not load"
done

# Every program and library resolves all its libraries and symbols.
for f in /usr/lib/vorlix/*; do
  [ "$f" = /usr/lib/vorlix/vorlix.dat ] || [ -d "$f" ] && continue
  out=$(ldd -r "$f" 2>&1) || fail "ldd failed on $f: $out"
  if grep -E 'not found|undefined symbol' <<<"$out"; then
    fail "$f does not resolve"
  fi
done

# The program starts from /usr/bin (its Qt libraries and platform plugins).
version=$(QT_QPA_PLATFORM=offscreen /usr/bin/vorlix --version)
[ "$version" = "vorlix 1.01" ] || fail "vorlix --version printed '$version'"
# Help and version need no display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/vorlix --version) ||
  fail "vorlix --version without a display failed"
[ "$version" = "vorlix 1.01" ] || fail "vorlix --version without a display printed '$version'"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/vorlix --help >"$work/help" ||
  fail "vorlix --help without a display failed"
grep -q '^Usage: vorlix' "$work/help" || fail "vorlix --help printed: $(cat "$work/help")"

# The command for scripts, from /usr/bin: its version, and a folder encrypted
# with a keyfile and decrypted with the same key typed on standard input.
if [[ " ${commands[*]} " == *" vorlix-cli "* ]]; then
  version=$(/usr/bin/vorlix-cli --version)
  [ "$version" = "vorlix-cli 1.01" ] || fail "vorlix-cli --version printed '$version'"
  mkdir -p "$work/in/sub" "$work/out"
  cp README.md "$work/in/readme.txt"
  cp scripts/test.sh "$work/in/sub/test.txt"
  printf 'Package check key 0123456789' >"$work/key"
  /usr/bin/vorlix-cli encrypt --files '*.txt' --in-place --subfolders --keyfile "$work/key" \
    --yes "$work/in" >"$work/report" 2>&1 || fail "vorlix-cli encrypt failed: $(cat "$work/report")"
  if cmp -s README.md "$work/in/readme.txt"; then
    fail "vorlix-cli encrypt left readme.txt as it was"
  fi
  echo 'package check key 01234 56789' |
    /usr/bin/vorlix-cli decrypt --files '*.txt' --in-place --subfolders --key-stdin \
      --yes "$work/in" >"$work/report" 2>&1 || fail "vorlix-cli decrypt failed: $(cat "$work/report")"
  cmp README.md "$work/in/readme.txt" && cmp scripts/test.sh "$work/in/sub/test.txt" ||
    fail "vorlix-cli round trip changed the files"
  status=0
  /usr/bin/vorlix-cli encrypt --files '*.txt' --in-place "$work/in" >/dev/null 2>&1 || status=$?
  [ $status -eq 2 ] || fail "vorlix-cli without a key exited with $status, not 2"
fi

echo "== desktop integration"
desktop-file-validate "/usr/share/applications/$id.desktop"
# The file managers' actions start the program with the input and the function.
for f in "/usr/share/applications/$id.desktop" "/usr/share/kio/servicemenus/$id.servicemenu.desktop"; do
  for function in encrypt decrypt; do
    grep -qx "Exec=vorlix --$function -- %F" "$f" || fail "$f has no $function action"
  done
done
grep -qx 'Name=Encrypt with Vorlix' "/usr/share/applications/$id.desktop" ||
  fail "the desktop entry has no \"Encrypt with Vorlix\""
for function in Encrypt Decrypt; do
  script="/usr/share/vorlix/nautilus-scripts/$function with Vorlix"
  [ -x "$script" ] && sh -n "$script" || fail "$script is not an executable shell script"
done
appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml"
for c in "${commands[@]}"; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "/usr/share/man/man1/$c.1.gz" \
    2>&1 >/dev/null)
  [ -z "$out" ] || fail "manual page of $c: $out"
done
# The triggers of shared-mime-info and desktop-file-utils took the new type
# and tied it to the desktop entry, so that opening an .opn file starts vorlix.
grep -qx 'application/x-vorlix-operation:\*\.opn' /usr/share/mime/globs ||
  fail "*.opn is not an operation file in the MIME database"
grep -q "^application/x-vorlix-operation=.*$id.desktop" /usr/share/applications/mimeinfo.cache ||
  fail "operation files are not tied to $id.desktop"

packaged=$(dpkg -L vorlix)
cleanup
while read -r f; do
  if [ ! -d "$f" ] && { [ -e "$f" ] || [ -L "$f" ]; }; then
    fail "$f is left after removal"
  fi
done <<<"$packaged"
[ ! -e /usr/lib/vorlix ] || fail "/usr/lib/vorlix is left after removal"
if grep -q 'x-vorlix-operation' /usr/share/mime/globs; then
  fail "the operation-file type is left in the MIME database after removal"
fi
# An install into a home folder: operation files open with Vorlix there too,
# and Nautilus finds the scripts, with nothing left to run by hand.
echo "== install into a home folder"
home="$work/home"
mkdir -p "$home/.local/share"
HOME="$home" XDG_DATA_HOME="" cmake --install build --prefix "$home/.local" >"$work/install" 2>&1 ||
  fail "cmake --install into a home folder failed: $(cat "$work/install")"
grep -qx 'application/x-vorlix-operation:\*\.opn' "$home/.local/share/mime/globs" ||
  fail "*.opn is not an operation file in the home folder's MIME database"
grep -q "^application/x-vorlix-operation=.*$id.desktop" "$home/.local/share/applications/mimeinfo.cache" ||
  fail "operation files are not tied to $id.desktop in the home folder"
for function in Encrypt Decrypt; do
  [ -x "$home/.local/share/nautilus/scripts/$function with Vorlix" ] ||
    fail "the Nautilus script \"$function with Vorlix\" is not in the home folder"
done
[ -x "$home/.local/share/kio/servicemenus/$id.servicemenu.desktop" ] ||
  fail "Dolphin's service menu in the home folder is not executable"
echo "package check: passed"
