#!/bin/sh
# Fails when two source files of one layer library define the same file-local name (in an
# anonymous namespace). The layers compile in unity batches, where the files of a batch are one
# translation unit: two such names then either fail the build or, with other parameter types,
# quietly become one overload set and a call in one file takes the other file's function. Which
# files meet shifts as files are added, so the names are kept apart in the whole library.
# Reads what the compiler kept: a name inlined everywhere leaves no symbol to compare.
# Each argument is a file listing one library's object files, one a line; of those, the
# precompiled header and the resource files Qt generates (each with the same helper names) are
# not the library's own sources. Nor is a name of Qt's own headers: the holder of its logging
# macros lies in an anonymous namespace of the header, so that files may differ in which output
# they leave out, and each file that logs through a category keeps one.
status=0
for list in "$@"; do
    library=$(basename "$list" .txt)
    # shellcheck disable=SC2046 # object paths hold no spaces
    clashes=$(nm -C --defined-only $(grep '\.o$' "$list" | grep -v '/\.rcc/') | awk '
        /^[^ ]+\.o:$/ { object = substr($0, 1, length($0) - 1); next }
        NF >= 3 {
            name = $0
            sub(/^[0-9a-f]+ [A-Za-z] /, "", name)
            if (name !~ /^([A-Za-z_][A-Za-z0-9_]*::)*\(anonymous namespace\)::[A-Za-z_]/) next
            sub(/^([A-Za-z_][A-Za-z0-9_]*::)*\(anonymous namespace\)::/, "", name)
            sub(/[(<].*$/, "", name)
            if (name == "QLoggingCategoryMacroHolder") next
            if (!((name, object) in seen)) { seen[name, object] = 1; files[name] = files[name] " " object; count[name]++ }
        }
        END { for (name in count) if (count[name] > 1) print name ":" files[name] }')
    if [ -n "$clashes" ]; then
        echo "$library: file-local names defined in more than one file:"
        echo "$clashes" | sed 's/^/  /'
        status=1
    fi
done
exit $status
