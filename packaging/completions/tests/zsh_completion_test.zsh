# SPDX-License-Identifier: GPL-3.0-or-later
# The zsh completions: found by compinit through their #compdef lines, and
# asked in an interactive zsh on a pseudo-terminal what they list for a
# line typed up to a Tab.
#   zsh -f zsh_completion_test.zsh COMPLETIONS_FOLDER
folder=${1:A}
integer failures=0
fail() { print -r -- "FAIL: $*"; failures+=1 }

fpath=($folder $fpath)
autoload -Uz compinit && compinit -u -D
[[ ${_comps[vorlix-cli]} == _vorlix-cli ]] || fail "compinit did not take _vorlix-cli"
[[ ${_comps[vorlix]} == _vorlix ]] || fail "compinit did not take _vorlix"

work=$(mktemp -d)
trap 'rm -rf $work' EXIT
mkdir $work/backup && touch $work/a.txt $work/b.opn

zmodload zsh/zpty
# What list-choices shows for the line: everything up to a mark that the
# Tab's own widget prints once the list is out (nothing else is typed
# meanwhile, so the list is never held back for typeahead).
listed() {
  local all="" chunk
  zpty z zsh -f -i
  zpty -w z "PS1='> '; fpath=($folder \$fpath); autoload -Uz compinit; compinit -u -D"
  zpty -w z "list-then-mark() { zle list-choices; zle -R; print -rn -- END''OF''LIST }"
  zpty -w z "zle -N list-then-mark; bindkey '^I' list-then-mark; setopt nobeep; cd $work"
  zpty -w -n z "$1"$'\t'
  integer i
  for (( i = 0; i < 600; i++ )); do
    if zpty -r -t z chunk; then
      all+=$chunk
      [[ $all == *ENDOFLIST* ]] && break
    else
      sleep 0.05
    fi
  done
  zpty -d z
  [[ $all == *ENDOFLIST* ]] || fail "'$1': no list within 30 seconds"
  print -r -- ${all%%ENDOFLIST*}
}
# expect LINE WANTED UNWANTED
expect() {
  local got=$(listed $1) w
  for w in ${=2}; do
    [[ $got == *$w* ]] || fail "'$1': $w not listed"
  done
  for w in ${=3}; do
    [[ $got == *$w* ]] && fail "'$1': $w listed"
  done
}

expect 'vorlix-cli ' 'encrypt decrypt check run randomness' ''
expect 'vorlix-cli encrypt --out' '--output-folder --output-files' '--decrypt-anyway'
expect 'vorlix-cli randomness --' '--format --subfolders' '--keyfile --in-place'
expect 'vorlix-cli check --format ' 'text csv' ''
expect 'vorlix-cli run ' 'b.opn' 'a.txt'
expect 'vorlix --' '--encrypt --decrypt --version' ''

(( failures == 0 )) && print "zsh completions: passed"
exit $(( failures > 0 ))
