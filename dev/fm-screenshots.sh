#!/usr/bin/env bash
# Takes the pictures of the file managers' right-click menus with the entry
# "Label…" for the README: each file manager runs on a private Xvfb with a
# private HOME where `Huemark --install-actions` has put the actions; a file
# is selected and the context menu opened with xdotool; `import` writes the
# screen. Needs the packages of dev/packages-screenshots.txt.
# Usage: dev/fm-screenshots.sh [build-dir] [output-dir]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="$(mkdir -p "${2:-$root/docs/screenshots}" && cd "${2:-$root/docs/screenshots}" && pwd)"
for tool in Xvfb xdotool import dbus-run-session; do
	command -v "$tool" >/dev/null || { echo "fm-screenshots: $tool is missing (dev/packages-screenshots.txt)" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
stop_xvfb() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""; }
cleanup() { stop_xvfb; rm -rf "$work"; }
trap cleanup EXIT

# A fresh server for each picture: without a window manager, a closed
# window's pixels stay on the screen.
start_xvfb() {
	local number_file="$work/display"
	rm -f "$number_file"
	Xvfb -displayfd 1 -screen 0 1024x700x24 -nolisten tcp -noreset >"$number_file" 2>/dev/null &
	xvfb_pid=$!
	for _ in $(seq 100); do [[ -s "$number_file" ]] && break; sleep 0.1; done
	export DISPLAY=":$(head -n 1 "$number_file")"
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" NO_AT_BRIDGE=1 GTK_THEME=Adwaita
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The icon the entries show, where the icon theme finds it.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
mkdir -p "$XDG_DATA_HOME/icons" && cp -r "$work/stage/usr/share/icons/hicolor" "$XDG_DATA_HOME/icons/"
export PATH="$work/stage/usr/bin:$PATH"
Huemark --install-actions >/dev/null

files="$HOME/Documents"
mkdir -p "$files/Photos"
echo "# Draft" >"$files/report-draft.md"
echo "%PDF-1.4" >"$files/invoice-2026-11.pdf"
echo "notes" >"$files/notes.txt"

# shot NAME X Y KEYS COMMAND...: starts the file manager on a fresh
# server, waits for its window, right-clicks the file shown at X,Y (which
# selects it and opens the context menu), presses KEYS (to open a submenu)
# and writes NAME.png.
shot() {
	local name="$1" x="$2" y="$3" keys="$4"; shift 4
	start_xvfb
	dbus-run-session -- "$@" >"$work/$name.log" 2>&1 &
	local session=$! window=""
	for _ in $(seq 150); do
		window="$(xdotool search --onlyvisible --name "Documents" 2>/dev/null | head -n 1)" && [[ -n "$window" ]] && break
		sleep 0.2
	done
	if [[ -z "$window" ]]; then
		echo "fm-screenshots: $name opened no window" >&2
		cat "$work/$name.log" >&2
		stop_xvfb
		wait "$session" 2>/dev/null
		return 1
	fi
	xdotool windowmove "$window" 0 0 windowsize "$window" 760 480
	sleep 2  # the folder is read and drawn in the background
	xdotool mousemove "$x" "$y" click 1
	sleep 0.5
	xdotool click 3
	sleep 1
	for key in $keys; do xdotool key "$key"; sleep 0.5; done
	sleep 1
	import -window root "$work/$name-full.png"
	convert "$work/$name-full.png" -trim +repage "$out/$name.png"
	echo "fm-screenshots: $out/$name.png"
	# Ending the server ends the file manager and its session bus with it.
	stop_xvfb
	wait "$session" 2>/dev/null
	return 0
}

status=0
shot thunar-context-menu 385 150 "" thunar "$files" || status=1
shot nemo-context-menu 392 150 "" nemo --no-desktop "$files" || status=1
shot caja-context-menu 455 140 "s" caja --no-desktop --browser "$files" || status=1
shot pcmanfm-context-menu 300 110 "" pcmanfm "$files" || status=1
exit $status
