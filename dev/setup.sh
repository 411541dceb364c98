#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds.
# Usage: dev/setup.sh [--tests] [build-dir] [extra cmake arguments...]
# Without --tests: the packages of dev/packages.txt and the programs only.
# With --tests: also dev/packages-test.txt, and the tests and benchmarks.
# A second run installs nothing and rebuilds only what changed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
lists=("$root/dev/packages.txt")
options=(-DHUEMARK_TESTS=OFF -DHUEMARK_BENCH=OFF)
if [[ "${1:-}" == --tests ]]; then
	lists+=("$root/dev/packages-test.txt")
	options=(-DHUEMARK_TESTS=ON -DHUEMARK_BENCH=ON)
	shift
fi
build="${1:-$root/build}"
shift || true

missing=()
while read -r pkg; do
	[[ -z "$pkg" || "$pkg" == \#* ]] && continue
	if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
		missing+=("$pkg")
	fi
done < <(cat "${lists[@]}")

if ((${#missing[@]})); then
	# Another apt run (an unattended upgrade, a second checkout's set-up) may
	# hold dpkg's lock for a while: wait for it rather than fail.
	apt=(apt-get -o DPkg::Lock::Timeout=600)
	line="${apt[*]} install -y --no-install-recommends ${missing[*]}"
	echo "setup: installing ${missing[*]}"
	if [[ $(id -u) -eq 0 ]]; then
		export DEBIAN_FRONTEND=noninteractive
		"${apt[@]}" update -qq || true
		$line
	elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
		sudo DEBIAN_FRONTEND=noninteractive "${apt[@]}" update -qq || true
		sudo DEBIAN_FRONTEND=noninteractive $line
	else
		echo "setup: these Debian packages are missing and I cannot install them without root." >&2
		echo "setup: run this as root, then run me again:" >&2
		echo "    $line" >&2
		exit 1
	fi
fi

jobs="$(nproc 2>/dev/null || echo 2)"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
	cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" "$@" >/dev/null
else
	cmake "$build" "${options[@]}" "$@" >/dev/null
fi
cmake --build "$build" -j "$jobs"
