#!/usr/bin/env bash
# Makes docs/screenshots/settings-scale2.png: Huemark's settings window on
# an Xvfb screen whose Xft.dpi is 192, so the interface draws at scale 2.
# Needs a build (dev/setup.sh) and the packages of dev/packages-test.txt.
# Usage: dev/scale_screenshots.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
echo 'Xft.dpi: 192' | xrdb -load -
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
	"$build/huemark/Huemark" >/dev/null 2>&1 &
id=""
for _ in $(seq 100); do
	id="$(xdotool search --name '^Labels$' 2>/dev/null | head -n 1 || true)"
	[[ -n "$id" ]] && break
	sleep 0.1
done
[[ -n "$id" ]] || { echo "scale_screenshots: no settings window" >&2; exit 1; }
sleep 0.5  # the first frame is presented after the window maps
import -window "$id" "$root/docs/screenshots/settings-scale2.png"
xwininfo -id "$id" | grep -E 'Width|Height'
echo "scale_screenshots: $root/docs/screenshots/settings-scale2.png"
