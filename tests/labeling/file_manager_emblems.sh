#!/bin/bash
# File managers showing the label emblems, for real: an Xvfb display, a
# private D-Bus session (the GVfs metadata daemon starts on it on demand),
# a file manager open on a folder, and files labelled by the real engine
# while it is open.
#
#   file_manager_emblems.sh check BUILD_DIR
#       The test: with Thunar open on the folder, labelling makes the dots
#       appear and removing the labels makes them go, without a refresh.
#       Exits 77 (skipped) when Xvfb, dbus, Thunar or ImageMagick is missing.
#   file_manager_emblems.sh screenshots BUILD_DIR OUT_DIR
#       The pictures of docs/screenshots: Thunar before and after
#       labelling, and Thunar, Nemo and Caja (those installed) on a folder
#       of labelled files.
set -u
mode=${1:?usage: file_manager_emblems.sh check|screenshots BUILD_DIR [OUT_DIR]}
build=${2:?usage: file_manager_emblems.sh check|screenshots BUILD_DIR [OUT_DIR]}
out=${3:-}
label_files="$build/tests/labeling/label_files"
emblem_png="$build/resources/emblems/hicolor/48x48/emblems"

skip() { echo "SKIPPED: $*"; exit 77; }
for tool in Xvfb dbus-daemon xdotool import convert thunar; do
	command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[[ -x "$label_files" ]] || { echo "no $label_files (build the tests first)"; exit 1; }

# A sandbox of our own: the labels, the GVfs metadata and the file
# managers' settings all live under it.
sandbox=$(mktemp -d /tmp/huemark-fm-XXXXXX)
pids=()
bus_pid=""
cleanup() {
	[[ -n "$bus_pid" ]] && kill -- "-$(ps -o pgid= -p "$bus_pid" | tr -d ' ')" 2>/dev/null
	for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
		kill "${pids[i]}" 2>/dev/null
		wait "${pids[i]}" 2>/dev/null
	done
	# The metadata daemon leaves with its bus and may still be writing.
	rm -rf "$sandbox" 2>/dev/null || { sleep 1; rm -rf "$sandbox"; }
}
trap cleanup EXIT
export HOME=$sandbox/home XDG_DATA_HOME=$sandbox/data XDG_CONFIG_HOME=$sandbox/config
export XDG_CACHE_HOME=$sandbox/cache XDG_RUNTIME_DIR=$sandbox/run
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

exec 3>"$sandbox/display"
Xvfb -displayfd 3 -screen 0 1024x700x24 -nolisten tcp -noreset 2>/dev/null &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [[ -s "$sandbox/display" ]] && break; sleep 0.1; done
[[ -s "$sandbox/display" ]] || skip "Xvfb did not start"
export DISPLAY=:$(head -n1 "$sandbox/display")

# The bus leads a process group of its own, which the services it starts
# (the metadata daemon) share: ending the group ends them all.
bus=$(setsid dbus-daemon --session --fork --print-address=1 --print-pid=1) ||
	skip "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")

folder=$sandbox/Documents
mkdir -p "$folder"
for f in invoice-2026-11.pdf notes.txt plan.odt report-draft.md budget.ods photo.png; do
	echo "$f" >"$folder/$f"
done
# A first run puts the emblems into the user's icon theme (they are not
# installed on this machine), as a user's first labelling does.
echo x >"$HOME/first"
"$label_files" Essential "$HOME/first" >/dev/null

# Pixels of exactly the fill colour of a slot's emblem, in a screenshot.
fill_of() { convert "$emblem_png/emblem-huemark-$1.png" -format '%[pixel:p{24,24}]' info:; }
count_colour() {
	convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:
}
shot() { import -window root "$1"; }

# Waits (30 s at most) until the screen has at least (mode "more") or no
# more than (mode "none") a few pixels of `colour`.
wait_for() {
	local how=$1 colour=$2 n
	for _ in $(seq 60); do
		shot "$sandbox/now.png"
		n=$(count_colour "$sandbox/now.png" "$colour")
		if [[ $how == more && $n -ge 40 ]] || [[ $how == none && $n -eq 0 ]]; then
			echo "$n"
			return 0
		fi
		sleep 0.5
	done
	echo "$n"
	return 1
}

open_manager() {
	"$@" "$folder" >"$sandbox/fm.log" 2>&1 &
	pids+=($!)
	window=$(xdotool search --sync --onlyvisible --name Documents | head -n1)
	# The folder's icons are drawn once its files are loaded.
	sleep 2
}
# Waits until the screen changes from `$1` (an md5 of it) and then stops
# changing; prints the new md5, fails after 30 s without a change.
changed_and_settled() {
	local before=$1 now
	for _ in $(seq 120); do
		now=$(import -window root png:- | md5sum)
		[[ $now != "$before" ]] && break
		sleep 0.25
	done
	[[ $now != "$before" ]] || return 1
	for _ in $(seq 40); do
		sleep 0.25
		before=$now
		now=$(import -window root png:- | md5sum)
		[[ $now == "$before" ]] && break
	done
	echo "$now"
}
# A window on screen is not yet a folder watched. A file made now shows up
# once the folder is read (or through its monitor); a second one, made once
# the screen has settled, only through the monitor: after that, changes to
# the folder's files are seen.
wait_until_watched() {
	local shot
	shot=$(import -window root png:- | md5sum)
	echo ready >"$folder/zz-ready-1.txt"
	shot=$(changed_and_settled "$shot") || { echo "FAIL: the file manager never showed a new file"; exit 1; }
	echo ready >"$folder/zz-ready-2.txt"
	changed_and_settled "$shot" >/dev/null || { echo "FAIL: the file manager does not watch the folder"; exit 1; }
}
close_manager() {
	local pid=${pids[-1]}
	kill "$pid" 2>/dev/null
	wait "$pid" 2>/dev/null
	unset 'pids[-1]'
}

if [[ $mode == check ]]; then
	red=$(fill_of 2)
	open_manager thunar
	wait_until_watched
	shot "$sandbox/before.png"
	before=$(count_colour "$sandbox/before.png" "$red")
	[[ $before -eq 0 ]] || { echo "FAIL: $before pixels of $red before labelling"; exit 1; }
	"$label_files" Hot "$folder/notes.txt" "$folder/plan.odt" >/dev/null
	if ! n=$(wait_for more "$red"); then
		echo "FAIL: no red dot appeared in Thunar within 30 s of labelling ($n pixels)"
		exit 1
	fi
	echo "labelled: $n pixels of the red dot appeared without a refresh"
	"$label_files" - "$folder/notes.txt" "$folder/plan.odt" >/dev/null
	if ! n=$(wait_for none "$red"); then
		echo "FAIL: the red dots stayed in Thunar for 30 s after removing the labels ($n pixels)"
		exit 1
	fi
	echo "unlabelled: the dots went without a refresh"
	exit 0
fi

[[ -n "$out" ]] || { echo "usage: file_manager_emblems.sh screenshots BUILD_DIR OUT_DIR"; exit 2; }
mkdir -p "$out"
# Thunar before and after labelling, the dots appearing on their own.
open_manager thunar
import -window "$window" "$sandbox/before.png"
"$label_files" Hot "$folder/notes.txt" "$folder/plan.odt" >/dev/null
"$label_files" Cool "$folder/report-draft.md" >/dev/null
wait_for more "$(fill_of 2)" >/dev/null
sleep 1
shot "$sandbox/after.png"
# The window alone, cut to the part with the files.
crop=640x330+0+0
import -window "$window" "$sandbox/after-window.png"
convert "$sandbox/after-window.png" -crop $crop +repage "$out/emblems-thunar-after.png"
convert "$sandbox/before.png" -crop $crop +repage "$out/emblems-thunar-before.png"
close_manager
# Every slot on a folder of files, in each file manager installed.
"$label_files" Essential "$folder/invoice-2026-11.pdf" >/dev/null
"$label_files" "In Progress" "$folder/budget.ods" >/dev/null
"$label_files" "Project 1" "$folder/photo.png" >/dev/null
for manager in thunar nemo caja; do
	command -v "$manager" >/dev/null || { echo "no $manager: skipped"; continue; }
	case $manager in
		nemo) open_manager nemo --no-desktop ;;
		caja) open_manager caja --no-desktop --browser ;;
		*) open_manager "$manager" ;;
	esac
	sleep 2
	import -window "$window" "$sandbox/$manager.png"
	convert "$sandbox/$manager.png" -crop $crop +repage "$out/emblems-$manager.png"
	close_manager
	echo "$out/emblems-$manager.png"
done
