# shellcheck shell=bash
# The demo world's SIP peers, sourced by scripts/demo: the subscriber lines of the numbers that
# refuse, the supervision targets, the chat users, and the sipp and baresip peers the world starts
# (the RTP recorder, the refusing numbers, the team meeting's focus and invitation, the chat peer
# and the colleague). They read and set the launcher's variables.

# The refusing numbers as subscriber lines "number password role"; they share the demo number's
# password, which never leaves the demo's folder.
refusing_users() {
    local number code reason port media
    while read -r number code reason port media; do
        printf '%s %s number\n' "$number" "$1"
    done <<<"$REFUSING_NUMBERS"
    printf '%s %s number\n' "$RINGING_NUMBER" "$1"
}

# The supervision target of each demo agent as a subscriber line "spy-AGENT password role"; they
# share the demo number's password.
spy_users() {
    local user password role
    while read -r user password role; do
        [ "$role" = agent ] && printf 'spy-%s %s number\n' "$user" "$2"
    done <<<"$1"
    return 0
}

# Registers a peer's line with sipp from its port and lists it among the peers:
# register_peer LOG USER PASSWORD PORT [WHO], LOG naming its logs and record ("register-LOG"),
# WHO the peer in the message when it does not register (USER by default).
register_peer() {
    local log="register${1:+-$1}" user=$2 password=$3 port=$4 who=${5:-$2}
    sipp "${SIPP_PATIENCE[@]}" -sf "$DIR/sipp/register.xml" -i 127.0.0.1 -p "$port" -mp "$REGISTER_MEDIA_PORT" -m 1 -timeout 30 -nostdin \
        -s "$user" -au "$user" -ap "$password" \
        -trace_err -error_file "$DIR/sipp/$log-errors.log" "127.0.0.1:$SIP_PORT" >"$DIR/sipp/$log.log" 2>&1 &
    record "sipp-$log" $!
    wait $! || die "$who did not register: $(tail -5 "$DIR/sipp/$log-errors.log" 2>/dev/null)"
    PEERS+=("$user $password $port")
}

# Registers each agent's supervision target and starts its sipp, which answers call after call
# and echoes what it hears.
start_supervision_targets() {
    local target password role port="$SPY_SIP_PORT" media="$SPY_MEDIA_PORT"
    while read -r target password role; do
        register_peer "$target" "$target" "$2" "$port"
        sipp "${SIPP_PATIENCE[@]}" -sf "$DIR/sipp/demo-answerer.xml" -i 127.0.0.1 -p "$port" -s "$target" \
            -mi 127.0.0.1 -mp "$media" -rtp_echo -nostdin \
            -trace_msg -message_file "$DIR/sipp/$target-messages.log" \
            -trace_err -error_file "$DIR/sipp/$target-errors.log" >"$DIR/sipp/$target.log" 2>&1 &
        record "sipp-$target" $!
        port=$((port + 1))
        media=$((media + 10))
    done <<<"$(spy_users "$1" "$2")"
}

# Records the telephone events that reach the answering peers' media ports (the demo number's,
# each supervision target's, the colleague's) in sipp/NAME-rtp.log, one packet a line: the tones
# a peer received, for a reader that decrypts them with the key of the peer's SDP.
start_rtp_recorder() {
    local -a ports=("$NUMBER_MEDIA_PORT=number" "$COLLEAGUE_MEDIA_PORT=colleague")
    local target password role media="$SPY_MEDIA_PORT"
    while read -r target password role; do
        ports+=("$media=$target")
        media=$((media + 10))
    done <<<"$(spy_users "$1" -)"
    python3 "$SIP_FILES/rtp-recorder.py" "$DIR/sipp" "${ports[@]}" >"$DIR/sipp/rtp-recorder.log" 2>&1 &
    record rtp-recorder $!
    wait_for 10 $! grep -q '^recording' "$DIR/sipp/rtp-recorder.log" ||
        die "the media recorder did not start: $(tail -5 "$DIR/sipp/rtp-recorder.log")"
}

# Registers each refusing number and starts its sipp, which refuses call after call.
start_refusing_numbers() {
    local number code reason port media
    while read -r number code reason port media; do
        register_peer "$code" "$number" "$1" "$port"
        # sipp reads a status line's code when it loads the scenario: the code is written in.
        sed -e "s|@CODE@|$code|" -e "s|@REASON@|${reason//-/ }|" "$SIP_FILES/demo-refuser.xml" >"$DIR/sipp/refuser-$code.xml"
        sipp "${SIPP_PATIENCE[@]}" -sf "$DIR/sipp/refuser-$code.xml" -i 127.0.0.1 -p "$port" -s "$number" -mi 127.0.0.1 -mp "$media" -nostdin \
            -trace_msg -message_file "$DIR/sipp/refuser-$code-messages.log" \
            -trace_err -error_file "$DIR/sipp/refuser-$code-errors.log" >"$DIR/sipp/refuser-$code.log" 2>&1 &
        record sipp-refuser-$code $!
    done <<<"$REFUSING_NUMBERS"
    register_peer "ringer" "$RINGING_NUMBER" "$1" "$RINGING_SIP_PORT"
    sipp "${SIPP_PATIENCE[@]}" -sf "$SIP_FILES/demo-ringer.xml" -i 127.0.0.1 -p "$RINGING_SIP_PORT" -s "$RINGING_NUMBER" \
        -mi 127.0.0.1 -mp "$RINGING_MEDIA_PORT" -nostdin \
        -trace_msg -message_file "$DIR/sipp/ringer-messages.log" \
        -trace_err -error_file "$DIR/sipp/ringer-errors.log" >"$DIR/sipp/ringer.log" 2>&1 &
    record sipp-ringer $!
}

# The chat peer and the team meeting as subscriber lines "user password role" when chat is on;
# they share the demo number's password.
chat_users() {
    [ -z "$CHAT" ] || printf '%s %s number\n%s %s number\n' "$CHAT_PEER" "$1" "$MEETING_USER" "$1"
    return 0
}

# The team meeting's focus: registered, then answering the calls to the meeting, their
# subscriptions and the messages to its room, on the port it registered (MEETING_PID names it).
start_meeting_focus() {
    register_peer "meeting" "$MEETING_USER" "$1" "$MEETING_SIP_PORT"
    sipp "${SIPP_PATIENCE[@]}" -sf "$SIP_FILES/demo-meeting-focus.xml" -i 127.0.0.1 -p "$MEETING_SIP_PORT" -s "$MEETING_USER" \
        -mi 127.0.0.1 -mp "$MEETING_MEDIA_PORT" -rtp_echo -nostdin \
        -trace_msg -message_file "$DIR/sipp/meeting-messages.log" -trace_err -error_file "$DIR/sipp/meeting-errors.log" \
        >"$DIR/sipp/meeting.log" 2>&1 &
    record sipp-meeting $!
    MEETING_PID=$!
}

# Once a demo user has signed in, the team lead's invitation to the team meeting goes to that
# user (once a demo): a meeting from now to an hour from now, at the meeting's address. A
# registrar that does not know the user yet (its binding moving to the other edge as the
# program signs in) answers 404: the invitation is sent again a few seconds later, ten times
# at most.
invite_to_meeting() {
    local user password registrar port start end
    [ $((SECONDS - MEETING_LAST_TRY)) -ge "$MEETING_RETRY_SECONDS" ] || return 0
    user="$(signed_in_user)"
    [ -n "$user" ] && [ "$user" != "$COLLEAGUE" ] || return 0
    awk -v u="$user" '$1 == u { found = 1 } END { exit !found }' <<<"$DEMO_USERS" || return 0
    MEETING_LAST_TRY="$SECONDS"
    MEETING_TRIES=$((MEETING_TRIES + 1))
    password="$(awk -v u="$MEETING_ORGANIZER" '$1 == u { print $2 }' <<<"$DEMO_USERS")"
    registrar="$(edge_port_of "$user")"
    port="$(next_free_ports "$LAST_CALLER_SIP_PORT" $CALLER_SIP_PORTS 1)"
    [ -n "$port" ] || { say "No free port is left to invite $user to the team meeting."; MEETING_INVITED="$user"; return 0; }
    LAST_CALLER_SIP_PORT="$port"
    start="$(date -u +%Y%m%dT%H%M%SZ)"
    end="$(date -u -d '+1 hour' +%Y%m%dT%H%M%SZ)"
    sipp "${SIPP_PATIENCE[@]}" -sf "$SIP_FILES/demo-meeting-invitation.xml" -i 127.0.0.1 -p "$port" -mp "$REGISTER_MEDIA_PORT" -m 1 -timeout 30 -nostdin \
        -s "$user" -au "$MEETING_ORGANIZER" -ap "$password" \
        -key organizer "$MEETING_ORGANIZER" -key meeting "sip:$MEETING_USER@127.0.0.1" -key start "$start" -key end "$end" \
        -key uid "team-meeting-$start@demo" \
        -trace_msg -message_file "$DIR/sipp/meeting-invitation-messages.log" \
        -trace_err -error_file "$DIR/sipp/meeting-invitation-errors.log" "127.0.0.1:$registrar" >"$DIR/sipp/meeting-invitation.log" 2>&1 &
    record sipp-meeting-invitation $!
    if wait $!; then
        MEETING_INVITED="$user"
        say "The team lead's invitation to the team meeting reached $user."
    elif [ "$MEETING_TRIES" -ge 10 ]; then
        MEETING_INVITED="$user"
        say "The team meeting's invitation did not reach $user: $({ grep -h -o -m1 -E 'received .SIP/2.0 [0-9]{3}[^?]*' \
            "$DIR/sipp/meeting-invitation-errors.log" 2>/dev/null || true; } | tail -1) (sipp/meeting-invitation-*.log)"
    fi
}

# The demo number's chat peer: registered, then answering message after message on the port it
# registered, through whichever edge brought each one (CHAT_PEER_PID names it).
start_chat_peer() {
    register_peer "chat" "$CHAT_PEER" "$1" "$CHAT_SIP_PORT"
    sipp "${SIPP_PATIENCE[@]}" -sf "$SIP_FILES/demo-chat-peer.xml" -i 127.0.0.1 -p "$CHAT_SIP_PORT" -s "$CHAT_PEER" -au "$CHAT_PEER" -ap "$1" \
        -mi 127.0.0.1 -mp "$CHAT_MEDIA_PORT" -nostdin \
        -trace_msg -message_file "$DIR/sipp/chat-messages.log" -trace_err -error_file "$DIR/sipp/chat-errors.log" \
        >"$DIR/sipp/chat.log" 2>&1 &
    record sipp-chat $!
    CHAT_PEER_PID=$!
}

# The colleague's line: registered as that demo user, then answering on the port it registered,
# as the demo number answers (hold, tones, transfer), call after call.
start_colleague() {
    register_peer "colleague" "$COLLEAGUE" "$1" "$COLLEAGUE_SIP_PORT"
    sipp "${SIPP_PATIENCE[@]}" -sf "$DIR/sipp/demo-answerer.xml" -i 127.0.0.1 -p "$COLLEAGUE_SIP_PORT" -s "$COLLEAGUE" \
        -mi 127.0.0.1 -mp "$COLLEAGUE_MEDIA_PORT" -rtp_echo -nostdin \
        -trace_msg -message_file "$DIR/sipp/colleague-messages.log" -trace_err -error_file "$DIR/sipp/colleague-errors.log" \
        >"$DIR/sipp/colleague.log" 2>&1 &
    record sipp-colleague $!
}
