#!/usr/bin/env bash
# Makes the file-manager pictures of docs/screenshots: Thunar before and
# after labelling (the dots appear without a refresh) and Thunar, Nemo and
# Caja on a folder of labelled files. Needs the test build (bash dev/setup.sh
# --tests build-test) and the packages of dev/packages-screenshots.txt.
# Usage: dev/emblem_screenshots.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-test}"
exec bash "$root/tests/labeling/file_manager_emblems.sh" screenshots "$build" "$root/docs/screenshots"
