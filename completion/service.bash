# bash completion for service(1): the commands, the names the running
# service manager lists, the call items and the intent keys.

# The names of "service list", whose lines after the header are
# "N<TAB>NAME: [DESCRIPTOR]". A name ends at its first ": [".
_tarsel_service_names() {
    local line rest
    while IFS= read -r line; do
        [[ $line =~ ^[0-9]+$'\t'(.*)$ ]] || continue
        rest=${BASH_REMATCH[1]}
        [[ $rest == *': ['*']' ]] && printf '%s\n' "${rest%%: \[*}"
    done < <(command service list 2>/dev/null)
}

# Adds each candidate that begins with the word being completed. A loop
# rather than compgen -W, so that names are never expanded as globs.
_tarsel_service_offer() {
    local cur=$1 word
    shift
    for word in "$@"; do
        [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
    done
}

_tarsel_service() {
    COMPREPLY=()
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}

    # Options come only before the command word.
    local command_at=1
    while ((command_at < COMP_CWORD)) && [[ ${COMP_WORDS[command_at]} == -* ]]; do
        ((command_at++))
    done
    if ((COMP_CWORD == command_at)); then
        if [[ $cur == -* ]]; then
            _tarsel_service_offer "$cur" -h
        else
            _tarsel_service_offer "$cur" check list call
        fi
        return
    fi

    local command=${COMP_WORDS[command_at]}
    local at=$((COMP_CWORD - command_at))
    case $command in
    check)
        if ((at == 1)); then
            local names
            mapfile -t names < <(_tarsel_service_names)
            _tarsel_service_offer "$cur" "${names[@]}"
        fi
        ;;
    call)
        if ((at == 1)); then
            local names
            mapfile -t names < <(_tarsel_service_names)
            _tarsel_service_offer "$cur" "${names[@]}"
            return
        fi
        # The items after the code: i32 and s16 take one argument, and an
        # intent takes every argument after it as KEY=VALUE.
        local i word=item
        for ((i = command_at + 3; i < COMP_CWORD; i++)); do
            case $word:${COMP_WORDS[i]} in
            item:i32 | item:s16) word=argument ;;
            item:intent) word=intent ;;
            argument:*) word=item ;;
            esac
        done
        if ((at >= 3)) && [[ $word == item ]]; then
            _tarsel_service_offer "$cur" i32 s16 null intent
        elif [[ $word == intent && $cur != *=* && $prev != = ]]; then
            # A value is free text; bash splits "key=value" at "=".
            _tarsel_service_offer "$cur" action= data= type= launchFlags= component= categories=
            ((${#COMPREPLY[@]} > 0)) && compopt -o nospace 2>/dev/null
        fi
        ;;
    esac
    return 0
}

complete -F _tarsel_service service
