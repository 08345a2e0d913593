#include "PeerTones.h"

#include "tests/support/SrtpReference.h"

#include <QRegularExpression>
#include <QSet>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// The payload type the demo's answering peers take telephone events on (8 kHz).
constexpr int TelephoneEventType = 101;

QString rtpLogOf(const QString &peer) {
    return u"sipp/%1-rtp.log"_s.arg(peer);
}

// Where the RTP payload starts (RFC 3550 section 5.1: fixed header, CSRCs, an extension); -1
// for a datagram too short to be RTP.
int payloadOffset(const QByteArray &packet) {
    if (packet.size() < 12 || (uchar(packet[0]) >> 6) != 2)
        return -1;
    int offset = 12 + 4 * (uchar(packet[0]) & 0x0F);
    if (uchar(packet[0]) & 0x10) {
        if (packet.size() < offset + 4)
            return -1;
        offset += 4 + 4 * ((uchar(packet[offset + 2]) << 8) | uchar(packet[offset + 3]));
    }
    return packet.size() >= offset ? offset : -1;
}

QChar digitOf(int event) {
    if (event >= 0 && event <= 9)
        return QChar(u'0' + event);
    if (event == 10)
        return u'*';
    if (event == 11)
        return u'#';
    return u'?';
}
} // namespace

qsizetype PeerTones::recorded(const JobWorld &world, const QString &peer) {
    return world.log(rtpLogOf(peer)).size();
}

QString PeerTones::received(const JobWorld &world, const QString &peer, qsizetype fromRtpLogSize) {
    // Every key of the peer's SDP: the program's offers, and the peer's answers naming the same
    // key back, one context a key.
    std::vector<std::unique_ptr<SrtpReference>> contexts;
    QSet<QString> keys;
    const QRegularExpression inline_(u"a=crypto:\\d+ AES_CM_128_HMAC_SHA1_80 inline:([A-Za-z0-9+/]{40})"_s);
    for (auto it = inline_.globalMatch(world.log(u"sipp/%1-messages.log"_s.arg(peer))); it.hasNext();) {
        const QString key = it.next().captured(1);
        if (keys.contains(key))
            continue;
        keys.insert(key);
        auto context = std::make_unique<SrtpReference>(QByteArray::fromBase64(key.toLatin1()));
        if (context->isValid())
            contexts.push_back(std::move(context));
    }
    QString digits;
    QSet<QString> events;
    const QString recording = world.log(rtpLogOf(peer)).mid(fromRtpLogSize);
    for (const QString &line : recording.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u' ');
        if (fields.size() != 3)
            continue;
        const QByteArray packet = QByteArray::fromHex(fields.at(2).toLatin1());
        // The header travels in clear: only the events are decrypted.
        if (payloadOffset(packet) < 0 || (uchar(packet[1]) & 0x7F) != TelephoneEventType)
            continue;
        for (const auto &context : contexts) {
            const auto clear = context->unprotectRtp(packet);
            if (!clear)
                continue;
            const int offset = payloadOffset(*clear);
            if (offset < 0 || clear->size() < offset + 4)
                break;
            // One event a timestamp of a source (RFC 4733 section 2.5: its packets, the three
            // end copies among them, share the event's start).
            const QString id = u"%1/%2"_s.arg(QString::fromLatin1(clear->mid(8, 4).toHex()),
                                             QString::fromLatin1(clear->mid(4, 4).toHex()));
            if (!events.contains(id)) {
                events.insert(id);
                digits += digitOf(uchar(clear->at(offset)));
            }
            break;
        }
    }
    return digits;
}
