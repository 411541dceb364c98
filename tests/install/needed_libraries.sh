#!/usr/bin/env bash
# The libraries loaded on first use stay out of the programs' ELF NEEDED
# lists: GIO with GLib and GObject (the emblems), libpng (the emblem icons),
# libxml2 (Thunar's action file), libdecor (client-side decorations) and
# SQLite (the label indexes, at the first database opened) and libXrandr
# (the X11 backend's monitors, as its event thread starts) are
# opened with dlopen where they are needed, so a start of a program that
# never needs them does not load them. A link line that brings one back
# (a target linking it PUBLIC, a new direct call) fails here.
# Usage: needed_libraries.sh BUILD_DIR
set -uo pipefail
build="${1:?usage: needed_libraries.sh BUILD_DIR}"
fail=0
problem() { echo "needed_libraries: $*" >&2; fail=1; }

lazy='^(libgio-2\.0|libglib-2\.0|libgobject-2\.0|libgmodule-2\.0|libpng16|libxml2|libdecor-0|libsqlite3|libXrandr)\.so'
for program in huemark/Huemark indexer/HuemarkIndexer huelabel/huelabel files/HuemarkFiles; do
	elf="$build/$program"
	[[ -x "$elf" ]] || { problem "$elf not built"; continue; }
	needed="$(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
	# An empty list would mean readelf read nothing, not a clean program.
	grep -qx 'libc\.so\.6' <<<"$needed" || { problem "$program: no NEEDED list read: $needed"; continue; }
	found="$(grep -E "$lazy" <<<"$needed")"
	[[ -z "$found" ]] || problem "$program needs what it loads on first use: $(tr '\n' ' ' <<<"$found")"
done
exit $fail
