#!/usr/bin/env python3
"""Records the telephone-event packets that reach the demo's answering peers on their media
ports, as the wire carries them, for a reader that checks which tones a peer received (it
decrypts them with the key of the peer's SDP).

    rtp-recorder.py FOLDER PORT=NAME [PORT=NAME ...]

Listens on the loopback interface of the network namespace it runs in (a packet socket: root of
that namespace) and appends one line a datagram sent to a named port to FOLDER/NAME-rtp.log:
"SECONDS SOURCE-PORT HEX-PAYLOAD", written whole and flushed, so that a reader never meets half
a line. Only RTP packets of payload type 101 (telephone events at 8 kHz, as the peers answer
them) are kept: the RTP header travels in clear under SRTP, and the audio would make the log
grow by the call. The peers' own sockets are untouched: sipp still echoes what it receives.
Ends on SIGTERM.
"""
import os
import signal
import socket
import struct
import sys
import time

ETH_P_ALL = 0x0003
TELEPHONE_EVENT = 101
PACKET_OUTGOING = 4  # loopback shows each datagram twice: as sent and as received


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    folder = sys.argv[1]
    names = {}
    for spec in sys.argv[2:]:
        port, _, name = spec.partition("=")
        if not port.isdigit() or not name:
            sys.stderr.write("rtp-recorder: not PORT=NAME: %s\n" % spec)
            return 2
        names[int(port)] = name
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    capture = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    capture.bind(("lo", 0))
    logs = {}
    old_umask = os.umask(0o077)
    try:
        for port, name in names.items():
            logs[port] = open(os.path.join(folder, name + "-rtp.log"), "a", buffering=1)
    finally:
        os.umask(old_umask)
    print("recording", flush=True)
    while True:
        frame, address = capture.recvfrom(65535)
        if address[2] == PACKET_OUTGOING or len(frame) < 14 + 20 + 8:
            continue
        # Loopback frames carry an Ethernet header of zeros; IPv4 only (the demo's peers).
        if frame[12:14] != b"\x08\x00":
            continue
        ip = frame[14:]
        if ip[0] >> 4 != 4 or ip[9] != socket.IPPROTO_UDP:
            continue
        header = (ip[0] & 0x0F) * 4
        source, target, length = struct.unpack("!HHH", ip[header:header + 6])
        log = logs.get(target)
        if log is None:
            continue
        payload = ip[header + 8:header + length]
        if len(payload) < 12 or payload[0] >> 6 != 2 or payload[1] & 0x7F != TELEPHONE_EVENT:
            continue
        log.write("%.6f %d %s\n" % (time.time(), source, payload.hex()))


if __name__ == "__main__":
    sys.exit(main())
