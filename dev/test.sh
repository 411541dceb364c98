#!/usr/bin/env bash
# Sets up (packages, build) and runs the whole test suite: the normal build,
# then the same suite under AddressSanitizer with UBSan, then again under
# ThreadSanitizer, then the message fuzzer for a bounded time.
# An Xvfb display is started for the display tests when none is given.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
status=0

"$root/dev/setup.sh" --tests "$root/build-test" -DHUEMARK_WERROR=ON || exit 1

xvfb_pid=""
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null; true; }
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
	# Xvfb picks a free display itself (-displayfd) and prints its number once
	# it accepts connections, so runs side by side never share one server.
	# -noreset: without it the server resets (and recentres the pointer)
	# whenever its last client leaves, between two steps of a test.
	number_file="$(mktemp)"
	Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$number_file" 2>/dev/null &
	xvfb_pid=$!
	for _ in $(seq 100); do
		[[ -s "$number_file" ]] && break
		sleep 0.1
	done
	number="$(head -n 1 "$number_file")"
	rm -f "$number_file"
	if [[ -z "$number" ]]; then
		echo "test: Xvfb did not start" >&2
		exit 1
	fi
	export DISPLAY=":$number"
	echo "=== Xvfb on $DISPLAY"
fi

summary=()
run_ctest() {
	local label="$1" dir="$2"; shift 2
	echo "=== tests: $label"
	if (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@"); then
		summary+=("$label: passed")
	else
		# The names of the failed tests, so the end of the output says which.
		local failed="$dir/Testing/Temporary/LastTestsFailed.log" names=""
		[[ -f "$failed" ]] && names="$(cut -d: -f2- "$failed" | tr '\n' ' ')"
		summary+=("$label: FAILED $names")
		status=1
	fi
}

run_ctest "default build" "$root/build-test"

# ctest runs each test in a process of its own; CI also runs each test binary
# whole once, so state one test leaves behind for the next shows. Each binary
# gets its own HOME and XDG folders from TestMain. The binaries that use the
# X server share its pointer and take turns; the others run beside them.
run_whole_binaries() {
	local dir="$1/tests" logs failed=() pids=() names=() bin name
	logs="$(mktemp -d)"
	echo "=== tests: each binary whole"
	# Suites named *SerialTest change something machine-wide for a moment;
	# they run after the rest, alone.
	whole() { (cd "$dir" && "./$1" --gtest_brief=1 --gtest_filter='-*SerialTest.*') >"$logs/$1.log" 2>&1; }
	display_chain() {
		local s=0 b
		for b in "$@"; do whole "$b" || { echo "$b" >>"$logs/failed"; s=1; }; done
		return $s
	}
	local display=()
	for bin in "$dir"/test_*; do
		[[ -x "$bin" && -f "$bin" ]] || continue
		name="$(basename "$bin")"
		case "$name" in
			test_interface|test_huemark|test_indexer) display+=("$name") ;;
			*) whole "$name" || echo "$name" >>"$logs/failed" &
			   pids+=($!) ;;
		esac
	done
	display_chain "${display[@]}" &
	pids+=($!)
	wait "${pids[@]}"
	for bin in "$dir"/test_*; do
		[[ -x "$bin" && -f "$bin" ]] || continue
		name="$(basename "$bin")"
		(cd "$dir" && "./$name" --gtest_brief=1 --gtest_filter='*SerialTest.*') >"$logs/$name.serial.log" 2>&1 \
			|| { cat "$logs/$name.serial.log" >>"$logs/$name.log"; echo "$name" >>"$logs/failed"; }
	done
	if [[ -s "$logs/failed" ]]; then
		mapfile -t failed <"$logs/failed"
		for name in "${failed[@]}"; do
			echo "--- $name run whole:"
			grep -E '^\[  FAILED  \]|Failure|watchdog' "$logs/$name.log" | head -40
		done
		summary+=("binaries whole: FAILED ${failed[*]}")
		status=1
	else
		summary+=("binaries whole: passed")
	fi
	rm -rf "$logs"
}
run_whole_binaries "$root/build-test"

if [[ "${HUEMARK_QUICK:-0}" != 1 ]]; then
	"$root/dev/setup.sh" --tests "$root/build-asan" -DHUEMARK_SANITIZE=address -DHUEMARK_BENCH=OFF >/dev/null || exit 1
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$root/dev/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		run_ctest "ASan+UBSan" "$root/build-asan"

	"$root/dev/setup.sh" --tests "$root/build-tsan" -DHUEMARK_SANITIZE=thread -DHUEMARK_BENCH=OFF >/dev/null || exit 1
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/dev/tsan.supp run_ctest "TSan" "$root/build-tsan"

	if [[ -x "$root/dev/fuzz.sh" ]]; then
		echo "=== fuzzing"
		if "$root/dev/fuzz.sh" 60; then summary+=("fuzzer: no finding"); else summary+=("fuzzer: FAILED"); status=1; fi
	fi
fi

echo "=== summary"
printf '%s\n' "${summary[@]}"
exit $status
