#!/bin/bash
# huelabel's cost per file against the shell tools, side by side on the
# file system of /tmp, whole processes: `huelabel set` (the full engine:
# label, icon backups, tinted icons, modification time), `huelabel set` with
# tinting and "Set Modified" off (the label alone, as setfattr writes it),
# `huelabel clear`, `huelabel get`, and setfattr (plus touch, for the
# modification time; setfattr -x for removing) through xargs. Each run gets its own HOME, so the
# user's settings and indexes are untouched.
# Usage: run_huelabel_bench.sh BUILD_DIR [FILES]
set -euo pipefail
build=${1:?usage: run_huelabel_bench.sh BUILD_DIR [FILES]}
files=${2:-5000}
huelabel="$build/huelabel/huelabel"

work=$(mktemp -d /tmp/huemark-huelabelbench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"

fresh() {
	rm -rf "$work/files"
	mkdir "$work/files"
	(cd "$work/files" && seq -f 'f%06g' 1 "$files" | xargs touch)
}

# time_per_file NAME COMMAND...: runs COMMAND in the files' folder.
time_per_file() {
	local name="$1"
	shift
	local start end
	start=$(date +%s%N)
	(cd "$work/files" && "$@")
	end=$(date +%s%N)
	awk -v ns=$((end - start)) -v n="$files" -v name="$name" \
		'BEGIN { printf "%-44s %8.1f us/file\n", name, ns / 1000 / n }'
}

list0() { find . -type f -print0; }

echo "$files files on $(df --output=fstype /tmp | tail -1)"
fresh
time_per_file "setfattr (xargs)" sh -c 'ls | xargs setfattr -n user.META:label -v Hot'
fresh
time_per_file "setfattr + touch (xargs)" sh -c 'ls | xargs setfattr -n user.META:label -v Hot && ls | xargs touch'
fresh
time_per_file "huelabel set (tint + modified)" sh -c "find . -type f -print0 | '$huelabel' set Hot --from0 -"
time_per_file "huelabel get" sh -c "find . -type f -print0 | '$huelabel' -0 get --from0 - >/dev/null"
time_per_file "huelabel clear" sh -c "find . -type f -print0 | '$huelabel' clear --from0 -"
# Removing the same three attributes with setfattr: on ext4 freeing an
# attribute block waits for the journal, for any program.
"$huelabel" set Hot --from0 - < <(cd "$work/files" && list0 | sed -z 's|^|'"$work/files"'/|')
time_per_file "setfattr -x of label + both icons (xargs)" sh -c 'for a in BEOS:L:STD_ICON BEOS:M:STD_ICON META:label; do ls | xargs setfattr -x user.$a; done'

