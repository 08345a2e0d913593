// What the real engine's media tests share: a journal of the core, sipp scenarios that answer
// or offer a media line of the test's, RTP packets read and written after RFC 3550, G.711
// mu-law after the ITU-T reference; test thread. Included by one test program each.
#pragma once

#include "sdk/Call.h"
#include "sdk/CallListener.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/LoggingService.h"

#include <QHostAddress>
#include <QString>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tavrel;

namespace {
class Journal : public CoreListener, public LoggingServiceListener {
public:
    void onLogMessageWritten(const std::shared_ptr<LoggingService> &, const std::string &domain, LogLevel level,
                             const std::string &message) override {
        std::lock_guard lock(mutex);
        log.push_back(domain + ' ' + std::to_string(int(level)) + ' ' + message);
    }
    void onCallStateChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &, Call::State state,
                            const std::string &) override {
        calls.push_back(state);
    }
    void onDtmfReceived(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &, int dtmf) override {
        digits += QChar(dtmf);
    }
    bool seen(Call::State state) const { return std::find(calls.begin(), calls.end(), state) != calls.end(); }
    std::vector<Call::State> calls;
    QString digits;
    std::mutex mutex;
    std::vector<std::string> log;
};

// An answerer whose SDP names the given media line and port (sipp's own [media_port] or a
// port of the test). The SDES key of the offer is kept as [$key].
QString answeringScenario(const QString &media) {
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="answer">
  <recv request="INVITE" crlf="true">
    <action><ereg regexp="inline:([A-Za-z0-9+/=]+)|$" search_in="body" check_it="false" assign_to="whole,key"/></action>
  </recv>
  <Reference variables="whole,key"/>
  <send retrans="500"><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Content-Type: application/sdp
Content-Length: [len]

v=0
o=sipp 1 1 IN IP4 127.0.0.1
s=-
c=IN IP4 127.0.0.1
t=0 0
)"_s + media + uR"(
]]></send>
  <recv request="ACK" crlf="true"/>
  <recv request="BYE"/>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
</scenario>
)"_s;
}

// A caller offering audio with the given media line; it expects the final answer `code`
// (after a 180 for anything but 488) and acknowledges it.
QString offeringScenario(const QString &media, int code) {
    const QString ringing = code == 488 ? QString() : u"  <recv response=\"180\"/>\n"_s;
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="offer">
  <send retrans="500"><![CDATA[
INVITE sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:bob@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:alice@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:bob@[local_ip]:[local_port]>
Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

v=0
o=bob 1 1 IN IP4 127.0.0.1
s=-
c=IN IP4 127.0.0.1
t=0 0
)"_s + media + uR"(
]]></send>
  <recv response="100" optional="true"/>
)"_s + ringing + uR"(  <recv response="%1"/>
  <send><![CDATA[
ACK sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:bob@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 1 ACK
Max-Forwards: 70
Content-Length: 0

]]></send>
</scenario>
)"_s.arg(code);
}

// G.711 mu-law to linear after the ITU-T reference (bias 0x84), for what the far end hears.
int ulawToLinear(uchar u) {
    u = uchar(~u);
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return (u & 0x80) ? (0x84 - t) : (t - 0x84);
}

// Linear to G.711 mu-law after the ITU-T reference, for what the far end sends.
uchar linearToUlaw(int sample) {
    const int sign = sample < 0 ? 0x80 : 0;
    int magnitude = std::min(std::abs(sample), 32635) + 0x84;
    int exponent = 7;
    for (int mask = 0x4000; exponent > 0 && !(magnitude & mask); mask >>= 1)
        --exponent;
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return uchar(~(sign | (exponent << 4) | mantissa));
}

quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
    return probe.localPort();
}

// One RTP packet as RFC 3550 section 5.1 lays it out.
struct RtpPacket {
    int payloadType = 0;
    bool marker = false;
    quint16 sequence = 0;
    quint32 timestamp = 0;
    quint32 ssrc = 0;
    QByteArray payload;

    static std::optional<RtpPacket> read(const QByteArray &data) {
        if (data.size() < 12 || (uchar(data[0]) >> 6) != 2)
            return std::nullopt;
        RtpPacket p;
        const int csrcs = uchar(data[0]) & 0x0F;
        p.marker = uchar(data[1]) & 0x80;
        p.payloadType = uchar(data[1]) & 0x7F;
        p.sequence = qFromBigEndian<quint16>(data.constData() + 2);
        p.timestamp = qFromBigEndian<quint32>(data.constData() + 4);
        p.ssrc = qFromBigEndian<quint32>(data.constData() + 8);
        p.payload = data.mid(12 + 4 * csrcs);
        return p;
    }
    QByteArray write() const {
        QByteArray out(12, '\0');
        out[0] = char(0x80);
        out[1] = char((marker ? 0x80 : 0) | payloadType);
        qToBigEndian<quint16>(sequence, out.data() + 2);
        qToBigEndian<quint32>(timestamp, out.data() + 4);
        qToBigEndian<quint32>(ssrc, out.data() + 8);
        return out + payload;
    }
};
// Stands between our RTP port and sipp's RTP echo: drops every n-th packet of ours on the
// way, sends the echoes on under another SSRC (so they come from a source of their own), and
// answers each of our sender reports 100 ms later with a receiver report after RFC 3550
// section 6.4.2: the share it dropped since its last report, LSR from the sender report and a
// DLSR of 50 ms, so that the round trip we measure is the other 50 ms plus the way there.
} // namespace
