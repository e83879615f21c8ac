#!/usr/bin/env bash
# Checks the manual page of numerka-calc: man renders it without a warning (in
# a UTF-8 and in an ASCII locale), whatis can read its NAME line, its sections
# are the usual ones in order, its version is the program's, and its OPTIONS
# are exactly the options that --help lists.
#   check_man_page.sh PROGRAM MAN_PAGE
set -euo pipefail
program=${1:?usage: check_man_page.sh PROGRAM MAN_PAGE}
page=${2:?usage: check_man_page.sh PROGRAM MAN_PAGE}
failed=0
fail() {
    echo "$page: $*"
    failed=1
}

for locale in C.UTF-8 C; do
    if ! warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null); then
        fail "man -l fails in $locale"
    fi
    [ -z "$warnings" ] || fail "man -l warns in $locale: $warnings"
done

name=$(lexgrog "$page") || fail "whatis cannot read the NAME section"
[[ $name == *'"numerka-calc - '* ]] || fail "NAME is not 'numerka-calc - ...': $name"

sections=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null | grep -E '^[A-Z][A-Z ]*$' | paste -sd '|')
expected='NAME|SYNOPSIS|DESCRIPTION|OPTIONS|EXIT STATUS|EXAMPLES|SEE ALSO'
[ "$sections" = "$expected" ] || fail "sections are '$sections', not '$expected'"

version=$("$program" --version)
title=$(grep -m1 '^\.TH ' "$page")
[[ $title == *"\"Numerka ${version#numerka-calc }\""* ]] || fail "title line '$title' lacks '$version'"

# --help lists each option on a line of its own, indented by two spaces.
help_options=$("$program" --help | sed -n 's/^  \(-[^ ]*\).*/\1/p' | sort)
# In OPTIONS, each option is the tag line after .TP, such as
# ".BI \-\-decimal\-mark= C": the macro dropped, its arguments joined.
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" |
    sed -n '/^\.TP/{n;p}' |
    sed -e 's/^\.[A-Z]* *//' -e 's/["[:space:]]//g' -e 's/\\-/-/g' | sort)
[ -n "$help_options" ] || fail "--help lists no option"
if [ "$help_options" != "$page_options" ]; then
    fail "OPTIONS differ from --help (< --help, > man page):"
    diff <(echo "$help_options") <(echo "$page_options") || true
fi

[ "$failed" -eq 0 ] && echo "man page: renders cleanly, sections and options agree with --help"
exit "$failed"
