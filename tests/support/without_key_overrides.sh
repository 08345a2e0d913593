#!/bin/sh
# Fails when the program given, or a library of its own build it loads (the test tree's layers
# are shared libraries), defines a signing-key override: a program that could replace the key
# its update manifests or edge lists are checked against would trust whoever called it.
program="$1"
libraries=$(ldd "$program" | awk -v tree="$(dirname "$(dirname "$program")")/" 'index($3, tree) == 1 { print $3 }') || exit 1
for file in "$program" $libraries; do
    # Defined symbols only: a reference alone cannot link without a definition.
    symbols=$(nm -C --defined-only "$file") || exit 1
    case "$symbols" in
    *UpdateSigningKey::setForTests*|*EdgeListSigningKey::setForTests*)
        echo "signing-key override linked into $file"
        exit 1
        ;;
    esac
done
exit 0
