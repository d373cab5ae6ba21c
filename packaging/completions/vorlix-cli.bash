# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for vorlix-cli: its commands, the options each command
# takes, the values of --format, and paths (folders for --output-folder,
# operation files for run). Needs nothing but bash.

_vorlix_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local command="" i options
    # The command is the first word that is no option; after "--" every
    # word is a path.
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        --)
            COMPREPLY=($(compgen -f -- "$cur"))
            compopt -o filenames 2>/dev/null
            return
            ;;
        -*) ;;
        *) [[ -z $command ]] && command=${COMP_WORDS[i]} ;;
        esac
    done
    # A value after "=" is completed like a value of its own.
    if [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
    fi

    case $prev in
    --format)
        COMPREPLY=($(compgen -W "text csv" -- "$cur"))
        return
        ;;
    --output-folder)
        COMPREPLY=($(compgen -d -- "$cur"))
        compopt -o filenames 2>/dev/null
        return
        ;;
    --keyfile)
        COMPREPLY=($(compgen -f -- "$cur") $(compgen -W "-" -- "$cur"))
        compopt -o filenames 2>/dev/null
        return
        ;;
    --files | --output-files)
        return # a file specification such as *.txt: nothing to offer
        ;;
    esac

    local global="-q --quiet -V --version -h --help"
    case $command in
    "")
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$global" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "encrypt decrypt check run randomness" -- "$cur"))
        fi
        return
        ;;
    encrypt)
        options="--files --output-folder --output-files --in-place --subfolders --no-clobber
                 --keyfile --key-stdin --yes --format"
        ;;
    decrypt)
        options="--files --output-folder --output-files --in-place --subfolders --no-clobber
                 --keyfile --key-stdin --yes --decrypt-anyway --format"
        ;;
    check) options="--files --subfolders --keyfile --key-stdin --yes --format" ;;
    run) options="--keyfile --key-stdin --yes --decrypt-anyway --no-clobber --format" ;;
    randomness) options="--files --subfolders --format" ;;
    *) return ;;
    esac
    if [[ $cur == -?* ]]; then
        COMPREPLY=($(compgen -W "$options $global --" -- "$cur"))
    elif [[ $command == run ]]; then
        COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.[oO][pP][nN]' -- "$cur"))
        compopt -o filenames 2>/dev/null
    else
        # Files and folders, and - for standard input.
        COMPREPLY=($(compgen -f -- "$cur") $(compgen -W "-" -- "$cur"))
        compopt -o filenames 2>/dev/null
    fi
}
complete -F _vorlix_cli vorlix-cli
