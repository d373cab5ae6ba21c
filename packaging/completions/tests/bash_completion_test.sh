#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completions, loaded in a non-interactive bash without the
# bash-completion package, asked what they offer after each kind of word.
#   bash_completion_test.sh COMPLETIONS_FOLDER
set -uo pipefail
folder=$1
source "$folder/vorlix-cli.bash" || exit 1
source "$folder/vorlix.bash" || exit 1
failures=0

[ "$(complete -p vorlix-cli)" = "complete -F _vorlix_cli vorlix-cli" ] ||
  { echo "FAIL: complete -p vorlix-cli: $(complete -p vorlix-cli 2>&1)"; failures=$((failures + 1)); }
[ "$(complete -p vorlix)" = "complete -F _vorlix vorlix" ] ||
  { echo "FAIL: complete -p vorlix: $(complete -p vorlix 2>&1)"; failures=$((failures + 1)); }

# The candidates for the words given, the last one being completed, one a line.
offered() {
  local function=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  "$function"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
# expect NAME WANTED UNWANTED FUNCTION WORDS...: every word of WANTED is
# offered, none of UNWANTED.
expect() {
  local name=$1 wanted=$2 unwanted=$3
  shift 3
  local got
  got=$(offered "$@")
  for w in $wanted; do
    grep -qxF -- "$w" <<<"$got" || { echo "FAIL: $name: $w not offered: $(echo $got)"; failures=$((failures + 1)); }
  done
  for w in $unwanted; do
    if grep -qxF -- "$w" <<<"$got"; then
      echo "FAIL: $name: $w offered: $(echo $got)"
      failures=$((failures + 1))
    fi
  done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir backup
touch -- a.txt b.opn --help -V

expect "commands" "encrypt decrypt check run randomness" "--yes" _vorlix_cli vorlix-cli ""
expect "a command's start" "randomness run" "encrypt" _vorlix_cli vorlix-cli r
expect "global options before the command" "-q --quiet -V --version -h --help" "--yes" \
  _vorlix_cli vorlix-cli -
expect "encrypt's options" "--output-folder --output-files" "--decrypt-anyway" \
  _vorlix_cli vorlix-cli encrypt --keyfile k --out
expect "decrypt's options" "--decrypt-anyway" "" _vorlix_cli vorlix-cli -q decrypt --dec
expect "randomness takes no key" "--format --files --subfolders --" "--keyfile --yes --in-place" \
  _vorlix_cli vorlix-cli randomness --
expect "--format values" "text csv" "" _vorlix_cli vorlix-cli check --format ""
expect "--format= values" "csv" "text" _vorlix_cli vorlix-cli check --format=c
expect "--output-folder takes folders" "backup" "a.txt" _vorlix_cli vorlix-cli encrypt --output-folder ""
expect "--keyfile takes files and -" "a.txt -" "" _vorlix_cli vorlix-cli check --keyfile ""
expect "paths and the stream" "a.txt backup -" "encrypt" _vorlix_cli vorlix-cli encrypt --yes ""
expect "run takes operation files" "b.opn backup" "a.txt" _vorlix_cli vorlix-cli run ""
expect "after -- names, not options" "--help" "--yes --files" _vorlix_cli vorlix-cli encrypt -- --
expect "after -- names like -V" "-V" "--version" _vorlix_cli vorlix-cli encrypt -- -
expect "vorlix's options" "--encrypt --decrypt -V --version -h --help" "--yes" _vorlix vorlix -
expect "vorlix's paths" "a.txt b.opn backup" "" _vorlix vorlix ""

[ $failures -eq 0 ] && echo "bash completions: passed"
exit $((failures > 0))
