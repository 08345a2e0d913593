#!/bin/sh
# The QML lint check against small folders: a clean document passes, a document with a finding
# fails, a linter that crashes now and then lints the file again, and one that crashes every time is
# counted apart and fails too.
# Usage: qmllint_files_selftest.sh CHECK_SCRIPT BUILD_DIR
check=${1:?check script}
build=${2:?build folder}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
# case_ NAME EXPECT(pass|fail) PATTERN CONTENT [LINTER]
case_() {
    name=$1 expect=$2 pattern=$3 content=$4 linter=${5:-}
    mkdir -p "$work/$name"
    printf '%s\n' "$content" >"$work/$name/Probe.qml"
    if QMLLINT=$linter sh "$check" "$build" "$work/$name" >"$work/$name.out" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$expect" ] || ! grep -q "$pattern" "$work/$name.out"; then
        echo "FAIL $name: expected $expect with \"$pattern\", got $got"
        cat "$work/$name.out"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}
printf '#!/bin/sh\nkill -SEGV $$\n' >"$work/crashing-linter"
chmod +x "$work/crashing-linter"
# Crashes on its first four runs, then lints (its $... expand when it runs).
# shellcheck disable=SC2016
printf '#!/bin/sh\necho >>"%s/crashes"\n[ "$(wc -l <"%s/crashes")" -gt 4 ] || kill -SEGV $$\nexec /usr/lib/qt6/bin/qmllint "$@"\n' \
    "$work" "$work" >"$work/sometimes-crashing-linter"
chmod +x "$work/sometimes-crashing-linter"
case_ clean pass '1 linted clean, 0 with findings, 0 crashed' 'import QtQuick
Item { width: 10 }'
case_ with_statement fail '0 linted clean, 1 with findings' 'import QtQuick
Item { Component.onCompleted: { with (Math) { console.log(PI) } } }'
case_ unresolved_alias fail 'Cannot resolve alias' 'import QtQuick
Item { id: root; property alias gone: root.nothingHere }'
case_ linter_crash fail '0 linted clean, 0 with findings, 1 crashed' 'import QtQuick
Item {}' "$work/crashing-linter"
case_ linter_crashes_four_times pass '1 linted clean, 0 with findings, 0 crashed' 'import QtQuick
Item { width: 10 }' "$work/sometimes-crashing-linter"
[ "$failures" -eq 0 ]
