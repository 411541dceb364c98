#!/usr/bin/env bash
# Runs the message fuzzer for a bounded time: dev/fuzz.sh SECONDS.
# Configures build-fuzz with clang (libFuzzer, ASan, UBSan), builds only the
# fuzzer, and fuzzes a copy of the seed corpus so the tree stays clean.
# Exits non-zero on any finding; the crashing input is left in build-fuzz/.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null 2>&1; then
	echo "fuzz.sh: clang++ is needed (apt-get install clang)" >&2
	exit 1
fi

if [[ ! -f "$build/CMakeCache.txt" ]]; then
	CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DHUEMARK_FUZZ=ON -DHUEMARK_TESTS=OFF \
		-DHUEMARK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target message_fuzzer >/dev/null

corpus="$build/corpus-message"
rm -rf "$corpus"
mkdir -p "$corpus"
cp "$root"/fuzz/corpus/message/* "$corpus"/

cd "$build"
# -rss_limit_mb and -malloc_limit_mb turn any unbounded allocation into a
# finding; -timeout does the same for a hang.
"$build/fuzz/message_fuzzer" "$corpus" -max_total_time="$seconds" -timeout=10 \
	-rss_limit_mb=1024 -malloc_limit_mb=512 -max_len=65536 -print_final_stats=1
