# bash completion for huelabel: commands, options, files, and label names
# read from the settings through `huelabel names`.
_huelabel_labels()
{
	huelabel names 2>/dev/null | cut -f2
}

_huelabel()
{
	local cur prev command i
	cur="${COMP_WORDS[COMP_CWORD]}"
	prev="${COMP_WORDS[COMP_CWORD-1]}"
	command=""
	local first_operand=0
	for ((i = 1; i < COMP_CWORD; i++)); do
		case "${COMP_WORDS[i]}" in
			--from0) ((i++)) ;;
			-*) ;;
			*)
				if [[ -z "$command" ]]; then
					command="${COMP_WORDS[i]}"
					first_operand=$((i + 1))
				fi
				;;
		esac
	done

	if [[ "$prev" == --from0 ]]; then
		COMPREPLY=($(compgen -f -- "$cur"))
		return
	fi
	if [[ "$cur" == -* ]]; then
		COMPREPLY=($(compgen -W "-0 --null --from0 --json -w --watch -q --quiet --trace --help --version --" -- "$cur"))
		return
	fi
	if [[ -z "$command" ]]; then
		COMPREPLY=($(compgen -W "set clear get find names" -- "$cur"))
		return
	fi
	case "$command" in
		set | find)
			if ((COMP_CWORD == first_operand)); then
				local IFS=$'\n'
				COMPREPLY=($(compgen -W "$(_huelabel_labels)" -- "$cur"))
				[[ "$command" == find ]] && COMPREPLY+=($(compgen -f -- "$cur"))
				return
			fi
			;;
		names) return ;;
	esac
	local IFS=$'\n'
	COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _huelabel huelabel
