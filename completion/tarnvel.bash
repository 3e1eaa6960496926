# bash completion for tarnvel: the option names, and file names where a file goes.

_tarnvel() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options="--help -h --version -V --preview --all --palette --from --to --white --steps --wait --out"
    # The player: a script to play, the unit of its waits, how long the end stays.
    options+=" --play --wait-unit --hold --keep --palette-only"
    # A theme switch with a fade, and the colours back after a play that was killed.
    options+=" --switch --reset"
    # The scheme of a palette file that holds several: a name, not a file;
    # --schemes lists the names.
    options+=" --scheme --schemes"
    # Sharing a fade: the script, and the form of the file it becomes.
    options+=" --export --as"
    # The forms --palette FILE --out NAME writes, where the extension tells none.
    local palette_forms="pal jasc riff gimp act aco hex paint.net xresources base16 setvtrgb"
    palette_forms+=" kitty alacritty wezterm windows-terminal iterm2 ghostty foot konsole"
    palette_forms+=" xfce4-terminal gogh pywal"

    # The option a value belongs to. "--from=sun" comes as the words "--from" "=" "sun"
    # when "=" breaks words, as it does by default, and as one word otherwise.
    local option="" joined=""
    if [[ $cur == "=" ]]; then
        option=$prev cur=""
    elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == --*=* ]]; then
        option=${cur%%=*} joined="$option=" cur=${cur#*=}
    else
        option=$prev
    fi

    COMPREPLY=()
    case $option in
    --preview | --palette | --from | --to | --out | --play | --switch | --export)
        compopt -o filenames 2>/dev/null
        local name
        while IFS= read -r name; do
            COMPREPLY+=("$joined$name")
        done < <(compgen -f -- "$cur")
        # A palette may be the terminal's own colours.
        if [[ $option == --palette || $option == --from || $option == --to ]]; then
            while IFS= read -r name; do
                COMPREPLY+=("$joined$name")
            done < <(compgen -W "terminal" -- "$cur")
        fi
        return 0
        ;;
    --steps | --wait | --hold | --scheme)
        return 0
        ;;
    --wait-unit)
        local unit
        while IFS= read -r unit; do
            COMPREPLY+=("$joined$unit")
        done < <(compgen -W "ms ticks frames s" -- "$cur")
        return 0
        ;;
    --as)
        # The forms of the mode given: a palette's, or a shared fade's.
        local form forms="gif png sh" word
        for word in "${COMP_WORDS[@]}"; do
            [[ $word == --palette || $word == --palette=* ]] && forms="$palette_forms"
        done
        while IFS= read -r form; do
            COMPREPLY+=("$joined$form")
        done < <(compgen -W "$forms" -- "$cur")
        return 0
        ;;
    esac
    [[ -n $joined ]] && return 0
    if [[ -z $cur || $cur == -* ]]; then
        local word
        while IFS= read -r word; do
            COMPREPLY+=("$word")
        done < <(compgen -W "$options" -- "$cur")
    fi
    return 0
}
complete -F _tarnvel tarnvel
