#!/usr/bin/env bash
# The Debian package, end to end: cpack builds it once from this build, dpkg
# installs it into this machine, the installed Huemark answers --version,
# the installed desktop entries validate, lintian finds no error or warning,
# and dpkg -r leaves the folders it touched as they were before.
# Needs root (CI runs as root); exits 77 (skipped) otherwise.
# Usage: deb_package.sh BUILD_DIR
set -uo pipefail
build="${1:?usage: deb_package.sh BUILD_DIR}"
if [[ $(id -u) -ne 0 ]]; then
	echo "deb_package: skipped: installing a package needs root" >&2
	exit 77
fi
# Two runs of this test on one machine (two build trees) would install and
# remove the same package under each other's file lists: they take turns.
exec 9>/run/lock/huemark-deb-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' huemark 2>/dev/null | grep -q "ok installed"; then
	echo "deb_package: skipped: a huemark package is installed on this machine; not touching it" >&2
	exit 77
fi
out="$(mktemp -d)"
installed=0
cleanup() {
	((installed)) && dpkg -r huemark >/dev/null 2>&1
	rm -rf "$out"
}
trap cleanup EXIT
fail=0
problem() { echo "deb_package: $*" >&2; fail=1; }

# dpkg does not wait for its lock; apt-get run by someone else may hold it.
with_dpkg_lock() {
	local tries=0 log="$out/dpkg.log"
	until "$@" >"$log" 2>&1; do
		if ! grep -q "lock" "$log" || ((++tries > 300)); then
			cat "$log" >&2
			return 1
		fi
		sleep 1
	done
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
	cat "$out/cpack.log" >&2
	exit 1
fi
deb="$(ls "$out"/huemark_*.deb)"
[[ -f "$deb" ]] || { echo "deb_package: cpack wrote no package" >&2; exit 1; }
echo "deb_package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
# Linked libraries (found by dpkg-shlibdeps, the modules' among them: the
# Wayland ones are only the Wayland module's) and the ones loaded on first
# use (GIO with GLib, libpng, libxml2, libdecor), which only the explicit
# list names.
for library in libsqlite3-0 libglib2.0-0 libpng16-16 libxml2 libdecor-0-0 libwayland-client0 \
	libwayland-cursor0 libxkbcommon0 libx11-6; do
	dpkg-deb -f "$deb" Depends | grep -q "$library" || problem "Depends lacks $library: $(dpkg-deb -f "$deb" Depends)"
done

# The folders the package puts files in, listed before and after.
folders=()
while read -r dir; do
	[[ -d "$dir" ]] && folders+=("$dir")
done < <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\.||' | grep -v '/$' | xargs -n1 dirname | sort -u \
	| awk -F/ '{print "/"$2"/"$3"/"$4}' | sort -u)
for dir in /usr/bin /usr/share/applications /usr/share/icons/hicolor /usr/share/man/man1 /usr/share/doc; do
	folders+=("$dir")
done
snapshot() { find "${folders[@]}" /usr/share -maxdepth 1 2>/dev/null | sort -u; find "${folders[@]}" 2>/dev/null | sort -u; }
before="$(snapshot)"

with_dpkg_lock dpkg -i "$deb" || { echo "deb_package: dpkg -i failed" >&2; exit 1; }
installed=1
version="$(DISPLAY= /usr/bin/Huemark --version)" || problem "/usr/bin/Huemark --version failed"
[[ "$version" == "Huemark "[0-9]* ]] || problem "/usr/bin/Huemark --version printed: $version"
DISPLAY= /usr/bin/HuemarkIndexer --version >/dev/null || problem "/usr/bin/HuemarkIndexer --version failed"
# The modules (the font module, the Wayland backend): the folder where the
# installed programs look for them (relative to their own folder) holds
# them, every library they need is there, and each has its entry point.
modules_from_bin="$(strings /usr/bin/Huemark | grep -m1 -x '\.\./.*/huemark/modules/')"
for module_entry in huemark-fonts.so:huemark_create_font_shaper huemark-wayland.so:huemark_wayland_open; do
	module="$(realpath -m "/usr/bin/$modules_from_bin/${module_entry%%:*}")"
	if [[ -z "$modules_from_bin" || ! -f "$module" ]]; then
		problem "${module_entry%%:*} is not where the programs look for it (/usr/bin/$modules_from_bin)"
	elif ldd "$module" | grep -q "not found"; then
		problem "the module $module lacks libraries: $(ldd "$module" | grep "not found")"
	elif ! nm -D --defined-only "$module" | grep -q " T ${module_entry#*:}$"; then
		problem "the module $module has no entry point ${module_entry#*:}"
	fi
done
for entry in /usr/share/applications/huemark.desktop /usr/share/applications/huemark-indexer.desktop; do
	[[ -f "$entry" ]] || { problem "$entry not installed"; continue; }
	result="$(desktop-file-validate "$entry" 2>&1)" || problem "$entry: $result"
	[[ -z "$result" ]] || problem "$entry: $result"
done
for size in 16 32 48; do
	[[ -f /usr/share/icons/hicolor/${size}x${size}/apps/huemark.png ]] || problem "no ${size}px icon"
done
listed="$(dpkg -L huemark)"

if command -v lintian >/dev/null; then
	report="$(lintian --fail-on error,warning "$deb" 2>&1)"
	lintian_status=$?
	report="$(grep -v "running with root privileges" <<<"$report")"
	((lintian_status == 0)) || problem "lintian: $report"
	[[ -z "$report" ]] || echo "deb_package: lintian: $report"
else
	echo "deb_package: lintian is not installed; not run"
fi

with_dpkg_lock dpkg -r huemark || problem "dpkg -r failed"
installed=0
if dpkg-query -W -f='${Status}' huemark 2>/dev/null | grep -q "installed"; then
	problem "still known to dpkg: $(dpkg-query -W -f='${Status}' huemark)"
fi
while read -r path; do
	[[ -f "$path" || -L "$path" ]] && problem "left behind: $path"
done <<<"$listed"
after="$(snapshot)"
changes="$(diff <(echo "$before") <(echo "$after"))"
[[ -z "$changes" ]] || problem "the file list changed: $changes"
exit $fail
