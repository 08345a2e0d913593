#!/bin/sh
# Lints QML documents one by one with qmllint, as the all_qmllint target does for them all at once
# (this build's QML module and resources, the settings of .qmllint.ini): the run fails on any
# file with a finding at warning level or above. Qt 6.4's qmllint crashed on some documents when
# handed all of them in one process, and now and then crashes on a loaded machine on a document
# it lints clean the next time (a fault in its analysis passes: a few runs in a hundred on one of
# our documents, under load). A file it crashes on is linted again, up to five times in all, and
# one it crashes on every time is counted apart, as not linted, and fails the run as well: a
# crash is no pass. QMLLINT names another linter (the self-test's).
# Usage: qmllint_files.sh BUILD_DIR FOLDER_OR_FILE...
build=${1:?build folder}
shift
linter=${QMLLINT:-/usr/lib/qt6/bin/qmllint}
qtqml=$(/usr/lib/qt6/bin/qtpaths6 --query QT_INSTALL_QML 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/qml)
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
: >"$work/resources"
for qrc in "$build"/.rcc/*.qrc; do
    [ -e "$qrc" ] && printf -- '--resource\n%s\n' "$qrc" >>"$work/resources"
done
find "$@" -type f \( -name '*.qml' -o -name '*.js' \) | sort >"$work/files"
clean=0 findings=0 crashed=0
while IFS= read -r file; do
    set --
    while IFS= read -r argument; do set -- "$@" "$argument"; done <"$work/resources"
    tries=0
    while :; do
        "$linter" --bare -I "$build/qml" -I "$qtqml" "$@" "$file" >"$work/out" 2>&1
        status=$?
        tries=$((tries + 1))
        if [ "$status" -le 128 ] || [ "$status" -ge 160 ] || [ "$tries" -ge 5 ]; then break; fi
        echo "linter crashed (signal $((status - 128))), linting again: $file"
    done
    if [ "$status" -eq 0 ]; then
        clean=$((clean + 1))
    elif [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
        crashed=$((crashed + 1))
        echo "CRASHED (signal $((status - 128)), not linted): $file"
    else
        findings=$((findings + 1))
        echo "FINDINGS: $file"
        grep -v '^Info: ' "$work/out" | sed 's/^/    /'
    fi
done <"$work/files"
echo "qmllint: $clean linted clean, $findings with findings, $crashed crashed the linter (not linted)"
[ "$findings" -eq 0 ] && [ "$crashed" -eq 0 ] && [ "$clean" -gt 0 ]
