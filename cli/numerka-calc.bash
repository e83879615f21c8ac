# bash completion for numerka-calc: its options, up to a "--" that ends them.
# Every other word is an expression, which has nothing to complete.
_numerka_calc() {
    local cur=${COMP_WORDS[COMP_CWORD]} i
    COMPREPLY=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && return 0
    done
    # Where "=" breaks words, --decimal-mark=, is three words; the mark is typed.
    [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]] && return 0
    mapfile -t COMPREPLY < <(compgen -W '--decimal-mark= --normalized --help --version --' -- "$cur")
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace
    return 0
}
complete -F _numerka_calc numerka-calc
