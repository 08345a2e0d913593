/*
 * Gives a test what it needs to use sipp as a media peer and to handle RTP itself. The scenario
 * builders put the caller's media lines into a loopback session description and that into an
 * INVITE or a 200, so only the media part varies. The port from freeSippMediaPorts can go to
 * rtpEchoArguments, which has sipp send RTP back. The µ-law functions and RtpPacket build and read
 * the packets.
 */
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/TestSupport.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

QString loopbackDescription(const QString &user, int version, const QString &media) {
    // media comes without its last line break, which is added here. It is appended after arg(), so
    // percent signs in it stay untouched.
    return u"v=0\no=%1 1 %2 IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\nt=0 0\n"_s.arg(user).arg(version) + media +
           u'\n';
}

QString okWithDescription(const QString &description, bool makesDialog) {
    // Only an answer that creates the dialog adds the tag; a later request's To already has it.
    return uR"(SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:])"_s + (makesDialog ? u";tag=[pid]SIPpTag01[call_number]"_s : QString()) +
           uR"(
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Content-Type: application/sdp
Content-Length: [len]

)"_s + description;
}

QString answeringScenario(const QString &media) {
    // The "|$" alternative lets a body without a key match too, leaving key empty.
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="answer">
  <recv request="INVITE" crlf="true">
    <action><ereg regexp="inline:([A-Za-z0-9+/=]+)|$" search_in="body" check_it="false" assign_to="whole,key"/></action>
  </recv>
  <Reference variables="whole,key"/>
  <send retrans="500"><![CDATA[
)"_s + okWithDescription(loopbackDescription(u"sipp"_s, 1, media), /*makesDialog=*/true) +
           uR"(]]></send>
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

QString offeringScenario(const QString &media, int code) {
    // An offer refused with 488 never rings; for other codes the 180 is required.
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

)"_s + loopbackDescription(u"bob"_s, 1, media) +
           uR"(]]></send>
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

QStringList rtpEchoArguments(quint16 port) {
    // The echo also serves the port two above -mp, which is why freeSippMediaPorts looks at
    // neighbouring ports.
    return {u"-mi"_s, u"127.0.0.1"_s, u"-mp"_s, QString::number(port), u"-rtp_echo"_s};
}

int ulawToLinear(uchar u) {
    // µ-law bytes travel inverted: 0xCE becomes 0x31, exponent 3 and mantissa 1, so (8 + 132) << 3
    // = 1120, less 132 gives 988.
    u = uchar(~u);
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return (u & 0x80) ? (0x84 - t) : (t - 0x84);
}

uchar linearToUlaw(int sample) {
    const int sign = sample < 0 ? 0x80 : 0;
    // Clipping at 32635 keeps the sum with the bias of 132 within 32767.
    int magnitude = std::min(std::abs(sample), 32635) + 0x84;
    int exponent = 7;
    // Finds the highest set bit: 1000 + 132 = 1132 has it at 0x400, so exponent 3, mantissa 1 and
    // byte 0xCE.
    for (int mask = 0x4000; exponent > 0 && !(magnitude & mask); mask >>= 1)
        --exponent;
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return uchar(~(sign | (exponent << 4) | mantissa));
}

quint16 freeSippMediaPorts() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const quint16 first = freeLoopbackUdpPort();
        if (first == 0 || first > 65532)
            continue;
        bool free = true;
        for (quint16 port = first + 1; free && port < first + 4; ++port) {
            QUdpSocket probe;
            // The probe closes after each pass, so the ports are free but not reserved.
            free = probe.bind(QHostAddress::LocalHost, port, QAbstractSocket::DontShareAddress);
        }
        if (free)
            return first;
    }
    // After 100 failed attempts a single port has to do, its neighbours unchecked.
    return freeLoopbackUdpPort();
}

std::optional<RtpPacket> RtpPacket::read(const QByteArray &data) {
    // Twelve bytes are the fixed header, so the reads below stay in bounds.
    if (data.size() < 12 || (uchar(data[0]) >> 6) != 2)
        return std::nullopt;
    RtpPacket p;
    const int csrcs = uchar(data[0]) & 0x0F;
    p.marker = uchar(data[1]) & 0x80;
    p.payloadType = uchar(data[1]) & 0x7F;
    p.sequence = qFromBigEndian<quint16>(data.constData() + 2);
    p.timestamp = qFromBigEndian<quint32>(data.constData() + 4);
    p.ssrc = qFromBigEndian<quint32>(data.constData() + 8);
    // Skips four bytes per contributing source; a list running past the end gives an empty
    // payload.
    p.payload = data.mid(12 + 4 * csrcs);
    return p;
}

QByteArray RtpPacket::write() const {
    QByteArray out(12, '\0');
    out[0] = char(0x80);
    // payloadType must stay below 128, or it would set the marker bit.
    out[1] = char((marker ? 0x80 : 0) | payloadType);
    qToBigEndian<quint16>(sequence, out.data() + 2);
    qToBigEndian<quint32>(timestamp, out.data() + 4);
    qToBigEndian<quint32>(ssrc, out.data() + 8);
    return out + payload;
}
