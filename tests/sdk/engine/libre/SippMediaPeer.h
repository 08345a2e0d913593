// What the real engine's media tests (and the SIP benchmark) share about the far end: sipp
// scenarios that answer or offer a media line of the test's, RTP packets read and written after
// RFC 3550, G.711 mu-law after the ITU-T reference; test thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// A description of a session on loopback as a peer writes it: the origin (its user and
// version), the session's lines, then the media lines given (separated by \n).
QString loopbackDescription(const QString &user, int version, const QString &media);

// sipp's 200 OK to the request it received last, with its Contact and the description as body.
// makesDialog: the answer to the INVITE that starts the call, which adds sipp's To tag.
QString okWithDescription(const QString &description, bool makesDialog = false);

// An answerer whose SDP names the given media line and port (sipp's own [media_port] or a
// port of the test). The SDES key of the offer is kept as [$key].
QString answeringScenario(const QString &media);

// A caller offering audio with the given media line; it expects the final answer `code`
// (after a 180 for anything but 488) and acknowledges it.
QString offeringScenario(const QString &media, int code);

// sipp's arguments to send back, on the port, every RTP packet it gets there.
QStringList rtpEchoArguments(quint16 port);

// G.711 mu-law to linear after the ITU-T reference (bias 0x84), for what the far end hears.
int ulawToLinear(uchar u);

// Linear to G.711 mu-law after the ITU-T reference, for what the far end sends.
uchar linearToUlaw(int sample);

// The first of four loopback UDP ports free when asked: sipp's media port (-mp) takes its audio
// RTP and RTCP there and its video's on the two after it.
quint16 freeSippMediaPorts();

// One RTP packet as RFC 3550 section 5.1 lays it out.
struct RtpPacket {
    int payloadType = 0;
    bool marker = false;
    quint16 sequence = 0;
    quint32 timestamp = 0;
    quint32 ssrc = 0;
    QByteArray payload;

    static std::optional<RtpPacket> read(const QByteArray &data);
    QByteArray write() const;
};
