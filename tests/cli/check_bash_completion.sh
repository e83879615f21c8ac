#!/usr/bin/env bash
# Checks the bash completion of numerka-calc: it is registered for the
# command, offers exactly the options that --help lists, completes a prefix,
# leaves no space after "--decimal-mark=", and offers nothing for
# expressions, after "--", or for the mark itself.
#   check_bash_completion.sh PROGRAM COMPLETION_FILE
set -uo pipefail
program=${1:?usage: check_bash_completion.sh PROGRAM COMPLETION_FILE}
completion=${2:?usage: check_bash_completion.sh PROGRAM COMPLETION_FILE}
# shellcheck source=/dev/null
source "$completion" || { echo "$completion: cannot be sourced"; exit 1; }
failed=0

registered=$(complete -p numerka-calc 2>&1)
[[ $registered == *"-F _numerka_calc "* ]] || { echo "not registered: $registered"; failed=1; }

# Outside a completion compopt cannot run; this stand-in records its use.
nospace=no
# shellcheck disable=SC2317
compopt() { [ "$*" = "-o nospace" ] && nospace=yes; }

# check ROW EXPECTED_REPLIES EXPECTED_NOSPACE WORD... : completes the last word.
check() {
    local row=$1 expected=$2 expected_nospace=$3
    shift 3
    COMP_WORDS=(numerka-calc "$@")
    COMP_CWORD=$#
    COMPREPLY=(unset)
    nospace=no
    _numerka_calc
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ')
    if [ "$got" != "$expected" ] || [ "$nospace" != "$expected_nospace" ]; then
        echo "$row: replies '$got' (nospace $nospace), expected '$expected' (nospace $expected_nospace)"
        failed=1
    fi
}

# Every option of --help, its argument name dropped ("--decimal-mark=C").
all=$("$program" --help | sed -n 's/^  \(-[^ =]*=\{0,1\}\).*/\1/p' | sort | paste -sd ' ')
[ -n "$all" ] || { echo "--help lists no option"; failed=1; }
check every_option_for_an_empty_word "$all" no ''
check every_option_for_a_dash "$all" no -
check prefix_of_normalized --normalized no --n
check mark_option_without_space --decimal-mark= yes --dec
check option_after_an_expression --version no '2+3' --v
check nothing_after_double_dash '' no -- --v
check nothing_for_an_expression '' no '2(3'
check nothing_for_a_negative_number '' no -2
check nothing_for_the_mark_at_equals '' no --decimal-mark =
check nothing_for_the_mark_after_equals '' no --decimal-mark = ''
check nothing_for_a_typed_mark '' no --decimal-mark = ','

[ "$failed" -eq 0 ] && echo "bash completion: options as --help lists them"
exit "$failed"
