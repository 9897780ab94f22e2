# bash completion for tessary-convert                              -*- shell-script -*-

# What the converter's JSON listing of the renders already named on the line gives under KEY
# ("cryptomattes", "views"), one a line.
_tessary_convert_listed()
{
    local key=$1 command=$2 word line list name
    local -a files=()
    for word in "${words[@]:1}"; do
        [[ ${word,,} == *.@(exr|rla|rpf) && -f $word ]] && files+=("$word")
    done
    ((${#files[@]})) || return
    # A JSON string: anything but a quote or backslash, or a backslash and what it escapes.
    local string='"(([^"\\]|\\.)*)"'
    local field='"'$key'"[[:space:]]*:[[:space:]]*\[(([^]"]|'$string')*)\]'
    local item='^[[:space:],]*'$string'(.*)$'
    while IFS= read -r line; do
        [[ $line =~ $field ]] || continue
        list=${BASH_REMATCH[1]}
        while [[ $list =~ $item ]]; do
            name=${BASH_REMATCH[1]}
            list=${BASH_REMATCH[3]}
            name=${name//\\\"/\"}
            printf '%s\n' "${name//\\\\/\\}"
        done
    done < <(timeout 2 "$command" --list --format=json -- "${files[@]}" 2>/dev/null)
}

_tessary_convert()
{
    local cur prev words cword split
    _init_completion -s -n : || return

    case $prev in
        -o | --output)
            _filedir psd
            return
            ;;
        -d | --output-dir)
            _filedir -d
            return
            ;;
        -j | --jobs)
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W 'text json tsv' -- "$cur"))
            return
            ;;
        --id-channel)
            COMPREPLY=($(compgen -W 'object node material aux:' -- "$cur"))
            [[ ${COMPREPLY-} == *: ]] && compopt -o nospace
            __ltrim_colon_completions "$cur"
            return
            ;;
        --depth)
            COMPREPLY=($(compgen -W '8 16' -- "$cur"))
            return
            ;;
        --edges)
            COMPREPLY=($(compgen -W 'split whole' -- "$cur"))
            return
            ;;
        --group)
            COMPREPLY=($(compgen -W 'none material' -- "$cur"))
            return
            ;;
        --cryptomatte | --view)
            local name
            while IFS= read -r name; do
                [[ $name == "$cur"* ]] && COMPREPLY+=("$name")
            done < <(_tessary_convert_listed "${prev#--}s" "$1")
            return
            ;;
        --beauty)
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1")' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir '@(rla|rpf|exr)'
} &&
    complete -F _tessary_convert tessary-convert

# ex: filetype=sh
