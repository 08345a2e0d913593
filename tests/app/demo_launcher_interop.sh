#!/usr/bin/env bash
# The demo launcher end to end, on the test run's X server: without a display it refuses; with
# one it starts its parts, signs agent1 in (kamailio saves the binding), lists the numbers the
# pre-dial gate guards and the voicemail-drop campaign, dials the demo number from the program
# (the INVITE reaches kamailio over TLS and sipp answers it), shows the drop control, gives the
# demo number's local time on its card and stops the calling-hours number at the dialer; the demo number's call to the user shows in the calls
# window, agent mode sets the agent's availability on it (the strip says so after the call), the
# call ends at the caller when the agent hangs up, and two calls in a row both ring; on
# SIGTERM it says so, leaves none of the processes it printed alive and no folder behind, and
# with --keep-logs the logs stay where it says, without the demo's secrets; the peers stay
# registered past their registration's expiry (a minute here). With --chat, a message
# sent from the call's conversation to the demo number reaches its chat peer, comes back
# delivered and then read (the peer's own notifications), and the peer's reply shows.
# The screens are read and driven over the demo program's inspection channel (app/DemoInspector.h).
set -euo pipefail
ROOT="$1"
# The launcher runs the demo program and simulator of the tree under test, built with it.
export RURU_DEMO_BUILD="$2"
OUT="$(mktemp -d /tmp/demo-launcher-test.XXXXXX)"
LAUNCHER=""
NUMBER="+12125550101"
KEPT=""
cleanup() {
    # Only what this test started, by its pid: the launcher stops its own parts.
    if [ -n "$LAUNCHER" ] && kill -0 "$LAUNCHER" 2>/dev/null; then
        kill -TERM "$LAUNCHER" 2>/dev/null || true
        wait "$LAUNCHER" 2>/dev/null || true
    fi
    rm -rf "$OUT"
    [ -z "$KEPT" ] || rm -rf "$KEPT"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- launcher" >&2
    cat "$OUT/launcher.out" >&2 || true
    if [ -n "${FOLDER:-}" ] && [ -d "$FOLDER" ]; then
        for log in kamailio.log program.log sipp/number-errors.log sipp/caller.log sipp/chat-errors.log commands.log; do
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
# The demo program's inspection channel: one JSON request, one JSON answer (a line each).
cat >"$OUT/inspect.py" <<'PY'
import json, socket, sys
path, request = sys.argv[1], json.loads(sys.argv[2])
with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
    s.settimeout(20)
    s.connect(path)
    s.sendall(json.dumps(request).encode() + b"\n")
    answer = b""
    while not answer.endswith(b"\n"):
        chunk = s.recv(65536)
        if not chunk:
            break
        answer += chunk
reply = json.loads(answer)
field = sys.argv[3] if len(sys.argv) > 3 else None
value = reply if field is None else reply.get(field)
print(value if isinstance(value, str) else json.dumps(value))
PY
# inspect REQUEST [FIELD]: the answer, or one field of it.
inspect() { /usr/bin/python3 "$OUT/inspect.py" "$INSPECT" "$@" 2>/dev/null; }
shown() { [ "$(inspect "{\"op\":\"find\",\"name\":\"$1\"${2:+,\"window\":\"$2\"}}" shown)" = true ]; }
text_of() { inspect "{\"op\":\"find\",\"name\":\"$1\"${2:+,\"window\":\"$2\"}}" text; }
# A click acts only on a shown, enabled item, so a refused one is tried again (until_true): the
# button may be shown a moment before it takes clicks on a loaded machine.
click() { [ "$(inspect "{\"op\":\"click\",\"name\":\"$1\"${2:+,\"window\":\"$2\"}}" ok)" = true ]; }
# The pid of the latest sipp the launcher started for a call to the user.
latest_caller() { awk '$1 == "pid" && $2 == "sipp-caller" { pid = $3 } END { print pid }' "$OUT/launcher.out"; }
ended() { [ ! -e "/proc/$1" ] || [ "$(awk '{ sub(/^.*\) /, ""); print $1 }' "/proc/$1/stat" 2>/dev/null)" = Z ]; }
calls_ringing() { # calls_ringing N...: each of these calls' caller got the user's 180
    local n
    for n in "$@"; do grep -qs '^SIP/2.0 180 ' "$FOLDER/sipp/caller-$n-messages.log" || return 1; done
}

# 1. No display: said so, non-zero, before anything is built or started.
# Its folder would go under a temporary folder of this run's own: the other demo worlds of a
# test run (the job suite's) make theirs under /tmp meanwhile.
mkdir -p "$OUT/nodisplay-tmp"
if env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$OUT/nodisplay-tmp" "$ROOT/scripts/demo" >"$OUT/nodisplay.out" 2>&1; then
    fail "started without a display"
fi
grep -q "no display" "$OUT/nodisplay.out" || fail "no display not reported: $(cat "$OUT/nodisplay.out")"
[ -z "$(ls -A "$OUT/nodisplay-tmp")" ] || fail "a folder was made without a display"

# 2. Started on the X server of the test run, agent1 signed in by the launcher.
[ -n "${DISPLAY:-}" ] || fail "the test needs the X server of scripts/test (DISPLAY)"
export QT_QPA_PLATFORM=xcb
# The peers register for a minute, kamailio's shortest (an hour by default): step 4b calls the
# demo number after its first registration has expired.
RURU_DEMO_PEER_EXPIRES=60 "$ROOT/scripts/demo" --sign-in agent1 --keep-logs --chat >"$OUT/launcher.out" 2>&1 &
LAUNCHER=$!
until_true 600 grep -qx ready "$OUT/launcher.out" || fail "the launcher did not get ready"
PEERS_REGISTERED_BY=$SECONDS
FOLDER="$(awk '$1 == "folder" { print $2 }' "$OUT/launcher.out")"
[ -d "$FOLDER" ] || fail "no folder printed"
INSPECT="$(awk '$1 == "inspect" { print $2 }' "$OUT/launcher.out")"
KEPT="$(sed -n 's/^  (copied to \(.*\) when the demo ends)$/\1/p' "$OUT/launcher.out")"
[ -n "$KEPT" ] || fail "--keep-logs does not say where the logs go"
# What the launcher tells a newcomer beside the users: what the FIFO takes, the guarded numbers
# (the calling-hours one in a zone where it is night now), the drop campaign.
grep -q '^The control FIFO takes one line at a time: "ring" (as c), "call ADDRESS" (the program calls it), "quit" (as q);$' \
    "$OUT/launcher.out" || fail "the control FIFO's lines are not said"
grep -q '^  for fault drills: "stop kamailio", "start kamailio", "kill program" (SIGKILL), "start program", "crash program",$' \
    "$OUT/launcher.out" || fail "the control FIFO's lines are not said"
# How crash reports and updates are reached in the demo.
grep -q '^Crash reports: Help > Privacy > "Send crash reports" on, then the FIFO line "crash program" (its test crash) and$' \
    "$OUT/launcher.out" || fail "the launcher does not say how crash reports are tried"
grep -q '^Updates: Settings > Updates > "Check now" finds the simulator'"'"'s release' "$OUT/launcher.out" ||
    fail "the launcher does not say how updates are tried"
grep -q '^  "link down", "link up", "stop edge CODE", "start edge CODE" (one edge'"'"'s registrar: eu1 us1),$' "$OUT/launcher.out" ||
    fail "the control FIFO's lines are not said"
grep -q '^  "platform fails", "platform returns" (every outcome answered 503, then answered again):$' "$OUT/launcher.out" ||
    fail "the control FIFO's lines are not said"
grep -q '^  +17135550199 is on the do-not-call list$' "$OUT/launcher.out" || fail "the do-not-call number is not listed"
HOURS_LINE="$(grep '^  +[0-9]* is outside its calling hours (09:00-17:00 in ' "$OUT/launcher.out")" ||
    fail "no calling-hours number listed"
HOURS_NUMBER="$(awk '{ print $1 }' <<<"$HOURS_LINE")"
HOURS_ZONE="$(sed 's/.* in \([^,]*\), .*/\1/' <<<"$HOURS_LINE")"
hour_there="$(TZ="$HOURS_ZONE" date +%-H)"
[ "$hour_there" -lt 9 ] || [ "$hour_there" -ge 17 ] || fail "$HOURS_NUMBER is within its hours now ($hour_there h in $HOURS_ZONE)"
grep -q '^Voicemail drop: campaign spring-offer ' "$OUT/launcher.out" || fail "the voicemail-drop campaign is not listed"
grep -q "^  agent1 agent1-demo-secret agent" "$OUT/launcher.out" || fail "the demo users are not printed"
grep -q "$NUMBER" "$OUT/launcher.out" || fail "the demo number is not printed"
grep -q '^Chat is on: a message to the demo number ' "$OUT/launcher.out" || fail "the launcher does not say chat is on"
for part in platform-sim kamailio sipp-number sipp-chat dbus-daemon gnome-keyring rururarezov; do
    grep -q "^pid $part [0-9]" "$OUT/launcher.out" || fail "no pid printed for $part"
done
until_true 120 grep -q 'SAVED <sip:agent1@' "$FOLDER/kamailio.log" || fail "agent1 did not register"
grep -q 'IN REGISTER tls ' "$FOLDER/kamailio.log" || fail "the registration did not come over TLS"

# 3. The program dials the demo number; the call is answered and acknowledged. The platform
# session follows the registration by a moment, and a number cannot be checked against the
# do-not-call list before it: a call asked for meanwhile is refused ("Call not placed", and a
# line in the program's log), as it would be for a person, who asks again. Only a refused ask is
# made again: one still on its way (the launcher hands a line on between its other work, which
# a peer's invitation holds up for seconds, and the program holds the check while the session
# opens) would become a second call.
refusals() { { grep -rhs 'CliModel]: Call to .* not placed: ' "$FOLDER/data" || true; } | wc -l; }
dialled() { grep -q "IN INVITE tls sip:$NUMBER@" "$FOLDER/kamailio.log"; }
placed_or_refused() { dialled || [ "$(refusals)" -gt "$1" ]; }
for _ in $(seq 8); do
    refused="$(refusals)"
    echo "call $NUMBER" >"$FOLDER/control"
    until_true 120 placed_or_refused "$refused" || break
    dialled && break
done
dialled || fail "no INVITE for the demo number"
until_true 120 grep -q '^ACK ' "$FOLDER/sipp/number-messages.log" || fail "the demo number's answer was not acknowledged"
# 3b. Chat during the call: the call's conversation, a text typed and sent with Return. The chat
# peer gets it (as CPIM asking for notifications) and answers its notifications, which the
# program takes: the message shows delivered, then read; the peer's reply shows under it.
REPLY="Got it, thanks! The demo number read your message."
until_true 30 click chatPanelButton callsWindow || fail "cannot open the call's conversation"
until_true 60 shown sendingTextArea callsWindow || fail "no composer in the call's conversation"
inspect '{"op":"focus","name":"sendingTextArea","window":"callsWindow"}' >/dev/null
inspect '{"op":"type","name":"sendingTextArea","window":"callsWindow","text":"Hello from agent1"}' >/dev/null
until_true 10 bash -c '[ "$1" = "Hello from agent1" ]' _ "$(text_of sendingTextArea callsWindow)" ||
    fail "the composer holds \"$(text_of sendingTextArea callsWindow)\""
inspect '{"op":"key","name":"sendingTextArea","window":"callsWindow","key":"Return"}' >/dev/null
until_true 60 grep -qs 'Hello from agent1' "$FOLDER/sipp/chat-messages.log" || fail "the chat peer got no message"
grep -qs '^Content-Type: message/cpim' "$FOLDER/sipp/chat-messages.log" || fail "the message was not sent as CPIM"
grep -qs '^imdn.Disposition-Notification: positive-delivery, display' "$FOLDER/sipp/chat-messages.log" ||
    fail "the message asks for no notifications"
delivery_icon() { inspect '{"op":"property","name":"chatMessageDeliveryIcon","window":"callsWindow","property":"source"}' value; }
read_shown() { [[ "$(delivery_icon)" == *checks* ]]; }
until_true 60 read_shown || fail "the message does not show read: its mark is $(delivery_icon)"
# The peer wrote both notifications itself (CSeq 101/102 delivered, 201/202 displayed).
grep -qs '^CSeq: 10[12] MESSAGE' "$FOLDER/sipp/chat-messages.log" || fail "the peer sent no delivered notification"
grep -qs '^CSeq: 20[12] MESSAGE' "$FOLDER/sipp/chat-messages.log" || fail "the peer sent no displayed notification"
reply_shown() { inspect '{"op":"texts","window":"callsWindow"}' items | grep -qF "$REPLY"; }
until_true 60 reply_shown || fail "the peer's reply does not show in the conversation"
! grep -qs 'SIP/2.0 4[0-9][0-9] \|SIP/2.0 5[0-9][0-9] ' <(grep -v '^SIP/2.0 407 ' "$FOLDER/sipp/chat-messages.log") ||
    fail "a chat request was refused: $(grep -v '^SIP/2.0 407 ' "$FOLDER/sipp/chat-messages.log" | grep -m1 'SIP/2.0 [45]')"
# The agent ends it; the after-call form, when it shows, is closed.
until_true 30 shown endCallButton callsWindow || fail "no End for the call to the demo number"
until_true 30 click endCallButton callsWindow || fail "cannot click End"
until_true 60 grep -q '^BYE sip:' "$FOLDER/sipp/number-messages.log" || fail "the demo number got no BYE"
until_true 10 shown afterCallClose main || true

# 4. The line's voicemail-drop campaign shows its messages in the main window between calls; a
# drop is offered only beside a call it can go into.
until_true 60 shown manageVoicemailButton main || fail "no voicemail messages control shown"
[ "$(text_of manageVoicemailButton main)" = "Messages…" ] || fail "the messages control reads: $(text_of manageVoicemailButton main)"
! shown dropVoicemailButton main || fail "a voicemail drop is offered with no call"

# 4b. A world runs longer than its peers' registrations last: once the demo number's first
# registration has expired, a call to it still reaches it (kamailio answered such a call 404 when
# the peers registered only once), is answered and ends at the peer.
wait_left=$((PEERS_REGISTERED_BY + 75 - SECONDS))
[ "$wait_left" -le 0 ] || sleep "$wait_left"
count_in() { grep -c "$1" "$2" || true; }
more_in() { [ "$(count_in "$1" "$2")" -gt "$3" ]; }
invites="$(count_in '^INVITE sip:' "$FOLDER/sipp/number-messages.log")"
acks="$(count_in '^ACK sip:' "$FOLDER/sipp/number-messages.log")"
byes="$(count_in '^BYE sip:' "$FOLDER/sipp/number-messages.log")"
echo "call $NUMBER" >"$FOLDER/control"
until_true 60 more_in '^INVITE sip:' "$FOLDER/sipp/number-messages.log" "$invites" ||
    fail "the demo number was not reached after its first registration expired (kamailio: $(grep "IN INVITE tls sip:$NUMBER@" "$FOLDER/kamailio.log" | tail -1))"
until_true 60 more_in '^ACK sip:' "$FOLDER/sipp/number-messages.log" "$acks" || fail "the second call's answer was not acknowledged"
until_true 30 click endCallButton callsWindow || fail "cannot click End on the second call"
until_true 60 more_in '^BYE sip:' "$FOLDER/sipp/number-messages.log" "$byes" || fail "the demo number got no BYE for the second call"
until_true 10 shown afterCallClose main || true

# 5. At the dialer each card gives the time where the number is (as the system's zone database
# has it): the demo number's, in New York; then the calling-hours number's, whose card also says
# calling is blocked, and Call places nothing.
until_true 60 shown dialerNumberInput main || fail "no dialer shown"
# The after-call form of the call before takes the digit keys (its outcomes' shortcuts) while it
# shows: closed first, then the number typed into an empty field.
dialer_holds() {
    if shown afterCallClose main; then
        click afterCallClose main
        return 1
    fi
    [ "$(text_of dialerNumberInput main)" = "$1" ] && return 0
    inspect '{"op":"key","name":"dialerNumberInput","key":"Ctrl+A"}' >/dev/null
    inspect '{"op":"key","name":"dialerNumberInput","key":"Backspace"}' >/dev/null
    inspect "{\"op\":\"type\",\"name\":\"dialerNumberInput\",\"text\":\"$1\"}" >/dev/null
    [ "$(text_of dialerNumberInput main)" = "$1" ]
}
local_time_shown() { # local_time_shown ZONE: the card reads the time there, this minute or the last
    local shown_time
    shown_time="$(text_of preDialLocalTime main)"
    [ "$shown_time" = "$(TZ="$1" date +%H:%M)" ] || [ "$shown_time" = "$(TZ="$1" date -d '-1 min' +%H:%M)" ]
}
until_true 60 dialer_holds "$NUMBER" || fail "the dialer holds \"$(text_of dialerNumberInput main)\", not $NUMBER"
until_true 60 local_time_shown America/New_York ||
    fail "the card of $NUMBER shows \"$(text_of preDialLocalTime main)\", not the time in New York"
until_true 60 dialer_holds "$HOURS_NUMBER" || fail "the dialer holds \"$(text_of dialerNumberInput main)\", not $HOURS_NUMBER"
until_true 60 local_time_shown "$HOURS_ZONE" ||
    fail "the card of $HOURS_NUMBER shows \"$(text_of preDialLocalTime main)\", not the time in $HOURS_ZONE"
until_true 30 shown preDialHoursNote main || fail "no calling-hours note on the card"
[ "$(text_of preDialHoursNote main)" = "It is outside calling hours there. Calling is blocked." ] ||
    fail "the calling-hours note reads: $(text_of preDialHoursNote main)"
# The gate refuses it: Call is dimmed, and Return in the field dials nothing either.
call_dimmed() { [ "$(inspect '{"op":"find","name":"dialerCallButton","window":"main"}' enabled)" = false ]; }
until_true 30 call_dimmed || fail "Call stays bright for $HOURS_NUMBER"
inspect '{"op":"key","name":"dialerNumberInput","key":"Return"}' >/dev/null
sleep 2
! grep -q "INVITE tls sip:$HOURS_NUMBER@" "$FOLDER/kamailio.log" || fail "$HOURS_NUMBER was dialled outside its calling hours"

# 6. The demo number calls the signed-in user: the call rings and shows in the calls window; the
# agent takes it and hangs up, and the caller's call ends with it (its sipp gets the BYE).
echo ring >"$FOLDER/control"
# The program's own log, under its data folder, has it.
until_true 120 grep -rqs "an incoming call rings: shown in the calls window" "$FOLDER/data" ||
    fail "the incoming call was not shown"
until_true 30 grep -q '^Call 1 rings at agent1\.$' "$OUT/launcher.out" || fail "the launcher did not say the call rang"
caller="$(latest_caller)"
until_true 30 shown acceptCallButton callsWindow || fail "no Answer in the calls window"
until_true 30 click acceptCallButton callsWindow || fail "cannot click Answer"
until_true 60 grep -qs '^SIP/2.0 200 ' "$FOLDER/sipp/caller-1-messages.log" || fail "the caller's call was not answered"
# On the call, agent mode sets the agent's availability: the platform takes the change, the
# selector shows it once confirmed, and after the call the statistics strip says the same.
until_true 30 shown agentModeButton callsWindow || fail "no agent-mode button on the call"
click agentModeButton callsWindow || fail "cannot open agent mode"
availability() { inspect '{"op":"property","name":"statusSelector","window":"callsWindow","property":"displayText"}' value; }
selector_enabled() { [ "$(inspect '{"op":"find","name":"statusSelector","window":"callsWindow"}' enabled)" = true ]; }
until_true 30 selector_enabled ||
    fail "the availability selector stays disabled: $(text_of sessionState callsWindow); $(grep -c 'agent/calls' "$FOLDER/sim-requests.log") call-state requests"
[ "$(availability)" = Available ] || fail "the selector reads $(availability), not Available"
availability_shown() { [ "$(availability)" = "$1" ] && selector_enabled; }
pick_next_availability() { # pick_next_availability NAME: one step down the list, until it shows NAME
    inspect '{"op":"focus","name":"statusSelector","window":"callsWindow"}' >/dev/null
    inspect '{"op":"key","name":"statusSelector","window":"callsWindow","key":"Down"}' >/dev/null
    until_true 20 availability_shown "$1"
}
pick_next_availability Wrap-up || fail "the selector reads $(availability), not Wrap-up"
pick_next_availability Break || fail "the selector reads $(availability), not Break"
grep -q '^POST /api/coaching/presence' "$FOLDER/sim-requests.log" || fail "the platform got no availability change"
until_true 30 shown endCallButton callsWindow || fail "no End in the calls window"
until_true 30 click endCallButton callsWindow || fail "cannot click End"
until_true 60 grep -qs '^BYE sip:' "$FOLDER/sipp/caller-1-messages.log" || fail "the caller got no BYE"
until_true 30 ended "$caller" || fail "the caller's call goes on after the agent hung up"
! grep -qs '^SIP/2.0 404 ' "$FOLDER/sipp/caller-1-messages.log" || fail "the caller answered the BYE 404"
strip_status_is() { [ "$(text_of agentStatsStatus main)" = "$1" ]; }
until_true 60 strip_status_is Break ||
    fail "after the call the statistics strip reads \"$(text_of agentStatsStatus main)\", not Break"

# 7. Two calls in a row: both ring, each from its own ports.
echo ring >"$FOLDER/control"
echo ring >"$FOLDER/control"
until_true 60 calls_ringing 2 3 || fail "two calls in a row did not both ring: $(tail -3 "$FOLDER/sipp/caller.log" 2>/dev/null)"
until_true 30 grep -q '^Call 3 rings at agent1\.$' "$OUT/launcher.out" || fail "the launcher did not say the third call rang"
grep -q '^Call 2 rings at agent1\.$' "$OUT/launcher.out" || fail "the launcher did not say the second call rang"
! grep -q 'could not ring\|has not rung' "$OUT/launcher.out" || fail "a call was said not to ring"

# 8. The program's log, from its start through these calls: no QML warning (an enum name
# registered twice, a binding or type error of a screen) and no refused presence subscription
# (the program subscribes to no one's presence).
PROGRAM_LOG="$(find "$FOLDER/data" -path '*/logs/*.log' -type f | head -1)"
[ -n "$PROGRAM_LOG" ] || fail "no log of the program's own"
# A refused subscription shows 10 s or more after the first call.
sleep 12
if grep -E 'name clash|qrc:/[^ ]*\.qml:[0-9]+' "$PROGRAM_LOG" | grep -q -E '\| (WARNING|ERROR|CRITICAL|FATAL) \|'; then
    fail "QML warnings in the program's log: $(grep -E 'name clash|qrc:/[^ ]*\.qml:[0-9]+' "$PROGRAM_LOG" | head -5)"
fi
! grep -q 'Subscription to presence' "$PROGRAM_LOG" || fail "$(grep 'Subscription to presence' "$PROGRAM_LOG" | head -1)"
! grep -q 'IN SUBSCRIBE ' "$FOLDER/kamailio.log" || fail "the program subscribed: $(grep 'IN SUBSCRIBE ' "$FOLDER/kamailio.log" | head -1)"

# 9. Stopped with SIGTERM: it says so, every process it printed has ended and its folder is gone.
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
grep -q '^Stopping the demo' "$OUT/launcher.out" || fail "the launcher did not say it stops"
grep -q "^The demo has stopped: every process it started has ended and $FOLDER is removed.$" "$OUT/launcher.out" ||
    fail "the launcher did not say it stopped"

# 10. The logs kept: the parts', the peers' and the program's, owner-only, and none of the demo's
# keys or password files.
grep -q "^Logs kept in $KEPT$" "$OUT/launcher.out" || fail "the launcher did not say where the logs are"
for log in kamailio.log sim-requests.log sipp/caller-1-messages.log; do
    [ -s "$KEPT/$log" ] || fail "$log was not kept"
done
find "$KEPT/data" -name '*.log*' -type f | grep -q . || fail "the program's own log was not kept"
[ "$(stat -c %a "$KEPT")" = 700 ] || fail "the kept logs' folder is not owner-only"
[ -z "$(find "$KEPT" \( -name '*.key' -o -name subscriber -o -name sign-in -o -name '*.pem' \) -print)" ] ||
    fail "secrets were kept with the logs: $(find "$KEPT" \( -name '*.key' -o -name subscriber -o -name '*.pem' \) -print)"
echo "PASS"
