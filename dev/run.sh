#!/usr/bin/env bash
# Sets up (packages, build) and runs Huemark on the files given.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/dev/setup.sh" "$root/build" >&2
exec "$root/build/huemark/Huemark" "$@"
