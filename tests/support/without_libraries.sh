#!/bin/sh
# Fails when the file given loads, at its start, a library whose name the pattern matches (ldd
# lists what the file and the libraries it links load, all the way down): such libraries belong to
# a module the program loads at its first use. Arguments: the file, what the libraries are (for
# the message), and an extended regular expression over ldd's lines.
program="$1"
what="$2"
pattern="$3"
libraries=$(ldd "$program") || exit 1
found=$(printf '%s\n' "$libraries" | grep -E "$pattern")
if [ -n "$found" ]; then
    echo "$what loaded at the start of $program:"
    printf '%s\n' "$found"
    exit 1
fi
exit 0
