#!/usr/bin/env bash
# The layer check on small trees: each upward, sideways or testing include
# must be reported, and a clean tree must pass.
set -uo pipefail
checker="$(dirname "$0")/check_layers.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

# make_tree DIR: a minimal clean tree.
make_tree() {
	mkdir -p "$1"/platform/{support,storage,interface,testing,display/x11} "$1"/prog
	echo '#pragma once' >"$1/platform/support/SupportDefs.h"
	printf '#include <SupportDefs.h>\n' >"$1/platform/storage/Node.h"
	printf '#include <Node.h>\n' >"$1/platform/interface/Window.h"
	printf '#include <Window.h>\n' >"$1/platform/testing/DisplayTesting.h"
	printf '#include "Window.h"\n' >"$1/platform/display/x11/DisplayX11.cpp"
	echo '#pragma once' >"$1/platform/display/x11/X11Private.h"
	printf '#include <Window.h>\n#include "App.h"\n' >"$1/prog/main.cpp"
	echo '#pragma once' >"$1/prog/App.h"
	mkdir -p "$1/platform/display/wayland"
	printf '#include <Window.h>\n#include "WaylandModule.h"\n' >"$1/platform/display/wayland/WaylandModule.cpp"
	echo '#pragma once' >"$1/platform/display/wayland/WaylandModule.h"
	printf '#include <wayland-client.h>\n#include "WaylandModule.h"\n' >"$1/platform/display/wayland/WaylandDisplay.h"
	mkdir -p "$1/labeling"
	printf '#include <Node.h>\n' >"$1/labeling/AddLabel.h"
	mkdir -p "$1/huelabel"
	printf '#include <Node.h>\n#include "AddLabel.h"\n' >"$1/huelabel/main.cpp"
}

# expect NAME WANT_STATUS FILE LINE: add LINE to FILE of a fresh tree.
expect() {
	local name="$1" want="$2" file="$3" line="$4" tree="$scratch/$1"
	make_tree "$tree"
	[[ -n "$file" ]] && echo "$line" >>"$tree/$file"
	output="$(bash "$checker" "$tree")"
	got=$?
	if [[ $got -ne $want ]]; then
		echo "FAIL $name: status $got, wanted $want; output: $output"
		failures=$((failures + 1))
	else
		echo "ok   $name"
	fi
}

expect clean 0 "" ""
expect storage-includes-window 1 platform/storage/Node.h '#include <Window.h>'
expect support-includes-node 1 platform/support/SupportDefs.h '#include "Node.h"'
expect backend-includes-testing 1 platform/display/x11/DisplayX11.cpp '#include <DisplayTesting.h>'
expect program-includes-testing 1 prog/main.cpp '#include <DisplayTesting.h>'
expect testing-includes-backend 1 platform/testing/DisplayTesting.h "#include <X11Private.h>"
expect platform-includes-program 1 platform/interface/Window.h '#include "App.h"'
expect engine-includes-window 1 labeling/AddLabel.h '#include <Window.h>'
expect engine-includes-program 1 labeling/AddLabel.h '#include "App.h"'
expect program-uses-engine 0 prog/main.cpp '#include "AddLabel.h"'
expect private-library-in-header 1 platform/storage/Node.h '#include <sqlite3.h>'
expect private-library-in-source 0 platform/storage/Node.cpp '#include <sqlite3.h>'
expect command-line-tool-uses-window 1 huelabel/main.cpp '#include <Window.h>'
expect system-header-is-fine 0 platform/support/SupportDefs.h '#include <sys/types.h>'
expect registrar-includes-the-modules-header 1 platform/display/wayland/WaylandModule.cpp '#include "WaylandDisplay.h"'
expect registrar-includes-wayland 1 platform/display/wayland/WaylandModule.h '#include <wayland-client.h>'
expect registrar-includes-protocol 1 platform/display/wayland/WaylandModule.cpp '#include "xdg-shell-client-protocol.h"'
expect registrar-includes-xkbcommon 1 platform/display/wayland/WaylandModule.cpp '#include <xkbcommon/xkbcommon.h>'
expect module-includes-wayland 0 platform/display/wayland/Keyboard.cpp '#include <xkbcommon/xkbcommon.h>'
exit $((failures > 0))
