#!/usr/bin/env bash
# Runs the whole test suite again and again while every core is kept busy, to
# find tests that fail only on a loaded machine; reports each failure with its
# test name and a total.
# Usage: dev/stress.sh [runs] [build kinds...]
#   runs         how many times each build's suite runs (default 20)
#   build kinds  "default" (build-test) and/or "asan" (build-asan, with
#                UBSan); default: default
# HUEMARK_STRESS_JOBS sets ctest's parallelism (default 6),
# HUEMARK_STRESS_LOAD the number of busy loops (default: one per core), and
# HUEMARK_STRESS_EXCLUDE a regular expression of tests to leave out (ctest -E),
# for a known failure being mended elsewhere; the summary names it.
# The suite's own Xvfb is started when DISPLAY is not set. Logs of failed
# runs are kept under build-stress-logs/.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-20}"
shift || true
kinds=("$@")
((${#kinds[@]})) || kinds=(default)
jobs="${HUEMARK_STRESS_JOBS:-6}"
load="${HUEMARK_STRESS_LOAD:-$(nproc 2>/dev/null || echo 2)}"
exclude=()
[[ -n "${HUEMARK_STRESS_EXCLUDE:-}" ]] && exclude=(-E "$HUEMARK_STRESS_EXCLUDE")
logs="$root/build-stress-logs"
mkdir -p "$logs"

for kind in "${kinds[@]}"; do
	case "$kind" in
		default) "$root/dev/setup.sh" --tests "$root/build-test" -DHUEMARK_WERROR=ON >/dev/null || exit 1 ;;
		asan) "$root/dev/setup.sh" --tests "$root/build-asan" -DHUEMARK_SANITIZE=address -DHUEMARK_BENCH=OFF >/dev/null || exit 1 ;;
		*) echo "stress: unknown build kind '$kind' (default, asan)" >&2; exit 2 ;;
	esac
done

pids=()
cleanup()
{
	for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
	wait 2>/dev/null
	true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [[ -z "${DISPLAY:-}" ]]; then
	number_file="$(mktemp)"
	Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$number_file" 2>/dev/null &
	pids+=($!)
	for _ in $(seq 100); do
		[[ -s "$number_file" ]] && break
		sleep 0.1
	done
	number="$(head -n 1 "$number_file")"
	rm -f "$number_file"
	[[ -n "$number" ]] || { echo "stress: Xvfb did not start" >&2; exit 1; }
	export DISPLAY=":$number"
fi

# The load: one busy loop per core, at the suite's own priority.
for _ in $(seq "$load"); do
	bash -c 'while :; do :; done' &
	pids+=($!)
done
echo "stress: $runs runs of ${kinds[*]} with $load busy loops, ctest -j$jobs, DISPLAY=$DISPLAY"
[[ -n "${HUEMARK_STRESS_EXCLUDE:-}" ]] && echo "stress: leaving out tests matching '$HUEMARK_STRESS_EXCLUDE'"

declare -A failures=()
total=0
for kind in "${kinds[@]}"; do
	dir="$root/build-test"
	env=()
	if [[ "$kind" == asan ]]; then
		dir="$root/build-asan"
		env=(ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 "LSAN_OPTIONS=suppressions=$root/dev/lsan.supp"
			UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
	fi
	for run in $(seq "$runs"); do
		log="$logs/$kind-$run.log"
		start=$SECONDS
		if (cd "$dir" && env "${env[@]}" ctest --output-on-failure -j "$jobs" "${exclude[@]}") >"$log" 2>&1; then
			echo "stress: $kind run $run passed ($((SECONDS - start)) s)"
			rm -f "$log"
			continue
		fi
		names="$(cut -d: -f2- "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null)"
		[[ -n "$names" ]] || names="(ctest itself failed, see $log)"
		while read -r name; do
			echo "stress: $kind run $run FAILED $name"
			failures["$kind $name"]=$((${failures["$kind $name"]:-0} + 1))
			total=$((total + 1))
		done <<<"$names"
		echo "stress: log of $kind run $run in $log"
	done
done

echo "=== stress summary: $total failures in $runs runs of ${kinds[*]}${HUEMARK_STRESS_EXCLUDE:+ (left out: $HUEMARK_STRESS_EXCLUDE)}"
for key in "${!failures[@]}"; do
	echo "${failures[$key]}x $key"
done | sort -rn
((total == 0))
