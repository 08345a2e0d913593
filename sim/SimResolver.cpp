#include "sim/SimResolver.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace sim {
namespace {
constexpr quint16 kTypeA = 1;
constexpr quint16 kClassIn = 1;
constexpr quint8 kNoError = 0, kFormErr = 1, kNxDomain = 3, kRefused = 5;

quint16 read16(const QByteArray &b, int at) {
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}
void append16(QByteArray &b, quint16 v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xff));
}
} // namespace

SimResolver::SimResolver(QObject *parent) : QObject(parent) {}

bool SimResolver::listen(const QHostAddress &address, quint16 port) {
    close();
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(address, port)) {
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &SimResolver::readPending);
    return true;
}

void SimResolver::close() {
    delete m_socket;
    m_socket = nullptr;
}

quint16 SimResolver::port() const { return m_socket ? m_socket->localPort() : 0; }

bool SimResolver::inZone(const QString &name) const {
    const QString n = name.toLower();
    for (const QString &zone : m_zones) {
        const QString z = zone.toLower();
        if (n == z || n.endsWith(u'.' + z)) return true;
    }
    return false;
}

QByteArray SimResolver::answer(const QByteArray &query) const {
    if (query.size() < 12) return {};
    const quint16 id = read16(query, 0);
    const quint16 flags = read16(query, 2);
    const quint16 questions = read16(query, 4);
    if (flags & 0x8000) return {}; // a response, not a query

    // The first question: labels up to the root, then type and class.
    int at = 12;
    QStringList labels;
    bool readable = questions == 1;
    while (readable) {
        if (at >= query.size()) { readable = false; break; }
        const int length = quint8(query[at]);
        if (length == 0) { ++at; break; }
        if (length > 63 || at + 1 + length > query.size()) { readable = false; break; }
        labels << QString::fromLatin1(query.mid(at + 1, length));
        at += 1 + length;
    }
    if (readable && at + 4 > query.size()) readable = false;
    const int questionEnd = at + 4;

    QByteArray out;
    append16(out, id);
    const quint16 opcode = flags & 0x7800;
    const quint16 rd = flags & 0x0100;
    quint8 rcode = kNoError;
    bool withAnswer = false;
    if (!readable || opcode != 0) {
        rcode = kFormErr;
    } else {
        const QString name = labels.join(u'.');
        const quint16 type = read16(query, at);
        const quint16 klass = read16(query, at + 2);
        if (!inZone(name)) rcode = kRefused;
        else if (klass != kClassIn) rcode = kNxDomain;
        else withAnswer = type == kTypeA; // other types: the name exists, no such record
    }
    // QR, opcode, AA, RD copied, RA, rcode.
    append16(out, quint16(0x8000 | opcode | 0x0400 | rd | 0x0080 | rcode));
    append16(out, readable ? 1 : 0);
    append16(out, withAnswer ? 1 : 0);
    append16(out, 0);
    append16(out, 0);
    if (readable) out += query.mid(12, questionEnd - 12);
    if (withAnswer) {
        append16(out, 0xC00C); // the name of the question
        append16(out, kTypeA);
        append16(out, kClassIn);
        append16(out, 0);
        append16(out, 60); // TTL
        append16(out, 4);
        out.append(char(127)).append(char(0)).append(char(0)).append(char(1));
    }
    return out;
}

void SimResolver::readPending() {
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        const QByteArray reply = answer(datagram.data());
        if (!reply.isEmpty()) m_socket->writeDatagram(datagram.makeReply(reply));
    }
}

} // namespace sim
