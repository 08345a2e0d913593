// The tones a peer of the demo world received, read where the peer got them: the RFC 4733
// telephone events its media port was sent (the launcher's recorder keeps those SRTP packets in
// sipp/PEER-rtp.log), decrypted with this test code's own SRTP and the keys of the
// peer's SDP (sipp/PEER-messages.log), not with the program's code; test thread.
#pragma once

#include "JobWorld.h"

#include <QString>

class PeerTones {
public:
    // The digits of the events that reached the peer ("number", "spy-agent1", "colleague") after
    // the first `fromRtpLogSize` characters of its recording, in order: one a event, however
    // many packets carried it.
    static QString received(const JobWorld &world, const QString &peer, qsizetype fromRtpLogSize = 0);
    // How far the peer's recording goes now: a mark for received().
    static qsizetype recorded(const JobWorld &world, const QString &peer);
};
