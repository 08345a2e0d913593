#include "EdgeTlsPinning.h"

#include <QByteArray>
#include <QDebug>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

struct PinState {
    QString host;
    quint16 port = 0;
    QStringList pins;
    EdgeTlsPinning::Rejection rejection;
};

// Set by the SDK thread, read by the stack's TLS callbacks; one lock keeps peer, pins and the
// rejection consistent.
std::mutex gMutex;
PinState &state() {
    static PinState s;
    return s;
}

} // namespace

void EdgeTlsPinning::install() {
    tavrel::TlsCertificateCheck::install(&EdgeTlsPinning::accept);
}

void EdgeTlsPinning::setExpectedPeer(const QString &host, quint16 port, const QStringList &pins) {
    std::lock_guard lock(gMutex);
    state().host = host;
    state().port = port;
    state().pins = pins;
}

void EdgeTlsPinning::clearExpectedPeer() {
    std::lock_guard lock(gMutex);
    state().host.clear();
    state().port = 0;
    state().pins.clear();
}

EdgeTlsPinning::ExpectedPeer EdgeTlsPinning::expectedPeer() {
    std::lock_guard lock(gMutex);
    return {state().host, state().port, state().pins};
}

EdgeTlsPinning::Rejection EdgeTlsPinning::lastRejection() {
    std::lock_guard lock(gMutex);
    return state().rejection;
}

void EdgeTlsPinning::resetRejection() {
    std::lock_guard lock(gMutex);
    state().rejection = Rejection();
}

bool EdgeTlsPinning::accept(const tavrel::TlsPeer &peer) {
    if (!peer.chainVerified)
        return false;
    std::lock_guard lock(gMutex);
    PinState &s = state();
    const bool toEdge = !s.host.isEmpty() && !s.pins.isEmpty() &&
                        QString::fromStdString(peer.host).compare(s.host, Qt::CaseInsensitive) == 0 &&
                        peer.port == s.port;
    if (!toEdge)
        return peer.hostNameMatches;
    const QString presented = peer.spkiSha256.size() == 32
                                  ? QString::fromLatin1(QByteArray::fromStdString(peer.spkiSha256).toBase64())
                                  : QString();
    if (!presented.isEmpty() && s.pins.contains(presented))
        return true;
    s.rejection = {true, s.host, s.port, presented, QDateTime::currentDateTimeUtc()};
    qWarning().noquote() << u"EdgeTlsPinning: refused TLS peer for %1:%2: presented SPKI %3, pinned %4"_s.arg(
        s.host, QString::number(s.port), presented.isEmpty() ? u"<unparsable>"_s : presented,
        s.pins.isEmpty() ? u"<none>"_s : s.pins.join(u','));
    return false;
}
