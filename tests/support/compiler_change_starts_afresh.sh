#!/usr/bin/env bash
# compiler_change_starts_afresh.sh SOURCE_DIR: a build tree whose cache names another C or C++
# compiler than the one wanted loses its cache and CMake's files before it is configured (CMake
# itself would keep the compiler alone of the command line's options); a tree of the same
# compiler, named by another path to the same file, keeps them.
set -euo pipefail
source "$1/scripts/common.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
status=0

# tree NAME CXX C: a tree whose cache names these compilers, with a file of CMake's own.
tree() {
    mkdir -p "$tmp/$1/CMakeFiles"
    printf 'CMAKE_CXX_COMPILER:FILEPATH=%s\nCMAKE_C_COMPILER:FILEPATH=%s\nRURU_SHARED_LAYERS:BOOL=ON\n' "$2" "$3" \
        >"$tmp/$1/CMakeCache.txt"
    touch "$tmp/$1/CMakeFiles/kept"
}
expect() {
    local what="$1" dir="$2"
    if [ "$what" = kept ] && [ -e "$tmp/$dir/CMakeCache.txt" ] && [ -e "$tmp/$dir/CMakeFiles/kept" ]; then return; fi
    if [ "$what" = gone ] && [ ! -e "$tmp/$dir/CMakeCache.txt" ] && [ ! -e "$tmp/$dir/CMakeFiles" ]; then return; fi
    echo "FAIL: $dir: cache not $what" >&2
    status=1
}

tree gcc-to-clang /usr/bin/c++ /usr/bin/cc
start_afresh_if_compiler_changed "$tmp/gcc-to-clang" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRURU_SANITIZE=ON 2>/dev/null
expect gone gcc-to-clang

tree clang-to-gcc /usr/bin/clang++ /usr/bin/clang
(unset CC CXX; start_afresh_if_compiler_changed "$tmp/clang-to-gcc" -DCMAKE_BUILD_TYPE=Debug 2>/dev/null)
expect gone clang-to-gcc

# Only the C compiler differs.
tree c-only /usr/bin/clang++ /usr/bin/cc
start_afresh_if_compiler_changed "$tmp/c-only" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ 2>/dev/null
expect gone c-only

# The same compilers by other names: clang++ on the command line, its link in the cache; CC and CXX.
tree same-clang /usr/bin/clang++ /usr/bin/clang
start_afresh_if_compiler_changed "$tmp/same-clang" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
expect kept same-clang
tree same-by-environment "$(readlink -f /usr/bin/clang++)" /usr/bin/clang
CC=clang CXX=clang++ start_afresh_if_compiler_changed "$tmp/same-by-environment" -DRURU_FUZZ=ON
expect kept same-by-environment

# A tree never configured is left alone.
mkdir -p "$tmp/fresh"
start_afresh_if_compiler_changed "$tmp/fresh" -DCMAKE_CXX_COMPILER=clang++
[ -d "$tmp/fresh" ] || { echo "FAIL: fresh tree removed" >&2; status=1; }
exit $status
