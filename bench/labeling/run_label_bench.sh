#!/bin/bash
# Runs the labelling benchmark, its floor and the command-line comparison
# (setfattr plus touch through xargs) in one go, on the file system of
# /tmp. Usage: run_label_bench.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: run_label_bench.sh BUILD_DIR}

for mode in add add-notint remove label; do
	"$build/bench/floor_label" "$mode" 10000
done
"$build/bench/floor_label" add 2000
"$build/bench/floor_label" add 50000

# Label only through the shell tools, over the same number of files.
dir=$(mktemp -d /tmp/huemark-xargs-XXXXXX)
trap 'rm -rf "$dir"' EXIT
(cd "$dir" && seq -f 'f%06g' 0 9999 | xargs touch)
start=$(date +%s%N)
(cd "$dir" && ls | xargs setfattr -n user.META:label -v Hot && ls | xargs touch)
end=$(date +%s%N)
awk -v ns=$((end - start)) 'BEGIN { printf "setfattr+touch via xargs 10000 files: %.1f us/file\n", ns / 1000 / 10000 }'

"$build/bench/bench_LabelBench" --benchmark_counters_tabular=true

# Ours against the floor in one process, with the ratio per batch size.
"$build/bench/bench_LabelFloorRatioBench" 1000 10000 50000

# The mirror into the file managers' emblems, side by side with GIO's own
# asynchronous writes, in a private D-Bus session with the GVfs metadata
# daemon (skipped without dbus-run-session).
if command -v dbus-run-session >/dev/null; then
	home=$(mktemp -d /tmp/huemark-emblems-XXXXXX)
	HOME=$home XDG_DATA_HOME=$home/data dbus-run-session -- "$build/bench/floor_emblems" 10000
	dbus-run-session -- "$build/bench/bench_LabelBench" --benchmark_filter=Relabel \
		--benchmark_counters_tabular=true
	rm -rf "$home"
fi
