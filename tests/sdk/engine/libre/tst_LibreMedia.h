// The real engine's media test class and what its cases share about the far end's sockets, its
// members in one file a concern; test thread.
#pragma once

#include "sdk/CallParams.h"
#include "sdk/PayloadType.h"
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/support/SippPeer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace tavrel;
using namespace Qt::StringLiterals;

// Every datagram waiting on the socket, in arrival order; the sender's port goes to fromPort.
inline QList<QByteArray> pendingDatagrams(QUdpSocket &socket, quint16 *fromPort = nullptr) {
    QList<QByteArray> datagrams;
    while (socket.hasPendingDatagrams()) {
        QByteArray data(int(socket.pendingDatagramSize()), '\0');
        QHostAddress from;
        socket.readDatagram(data.data(), data.size(), &from, fromPort);
        datagrams << data;
    }
    return datagrams;
}

// The RTP packets among them; what does not read as RTP is left out.
inline QList<RtpPacket> pendingRtp(QUdpSocket &socket, quint16 *fromPort = nullptr) {
    QList<RtpPacket> packets;
    for (const QByteArray &data : pendingDatagrams(socket, fromPort))
        if (const auto packet = RtpPacket::read(data))
            packets << *packet;
    return packets;
}

// The samples of a mu-law payload, as the far end hears them.
inline void appendUlaw(std::vector<int16_t> &heard, const QByteArray &payload) {
    for (const char byte : payload)
        heard.push_back(int16_t(ulawToLinear(uchar(byte))));
}

// An even loopback RTP port with RTCP bound on the next one (RFC 3550 section 11).
inline bool bindRtpPair(QUdpSocket &rtp, QUdpSocket &rtcp) {
    for (int i = 0; i < 50; ++i) {
        rtp.close();
        rtcp.close();
        if (rtp.bind(QHostAddress::LocalHost, 0) && rtp.localPort() % 2 == 0 &&
            rtcp.bind(QHostAddress::LocalHost, rtp.localPort() + 1))
            break;
    }
    return rtp.localPort() % 2 == 0 && rtcp.state() == QAbstractSocket::BoundState;
}

// sipp answering with G.711 mu-law (and the lines given) sent to the port of the test.
inline QString pcmuAnswer(quint16 port, const QString &lines = {}) {
    return answeringScenario(u"m=audio %1 RTP/AVP 0"_s.arg(port) + lines);
}

class TestLibreMedia : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sippEchoesEveryPacket_data();
    void sippEchoesEveryPacket();
    void telephoneEventsBothWays();
    void telephoneEventOnlyTiming();
    void telephoneEventOnlyRefusedWithoutEvents();
    void countersReadWhileTheLoopIsBusy();
    void packetTimeBothWays_data();
    void packetTimeBothWays();
    void holdStopsReceiving();
    void srtpWithSdesKeys_data();
    void srtpWithSdesKeys();
    void srtpReadByIndependentPeer();
    void srtpRequiredRefusedByClearPeer();
    void statisticsUnderLoss();
    void inBandTonesWithoutTelephoneEvents_data();
    void inBandTonesWithoutTelephoneEvents();
    void incomingOfferWithoutRequiredSrtp_data();
    void incomingOfferWithoutRequiredSrtp();

private:
    bool reached(Call::State state) { return m_journal->reached(*m_core, state); }
    // sipp playing the scenario in a folder of the case's own.
    bool startSipp(SippPeer &sipp, const QString &name, const QString &scenario, const QStringList &arguments = {});
    // Our call to sipp, as placed.
    std::shared_ptr<Call> dial(const SippPeer &sipp, const std::shared_ptr<CallParams> &params = nullptr);
    // Our call to sipp once its streams run; null if they never did.
    std::shared_ptr<Call> runningCall(const SippPeer &sipp, const std::shared_ptr<CallParams> &params = nullptr);
    // We hang up, the call is released, and sipp has played its scenario to the end.
    void hangUp(const std::shared_ptr<Call> &call, SippPeer &sipp);
    MediaEngine::Counters counters(const std::shared_ptr<Call> &call) { return mediaCounters(*m_core, call); }

    QTemporaryDir m_folder;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<Core> m_core;
};
