# Drives the bash completion of kvomsg as bash does when Tab is pressed: the
# line up to the cursor in COMP_LINE and COMP_POINT, then the completion
# function; prints the replies of each line given, then checks that the
# completion knows every subcommand and option that the tool's help lists.
#   bash completion.bash COMPLETION_SCRIPT KVOMSG LINE...
set -u
script=$1 tool=$2
shift 2
if [[ -r /usr/share/bash-completion/bash_completion ]]; then
    # shellcheck source=/dev/null
    source /usr/share/bash-completion/bash_completion
fi
# shellcheck source=/dev/null
source "$script"
complete -p kvomsg >/dev/null || { echo "no completion registered for kvomsg"; exit 1; }
PATH=$(dirname "$tool"):$PATH

complete_line() {
    COMP_LINE=$1 COMP_POINT=${#1} COMP_WORDS=() COMP_CWORD=0 COMPREPLY=()
    _kvomsg
}

for line in "$@"; do
    complete_line "$line"
    printf '%s<TAB>\n' "$line"
    if ((${#COMPREPLY[@]} == 0)); then
        echo "  (nothing)"
    else
        printf '  %s\n' "${COMPREPLY[@]}"
    fi
done

# What --help lists is what completes: subcommands, then each one's options.
status=0
complete_line "kvomsg "
commands=" ${COMPREPLY[*]} "
listed=$("$tool" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z]*\) .*/\1/p')
for command in $listed; do
    [[ $commands == *" $command "* ]] || { echo "subcommand $command does not complete"; status=1; }
done
for command in "" $listed; do
    complete_line "kvomsg $command${command:+ }-"
    options=" ${COMPREPLY[*]} "
    for option in $("$tool" $command --help | grep -o -- '^ *-[-a-zA-Z,]*' | tr ',' ' '); do
        [[ $options == *" $option "* ]] || { echo "kvomsg $command $option does not complete"; status=1; }
    done
done
exit $status
