#!/usr/bin/env bash
# The demo launcher end to end, on the test run's X server: without a display it refuses; with
# one it starts its parts, signs agent1 in (kamailio saves the binding), dials the demo number
# from the program (the INVITE reaches kamailio over TLS and sipp answers it), shows the demo
# number's call to the user in the calls window, and on SIGTERM
# leaves none of the processes it printed alive and no folder behind.
set -euo pipefail
ROOT="$1"
# The launcher runs the demo program and simulator of the tree under test, built with it.
export RURU_DEMO_BUILD="$2"
OUT="$(mktemp -d /tmp/demo-launcher-test.XXXXXX)"
LAUNCHER=""
NUMBER="+15550123001"
cleanup() {
    # Only what this test started, by its pid: the launcher stops its own parts.
    if [ -n "$LAUNCHER" ] && kill -0 "$LAUNCHER" 2>/dev/null; then
        kill -TERM "$LAUNCHER" 2>/dev/null || true
        wait "$LAUNCHER" 2>/dev/null || true
    fi
    rm -rf "$OUT"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- launcher" >&2
    cat "$OUT/launcher.out" >&2 || true
    if [ -n "${FOLDER:-}" ] && [ -d "$FOLDER" ]; then
        for log in kamailio.log program.log sipp/number-errors.log commands.log; do
            echo "--- $log" >&2
            tail -40 "$FOLDER/$log" >&2 2>/dev/null || true
        done
    fi
    exit 1
}
# until SECONDS COMMAND...: polls the command while the launcher runs.
until_true() {
    local seconds="$1"
    shift
    for _ in $(seq $((seconds * 5))); do
        "$@" && return 0
        kill -0 "$LAUNCHER" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}

# 1. No display: said so, non-zero, before anything is built or started.
before="$(ls -d /tmp/rururarezov-demo.* 2>/dev/null || true)"
if env -u DISPLAY -u WAYLAND_DISPLAY "$ROOT/scripts/demo" >"$OUT/nodisplay.out" 2>&1; then
    fail "started without a display"
fi
grep -q "no display" "$OUT/nodisplay.out" || fail "no display not reported: $(cat "$OUT/nodisplay.out")"
[ "$(ls -d /tmp/rururarezov-demo.* 2>/dev/null || true)" = "$before" ] || fail "a folder was made without a display"

# 2. Started on the X server of the test run, agent1 signed in by the launcher.
[ -n "${DISPLAY:-}" ] || fail "the test needs the X server of scripts/test (DISPLAY)"
export QT_QPA_PLATFORM=xcb
"$ROOT/scripts/demo" --sign-in agent1 >"$OUT/launcher.out" 2>&1 &
LAUNCHER=$!
until_true 600 grep -qx ready "$OUT/launcher.out" || fail "the launcher did not get ready"
FOLDER="$(awk '$1 == "folder" { print $2 }' "$OUT/launcher.out")"
[ -d "$FOLDER" ] || fail "no folder printed"
grep -q "^  agent1 agent1-demo-secret agent" "$OUT/launcher.out" || fail "the demo users are not printed"
grep -q "$NUMBER" "$OUT/launcher.out" || fail "the demo number is not printed"
for part in platform-sim kamailio sipp-number dbus-daemon gnome-keyring rururarezov; do
    grep -q "^pid $part [0-9]" "$OUT/launcher.out" || fail "no pid printed for $part"
done
until_true 120 grep -q 'SAVED <sip:agent1@' "$FOLDER/kamailio.log" || fail "agent1 did not register"
grep -q 'IN REGISTER tls ' "$FOLDER/kamailio.log" || fail "the registration did not come over TLS"

# 3. The program dials the demo number; the call is answered and acknowledged. The platform
# session follows the registration by a moment, and a number cannot be checked against the
# do-not-call list before it: a call asked for meanwhile is refused, as it would be for a person,
# who asks again.
for _ in $(seq 8); do
    echo "call $NUMBER" >"$FOLDER/control"
    until_true 15 grep -q "IN INVITE tls sip:$NUMBER@" "$FOLDER/kamailio.log" && break
done
grep -q "IN INVITE tls sip:$NUMBER@" "$FOLDER/kamailio.log" || fail "no INVITE for the demo number"
until_true 120 grep -q '^ACK ' "$FOLDER/sipp/number-messages.log" || fail "the demo number's answer was not acknowledged"

# 4. The demo number calls the signed-in user: the call rings and shows in the calls window.
echo ring >"$FOLDER/control"
# The program's own log, under its data folder, has it.
until_true 120 grep -rqs "an incoming call rings: shown in the calls window" "$FOLDER/data" ||
    fail "the incoming call was not shown"

# 5. Stopped with SIGTERM: every process it printed has ended and its folder is gone.
kill -TERM "$LAUNCHER"
for _ in $(seq 600); do
    kill -0 "$LAUNCHER" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$LAUNCHER" 2>/dev/null && fail "the launcher did not end on SIGTERM"
wait "$LAUNCHER" || true
LAUNCHER=""
alive=""
while read -r _ name pid; do
    [ -e "/proc/$pid" ] && [ "$(awk '{ sub(/^.*\) /, ""); print $1 }' "/proc/$pid/stat" 2>/dev/null)" != Z ] &&
        alive="$alive $name:$pid"
done < <(grep '^pid ' "$OUT/launcher.out")
[ -z "$alive" ] || fail "still running after the stop:$alive"
[ ! -e "$FOLDER" ] || fail "$FOLDER is left"
echo "PASS"
