#!/bin/sh
# The configure-time check of the crash-report address takes what the reporter can use (https,
# a public key of 32 lower-case hexadecimal digits, a host, a numeric project) or nothing, and a
# configure with any other address stops with the reason. Usage: crash_dsn_check.sh SOURCE_DIR
source_dir=$1
failures=0
key=0123456789abcdef0123456789abcdef

reason() {
    cmake -DSOURCE_DIR="$source_dir" -DTEXT="$1" -P "$source_dir/tests/cmake/crash_dsn_reason.cmake"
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

accepted ""
accepted "   "
accepted "https://$key@crash.example.org/42"
accepted " https://$key@crash.sim.test:8443/7 "

refused "http://$key@crash.example.org/42" "https"
refused "https://crash.example.org/42" "public key"
refused "https://0123456789ABCDEF0123456789ABCDEF@crash.example.org/42" "public key"
refused "https://0123456789abcdef@crash.example.org/42" "public key"
refused "https://${key}0@crash.example.org/42" "public key"
refused "https://$key:secret@crash.example.org/42" "public key"
refused "https://$key@/42" "host"
refused "https://$key@crash.example.org" "host"
refused "https://$key@crash.example.org/" "project"
refused "https://$key@crash.example.org/project" "project"
refused "https://$key@crash.example.org/42?x=1" "project"
refused "https://$key@crash.example.org/api/42" "project"

# The real configure stops at the check, before any library is looked for.
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
for variable in RURU_CRASH_REPORT_DSN RURU_DEMO_CRASH_REPORT_DSN; do
    dsn="http://$key@crash.example.org/42"
    # CMake wraps its message: the words are compared with single blanks between them.
    if out=$(cmake -S "$source_dir" -B "$work/build" -D$variable="$dsn" 2>&1); then
        echo "FAIL: configure with $variable '$dsn' succeeded"
        failures=$((failures + 1))
    else
        out=$(printf '%s' "$out" | tr -s ' \n' '  ')
        case "$out" in
        *"$variable \"$dsn\" is no crash-report address: it is not an https address"*) ;;
        *)
            echo "FAIL: configure with $variable '$dsn' failed without the address message: $out"
            failures=$((failures + 1))
            ;;
        esac
    fi
    rm -rf "$work/build"
done
[ "$failures" -eq 0 ]
