#!/usr/bin/env bash
# Sets up (packages, build) and runs the whole test suite: the normal build,
# then the same suite under AddressSanitizer with UBSan, then again under
# ThreadSanitizer, then the message fuzzer for a bounded time.
# An Xvfb display is started for the display tests when none is given.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
status=0

"$root/dev/setup.sh" "$root/build" -DHUEMARK_WERROR=ON || exit 1

xvfb_pid=""
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null; true; }
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
	# -noreset: without it the server resets (and recentres the pointer)
	# whenever its last client leaves, between two steps of a test.
	for n in $(seq 90 120); do
		[[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
		Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
		xvfb_pid=$!
		export DISPLAY=":$n"
		for _ in $(seq 50); do
			xdpyinfo >/dev/null 2>&1 && break
			sleep 0.1
		done
		break
	done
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

run_ctest "default build" "$root/build"

if [[ "${HUEMARK_QUICK:-0}" != 1 ]]; then
	"$root/dev/setup.sh" "$root/build-asan" -DHUEMARK_SANITIZE=address -DHUEMARK_BENCH=OFF >/dev/null || exit 1
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$root/dev/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		run_ctest "ASan+UBSan" "$root/build-asan"

	"$root/dev/setup.sh" "$root/build-tsan" -DHUEMARK_SANITIZE=thread -DHUEMARK_BENCH=OFF >/dev/null || exit 1
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest "TSan" "$root/build-tsan"

	if [[ -x "$root/dev/fuzz.sh" ]]; then
		echo "=== fuzzing"
		if "$root/dev/fuzz.sh" 60; then summary+=("fuzzer: no finding"); else summary+=("fuzzer: FAILED"); status=1; fi
	fi
fi

echo "=== summary"
printf '%s\n' "${summary[@]}"
exit $status
