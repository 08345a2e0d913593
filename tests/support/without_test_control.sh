#!/bin/sh
# Fails when the program given, or a library of its own build it loads (the test tree's layers
# are shared libraries), carries the SDK's test-control face.
program="$1"
libraries=$(ldd "$program" | awk -v tree="$(dirname "$(dirname "$program")")/" 'index($3, tree) == 1 { print $3 }') || exit 1
for file in "$program" $libraries; do
    symbols=$(nm -C "$file") || exit 1
    case "$symbols" in
    *tavrel::TestControl::*|*tavrel::TestHooks::*)
        echo "test control linked into $file"
        exit 1
        ;;
    esac
done
exit 0
