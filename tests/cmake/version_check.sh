#!/bin/sh
# The configure-time version check reads versions as the self-updater does, and a configure of
# the tree with a version it cannot read stops with the reason. Usage: version_check.sh SOURCE_DIR
source_dir=$1
failures=0

reason() {
    cmake -DSOURCE_DIR="$source_dir" -DTEXT="$1" -P "$source_dir/tests/cmake/semver_reason.cmake"
}

accepted() {
    out=$(reason "$1")
    if [ -n "$out" ]; then
        echo "FAIL: '$1' refused: $out"
        failures=$((failures + 1))
    fi
}

# refused TEXT WORD: refused with a reason that names WORD.
refused() {
    out=$(reason "$1")
    case "$out" in
    *"refused: "*"$2"*) ;;
    *)
        echo "FAIL: '$1': expected a reason with '$2', got '$out'"
        failures=$((failures + 1))
        ;;
    esac
}

long=$(printf '%0122d' 0 | tr 0 a)
accepted "0.0.0"
accepted " 1.2.3 "
accepted "6.3.0-ci.6215+z9i8v84ez"
accepted "1.0.0-0a"
accepted "1.0.0-rc-1"
accepted "1.0.0-0"
accepted "1.2.3+build.007"
accepted "18446744073709551615.0.0"
accepted "1.0.0-$long"

refused "" "empty"
refused "   " "empty"
refused "1.2" "MAJOR.MINOR.PATCH"
refused "1.2.3.4" "MAJOR.MINOR.PATCH"
refused "v1.2.3" "MAJOR.MINOR.PATCH"
refused "v1.2.3-" "pre-release"
refused "01.2.3" "MAJOR.MINOR.PATCH"
refused "1..3" "MAJOR.MINOR.PATCH"
refused "1.2.3." "MAJOR.MINOR.PATCH"
refused "1.2.3-" "pre-release"
refused "1.2.3-rc..1" "pre-release"
refused "1.2.3-01" "leading zero"
refused "1.2.3+" "build metadata"
refused "1.2.3+a_b" "build metadata"
refused "1a.2.3" "MAJOR.MINOR.PATCH"
refused "18446744073709551616.0.0" "above"
refused "123456789012345678901.0.0" "above"
refused "1.2.3-rc;1" "pre-release"
refused '1.2.3-rc"1' "pre-release"
refused "1.0.0-${long}b" "128"

# The real configure stops at the check, before any library is looked for.
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
for version in "1.2" "v1.2.3-"; do
    if out=$(cmake -S "$source_dir" -B "$work/build" -DRURU_VERSION="$version" 2>&1); then
        echo "FAIL: configure with '$version' succeeded"
        failures=$((failures + 1))
    else
        case "$out" in
        *"RURU_VERSION \"$version\" is not a Semantic Versioning 2.0.0 version"*) ;;
        *)
            echo "FAIL: configure with '$version' failed without the version message: $out"
            failures=$((failures + 1))
            ;;
        esac
    fi
    rm -rf "$work/build"
done
[ "$failures" -eq 0 ]
