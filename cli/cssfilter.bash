# bash completion for cssfilter
_cssfilter() {
  local cur prev words cword
  _init_completion || return
  local commands="import export dump roundtrip report info"
  local command="" w
  for w in "${words[@]:1:cword-1}"; do
    case $w in import | export | dump | roundtrip | report | info) command=$w; break ;; esac
  done
  if [ -z "$command" ]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi
  case $prev in
    --format) COMPREPLY=($(compgen -W "table json" -- "$cur")); return ;;
    --input-encoding) COMPREPLY=($(compgen -W "auto utf-8 cp1252" -- "$cur")); return ;;
    --output-encoding) COMPREPLY=($(compgen -W "utf-8 cp1252" -- "$cur")); return ;;
    --newline) COMPREPLY=($(compgen -W "keep lf" -- "$cur")); return ;;
    --only) COMPREPLY=($(compgen -W "dropped" -- "$cur")); return ;;
    -d | --directory) _filedir -d; return ;;
    -j | --jobs | --dpi | --max-input) return ;;
    -o | --output | --block | --save-block) _filedir; return ;;
  esac
  local options="-h --help -o --output"
  case $command in
    import) options+=" -d --directory -j --jobs --max-input --block --format --input-encoding --summary" ;;
    export) options+=" -d --directory -j --jobs --max-input --block --dpi --strict --output-encoding --newline" ;;
    dump) options+=" -d --directory -j --jobs --max-input --format" ;;
    roundtrip) options+=" -d --directory -j --jobs --max-input --dpi --strict --output-encoding --newline --input-encoding --raw-records --summary" ;;
    report) options+=" -d --directory -j --jobs --max-input --format --only --input-encoding" ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  case $command in
    import | roundtrip | report) _filedir css ;;
    export) _filedir '@(json|bin)' ;;
    dump) _filedir bin ;;
  esac
}
complete -F _cssfilter cssfilter
