#!/bin/sh
# Labels the files selected in the file manager with Huemark.
# X-Huemark-Action: written by "Huemark --install-actions"; "Huemark --remove-actions" removes it.
# The file manager runs this in the folder shown, with the selected files as
# arguments, exact bytes and all. Where the selection is not in that folder
# (search results, recent files), the arguments are URIs and the paths come
# from @PREFIX@_SCRIPT_SELECTED_FILE_PATHS, one a line.
for name in "$@"; do
	if [ ! -e "$name" ] && [ ! -L "$name" ] && [ -n "${@PREFIX@_SCRIPT_SELECTED_FILE_PATHS:-}" ]; then
		paths=${@PREFIX@_SCRIPT_SELECTED_FILE_PATHS%
}
		IFS='
'
		set -f
		# shellcheck disable=SC2086
		exec @HUEMARK@ -- $paths
	fi
done
exec @HUEMARK@ -- "$@"
