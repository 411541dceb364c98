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
	# The Wayland libraries are the Wayland backend module's alone.
	found="$(grep -E '^(libwayland-client|libwayland-cursor|libxkbcommon)\.so' <<<"$needed")"
	[[ -z "$found" ]] || problem "$program needs what only the Wayland module may link: $(tr '\n' ' ' <<<"$found")"
done

# The Wayland backend's module (libwayland-client, libwayland-cursor and
# xkbcommon, loaded only in a Wayland session) takes the platform's stateful
# code from the program that loads it: each program that opens a display
# must export all the module needs beyond its own libraries
# (platform/display/wayland/exports.list), or the module would not load.
# Dynamic symbols by name, without their versions.
symbols() { nm -D "$@" | awk '{print $NF}' | sed 's/@.*//' | sort -u; }
module="$build/modules/huemark-wayland.so"
if [[ ! -f "$module" ]]; then
	problem "$module not built"
else
	wanted="$(symbols --undefined-only "$module")"
	# ldd's lines: "name => /path (address)", and the loader's "/path (address)".
	provided="$(ldd "$module" | awk '$2 == "=>" && $3 ~ /^\// {print $3} $1 ~ /^\// {print $1}' | while read -r library; do
		symbols --defined-only "$library"; done | sort -u)"
	from_program="$(LC_ALL=C comm -23 <(LC_ALL=C sort <<<"$wanted") <(LC_ALL=C sort <<<"$provided"))"
	# Weak references (the loader's own hooks) need no definition.
	weak="$(nm -D --undefined-only "$module" | awk '$1 == "w" {print $NF}' | sed 's/@.*//' | LC_ALL=C sort -u)"
	from_program="$(LC_ALL=C comm -23 <(echo "$from_program") <(echo "$weak"))"
	grep -q '^_ZN8platform7Display' <<<"$from_program" \
		|| problem "the Wayland module takes no Display code from the program? $from_program"
	for program in huemark/Huemark indexer/HuemarkIndexer files/HuemarkFiles; do
		elf="$build/$program"
		[[ -x "$elf" ]] || continue
		exported="$(symbols --defined-only "$elf" | LC_ALL=C sort)"
		missing="$(LC_ALL=C comm -23 <(echo "$from_program") <(echo "$exported"))"
		[[ -z "$missing" ]] || problem "$program does not export what the Wayland module takes from it: $(c++filt <<<"$missing" | tr '\n' ';')"
	done
fi
exit $fail
