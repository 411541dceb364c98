#!/usr/bin/env bash
# `cmake --install` with a prefix and DESTDIR: every file lands under
# DESTDIR/PREFIX where the desktop looks for it (GNUInstallDirs, the hicolor
# icon theme, man1, the file managers' action folders), the desktop entries
# pass desktop-file-validate, the icons are PNGs of their folder's size, and
# the installed program answers --version.
# Usage: install_layout.sh BUILD_DIR
set -uo pipefail
build="${1:?usage: install_layout.sh BUILD_DIR}"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
fail=0
problem() { echo "install_layout: $*" >&2; fail=1; }

prefix=/opt/huemark-test
if ! DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >"$stage.log" 2>&1; then
	cat "$stage.log" >&2
	rm -f "$stage.log"
	echo "install_layout: cmake --install failed" >&2
	exit 1
fi
rm -f "$stage.log"

expected="bin/Huemark
bin/HuemarkIndexer
share/applications/huemark-indexer.desktop
share/applications/huemark.desktop
share/doc/huemark/changelog.gz
share/doc/huemark/copyright
share/file-manager/actions/huemark.desktop
share/icons/hicolor/16x16/apps/huemark-indexer.png
share/icons/hicolor/16x16/apps/huemark.png
share/icons/hicolor/32x32/apps/huemark-indexer.png
share/icons/hicolor/32x32/apps/huemark.png
share/icons/hicolor/48x48/apps/huemark-indexer.png
share/icons/hicolor/48x48/apps/huemark.png
share/kio/servicemenus/huemark.desktop
share/kservices5/ServiceMenus/huemark.desktop
share/man/man1/Huemark.1.gz
share/man/man1/HuemarkIndexer.1.gz
share/nemo/actions/huemark.nemo_action"
# Other programs add their own files; ours must all be there, and nothing
# may land outside DESTDIR/PREFIX.
if [[ "$(cd "$stage" && find . -mindepth 1 -maxdepth 1)" != "./opt" ]]; then
	problem "files outside the prefix: $(cd "$stage" && find . -mindepth 1 -maxdepth 2)"
fi
actual="$(cd "$stage$prefix" && find . -type f | sed 's|^\./||' | sort)"
missing="$(comm -23 <(echo "$expected") <(echo "$actual"))"
[[ -z "$missing" ]] || problem "not installed: $missing"

for entry in "$stage$prefix"/share/applications/*.desktop; do
	out="$(desktop-file-validate "$entry" 2>&1)" || problem "$entry: $out"
	[[ -z "$out" ]] || problem "$entry: $out"
done
for size in 16 32 48; do
	for png in "$stage$prefix"/share/icons/hicolor/${size}x${size}/apps/*.png; do
		file -b "$png" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" \
			|| problem "$png: $(file -b "$png")"
	done
done
for page in "$stage$prefix"/share/man/man1/*.1.gz; do
	# man's own checker: no warnings from the roff source.
	warnings="$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)"
	[[ -z "$warnings" ]] || problem "$page: $warnings"
done
version="$(DISPLAY= "$stage$prefix/bin/Huemark" --version)" || problem "Huemark --version failed"
[[ "$version" == "Huemark "[0-9]* ]] || problem "Huemark --version printed: $version"
exit $fail
