#!/bin/sh
# Fails when the program given carries the SDK's test-control face.
symbols=$(nm -C "$1") || exit 1
case "$symbols" in
*tavrel::TestControl::*|*tavrel::TestHooks::*)
    echo "test control linked into $1"
    exit 1
    ;;
esac
exit 0
