# bash completion for kvomsg: subcommands, their options, files, and the
# field names of --md, --dlh, --rfh, --tih, --hih, --wih and --trigger.
# Installed as share/bash-completion/completions/kvomsg, where bash-completion
# loads it the first time kvomsg is completed.

# The field names that "kvomsg build --help" lists for an option (--md,
# --dlh, ...), one per line.
_kvomsg_fields() {
    local section= first second
    "$1" build --help 2>/dev/null | while read -r first second; do
        case $first in
        --*) section=$first ;;
        *) [[ $section == "$2" && -n $second ]] && printf '%s\n' "$first" ;;
        esac
    done
}

_kvomsg() {
    local line=${COMP_LINE:0:COMP_POINT}
    local -a words
    read -ra words <<<"$line"
    # The word being completed; empty after a blank.
    local cur=
    if [[ $line != *[[:space:]] && ${#words[@]} -gt 0 ]]; then
        cur=${words[-1]}
        unset 'words[-1]'
    fi
    local prev=${words[-1]}

    local commands="build show wrap unwrap check put get demo version help"
    local command= word
    for word in "${words[@]:1}"; do
        if [[ $word != -* ]]; then
            command=$word
            break
        fi
    done

    local options=
    case $command in
    "") options="-h --help -V --version" ;;
    build) options="-o --output --text --bytes --trigger --empty --md --dlh --rfh --tih --hih --wih -h --help" ;;
    show) options="--json -h --help" ;;
    wrap) options="-o --output --md --dlh --rfh --tih --hih --wih -h --help" ;;
    unwrap) options="-o --output --all --json -h --help" ;;
    check) options="--json -h --help" ;;
    put) options="--queue --connection --user --password-file -h --help" ;;
    get) options="--queue --connection --user --password-file -o --output --count --wait --browse -h --help" ;;
    demo) options="-o --output -h --help" ;;
    version) options="-h --help" ;;
    help) options="-h --help" ;;
    *) return ;;
    esac

    local -a replies=()
    if [[ $cur == -* ]]; then
        mapfile -t replies < <(compgen -W "$options" -- "$cur")
    elif [[ -z $command || ($command == help && $prev == help) ]]; then
        mapfile -t replies < <(compgen -W "$commands" -- "$cur")
    else
        case $prev in
        --text | --queue | --connection | --user | --count | --wait) return ;;
        --md | --dlh | --rfh | --tih | --hih | --wih | --trigger)
            # SETTINGS: the field names, after any complete settings.
            local settled= field=$cur
            if [[ $cur == *,* ]]; then
                settled=${cur%,*},
                field=${cur##*,}
            fi
            [[ $field == *=* ]] && return
            mapfile -t replies < <(compgen -P "$settled" -S "=" \
                -W "$(_kvomsg_fields "${words[0]}" "$prev")" -- "$field")
            compopt -o nospace 2>/dev/null
            ;;
        *)
            mapfile -t replies < <(compgen -f -- "$cur")
            compopt -o filenames 2>/dev/null
            ;;
        esac
    fi
    # Bash replaces only the part of the word after its last word break ("="
    # and ":" among them): the replies are trimmed to that part.
    local broken= mark after
    for mark in = :; do
        [[ $COMP_WORDBREAKS == *"$mark"* && $cur == *"$mark"* ]] || continue
        after=${cur##*"$mark"}
        if ((${#cur} - ${#after} > ${#broken})); then
            broken=${cur%"$after"}
        fi
    done
    [[ -n $broken ]] && replies=("${replies[@]#"$broken"}")
    COMPREPLY=("${replies[@]}")
}

complete -F _kvomsg kvomsg
