#!/usr/bin/env bash
# Checks the include graph against the layers: a kit includes only its own
# headers and those of the kits below it, the shared libraries above the
# platform (the labelling engine) use no window and no program, the
# platform never includes a program's header, and no program includes the
# testing library or another program's header.
# Usage: check_layers.sh SOURCE_ROOT. Prints each violation; exit 1 if any.
set -uo pipefail
root="${1:?usage: check_layers.sh SOURCE_ROOT}"
cd "$root" || exit 2

# Each kit and the kits it may include from (its own folder is always allowed).
declare -A allowed=(
	[support]=""
	[graphics]="support"
	[app]="graphics support"
	[storage]="app graphics support"
	[interface]="storage app graphics support"
	[display/x11]="interface storage app graphics support"
	[display/wayland]="interface storage app graphics support"
	[testing]="interface storage app graphics support"
	# The font module: the interface kit's FontShaper.h and Font.h, the support kit.
	[fonts]="interface support"
)
# Libraries above the platform that programs share, and what they may use.
declare -A libraries=(
	[labeling]="storage app graphics support"
)
programs_may="labeling interface storage app graphics support"
# Third-party headers a kit links privately: its .cpp files may include them,
# no header of the kit may (so nothing that includes the kit sees them).
declare -A private_headers=(
	[storage]="sqlite3.h"
)
# A backend whose code is a module the programs load, but for the files
# listed here, which the programs link (its registrar): those include no
# other header of the backend and no header of the libraries only the
# module links (a pattern on the include's name).
declare -A linked_part=(
	[display/wayland]="WaylandModule.cpp WaylandModule.h"
)
declare -A module_headers=(
	[display/wayland]="wayland-.*|.*-client-protocol\.h|xkbcommon/.*|libdecor.*"
)
# Programs that must run without any display: no window kit for them.
declare -A program_may_override=(
	[huelabel]="labeling storage app graphics support"
)

# Which kit (or program folder) owns each header name.
declare -A owner=()
status=0
for kit in "${!allowed[@]}"; do
	[[ -d "platform/$kit" ]] || continue
	for header in "platform/$kit"/*.h; do
		[[ -e "$header" ]] || continue
		name="$(basename "$header")"
		if [[ -n "${owner[$name]:-}" ]]; then
			echo "layers: $name is defined by both ${owner[$name]} and $kit"
			status=1
		fi
		owner[$name]="$kit"
	done
done
for lib in "${!libraries[@]}"; do
	for header in "$lib"/*.h; do
		[[ -e "$header" ]] || continue
		owner[$(basename "$header")]="$lib"
	done
done
programs=()
for dir in */; do
	dir="${dir%/}"
	[[ "$dir" == platform || "$dir" == tests || "$dir" == bench || "$dir" == fuzz ]] && continue
	[[ -n "${libraries[$dir]+set}" ]] && continue
	compgen -G "$dir/*.cpp" >/dev/null || continue
	programs+=("$dir")
	for header in "$dir"/*.h; do
		[[ -e "$header" ]] || continue
		name="$(basename "$header")"
		[[ -z "${owner[$name]:-}" ]] && owner[$name]="program:$dir"
	done
done

# check FILE WHO MAY: every include of FILE that names a known header must be
# owned by WHO itself or by one of MAY.
check() {
	local file="$1" who="$2" may="$3" line name target
	while IFS= read -r line; do
		name="${line#*[<\"]}"
		name="${name%%[>\"]*}"
		name="$(basename "$name")"
		target="${owner[$name]:-}"
		[[ -z "$target" || "$target" == "$who" ]] && continue
		if [[ " $may " != *" $target "* ]]; then
			echo "layers: $file includes $name from ${target}, above or beside $who"
			status=1
		fi
	done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file")
}

for kit in "${!allowed[@]}"; do
	[[ -d "platform/$kit" ]] || continue
	for file in "platform/$kit"/*.h "platform/$kit"/*.cpp; do
		[[ -e "$file" ]] && check "$file" "$kit" "${allowed[$kit]}"
	done
done
for kit in "${!private_headers[@]}"; do
	for file in "platform/$kit"/*.h; do
		[[ -e "$file" ]] || continue
		for name in ${private_headers[$kit]}; do
			if grep -qE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]$name[>\"]" "$file"; then
				echo "layers: $file includes $name, which $kit links privately"
				status=1
			fi
		done
	done
done
for kit in "${!linked_part[@]}"; do
	for leaf in ${linked_part[$kit]}; do
		file="platform/$kit/$leaf"
		[[ -e "$file" ]] || continue
		while IFS= read -r line; do
			name="${line#*[<\"]}"
			name="${name%%[>\"]*}"
			base="$(basename "$name")"
			if [[ "${owner[$base]:-}" == "$kit" && " ${linked_part[$kit]} " != *" $base "* ]]; then
				echo "layers: $file includes $base, which is the $kit module's, not the programs'"
				status=1
			elif [[ "$name" =~ ^(${module_headers[$kit]})$ ]]; then
				echo "layers: $file includes $name, of a library only the $kit module links"
				status=1
			fi
		done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file")
	done
done
for lib in "${!libraries[@]}"; do
	for file in "$lib"/*.h "$lib"/*.cpp; do
		[[ -e "$file" ]] && check "$file" "$lib" "${libraries[$lib]}"
	done
done
for dir in "${programs[@]}"; do
	for file in "$dir"/*.h "$dir"/*.cpp; do
		[[ -e "$file" ]] && check "$file" "program:$dir" "${program_may_override[$dir]:-$programs_may}"
	done
done
exit $status
