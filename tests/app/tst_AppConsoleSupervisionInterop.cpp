// A supervision as a supervisor lives it, over real peers on loopback: the platform simulator as
// the console (agent list, supervision request, spy target), the core owner with its own policy
// on the real engine (TLS line at kamailio, mandatory SRTP), and a far party behind kamailio
// whose RTP port is a socket of the test. The test decrypts what arrives there with its own
// SRTP (RFC 3711) and reads the mode digits as RFC 4733 events, not with the engine's code.
#include "app/App.h"
#include "core/supervisor/ConsoleSupervisionProvider.h"
#include "core/supervisor/SupervisorCallSession.h"
#include "core/supervisor/SupervisorCore.h"
#include "core/supervisor/SupervisorMode.h"
#include "model/supervisor/SpyCallRegistry.h"
#include "platform/PhoneRoleClient.h"
#include "model/core/CoreModel.h"
#include "model/logger/LoggerModel.h"
#include "sdk/CallLog.h"
#include "sim/PlatformSim.h"
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/RealLineWorld.h"
#include "tests/support/RoleForTests.h"
#include "tests/support/SippPeer.h"
#include "tests/support/SrtpReference.h"
#include "tests/support/TestPlatformOrigin.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>
#include <QUdpSocket>
#include <optional>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// One RFC 4733 packet as the far end received it.
struct EventPacket {
    quint16 sequence;
    quint32 timestamp;
    bool marker;
    int event;
    bool end;
    int duration;
};
} // namespace

class TestAppConsoleSupervisionInterop : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_dir;
    RealLineWorld m_world;
    QSharedPointer<App> m_app;
    sim::PlatformSim m_platform;

    quillet::platform::PhoneRoleClient *roleClient() const { return m_app->getRoleClient(); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_world.start(m_dir.path()), qPrintable(m_world.error()));
        QVERIFY(makeProfile(u"ruruappsupervisioninterop"_s, RealLineWorld::tavrelrc()));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        m_platform.loadDemo();
        sim::PlatformSim::Options options;
        options.httpsPort = TestPlatformOrigin::port();
        QVERIFY2(m_platform.start(options), qPrintable(m_platform.errorString()));
        QVERIFY(pairApp(m_app));
        QTRY_VERIFY(m_app->getCoreStarted());
        QVERIFY(inSdk([&] { return m_world.addLine(*m_core) != nullptr; }));
        QTRY_COMPARE_WITH_TIMEOUT(defaultAccountState(), tavrel::RegistrationState::Ok, 30000);
    }

    void cleanupTestCase() {
        QVERIFY(releaseApp(m_app));
        m_platform.stop();
        m_world.stop();
    }

    // Agent list, supervision request, the spy target dialled, then Whisper and Join asked for
    // quickly one after the other: each mode leaves as one well-formed event, never overlapping
    // the one before, and the call leaves no trace in the history or the registry.
    void modesReachTheFarEnd() {
        QUdpSocket far;
        QVERIFY(far.bind(QHostAddress::LocalHost, 0));
        const QString folder = m_dir.filePath(u"spy"_s);
        QVERIFY(QDir().mkpath(folder));
        SippPeer sipp;
        QVERIFY2(sipp.start(folder, RealLineWorld::answeringScenario(
                                        u"m=audio %1 RTP/SAVP 8 101\na=rtpmap:101 telephone-event/8000\n"
                                        "a=fmtp:101 0-16\na=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:[$key]"_s
                                            .arg(far.localPort()))),
                 qPrintable(sipp.error()));
        // The console names spy targets in its SIP domain: here the far party behind kamailio.
        m_platform.world().sipDomain = u"127.0.0.1:%1;transport=udp"_s.arg(sipp.port());

        QVERIFY(RoleForTests::proveSession(roleClient(), m_platform.caCertificates(), u"sup1"_s,
                                           m_platform.world().findUser(u"sup1"_s)->password));
        SupervisorCore *supervisor = m_app->getSupervisor();
        QTRY_VERIFY(supervisor->available());
        // The agent's phone is about: only a signed-in agent's call can be supervised.
        m_platform.sessionTokenFor(u"agent1"_s);
        supervisor->refreshAgents();
        QTRY_VERIFY_WITH_TIMEOUT(!supervisor->loading() && supervisor->count() > 0, 30000);
        QVERIFY2(supervisor->error().isEmpty(), qPrintable(supervisor->error()));
        // Ended before sipp is asked: what it says on failure must reach the output.
        auto logs = std::make_optional<LogCapture>();
        QVERIFY(supervisor->startListening(u"agent1"_s));
        SupervisorCallSession *session = supervisor->session();
        QTRY_VERIFY_WITH_TIMEOUT(session->active(), 30000);
        SupervisorMode *mode = session->controller();
        QTRY_VERIFY_WITH_TIMEOUT(mode->available(), 30000);
        QCOMPARE(mode->mode(), SupervisorMode::Listen);
        const auto call = inSdk([&] {
            const auto calls = m_core->getCalls();
            return calls.empty() ? std::shared_ptr<tavrel::Call>() : calls.back();
        });
        QVERIFY(call);
        QVERIFY(inSdk([&] { return SpyCallRegistry::isSpyCall(call); }));

        const QString offered = QRegularExpression(u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:([A-Za-z0-9+/]{40})"_s)
                                    .match(sipp.messages())
                                    .captured(1);
        QVERIFY2(!offered.isEmpty(), qPrintable(sipp.messages()));
        SrtpReference ours(QByteArray::fromBase64(offered.toLatin1()));
        QVERIFY(ours.isValid());
        QList<EventPacket> events;
        int audio = 0;
        auto drain = [&] {
            while (far.hasPendingDatagrams()) {
                QByteArray data(int(far.pendingDatagramSize()), '\0');
                far.readDatagram(data.data(), data.size());
                const auto clear = ours.unprotectRtp(data);
                const auto packet = clear ? RtpPacket::read(*clear) : std::nullopt;
                if (!packet)
                    continue;
                if (packet->payloadType == 8) {
                    ++audio;
                } else if (packet->payloadType == 101 && packet->payload.size() == 4) {
                    const auto *p = reinterpret_cast<const uchar *>(packet->payload.constData());
                    events << EventPacket{packet->sequence, packet->timestamp, packet->marker,
                                          p[0],            (p[1] & 0x80) != 0,  (p[2] << 8) | p[3]};
                }
            }
        };
        QTRY_VERIFY_WITH_TIMEOUT((drain(), audio >= 5), 30000);

        QVERIFY(mode->requestMode(SupervisorMode::Whisper));
        QVERIFY(!mode->requestMode(SupervisorMode::Join)); // one request at a time
        QTRY_VERIFY_WITH_TIMEOUT(!mode->pending(), 30000);
        QCOMPARE(mode->mode(), SupervisorMode::Whisper);
        QVERIFY(mode->requestMode(SupervisorMode::Join)); // as soon as the first was taken
        QTRY_VERIFY_WITH_TIMEOUT(!mode->pending(), 30000);
        QCOMPARE(mode->mode(), SupervisorMode::Join);
        QVERIFY(mode->error().isEmpty());
        auto ends = [&] { return std::count_if(events.cbegin(), events.cend(), [](const EventPacket &e) { return e.end; }); };
        QTRY_VERIFY_WITH_TIMEOUT((drain(), ends() >= 6), 30000);
        const int audioThen = audio;
        QTRY_VERIFY_WITH_TIMEOUT((drain(), audio >= audioThen + 10), 30000); // a late copy would show

        // Grouped by timestamp in arrival order: the modes' events, Whisper (5) then Join (6).
        QList<QList<EventPacket>> byEvent;
        for (const EventPacket &e : std::as_const(events)) {
            if (byEvent.isEmpty() || byEvent.last().first().timestamp != e.timestamp)
                byEvent.append(QList<EventPacket>());
            byEvent.last().append(e);
        }
        QList<int> codes;
        for (const auto &packets : std::as_const(byEvent))
            codes << packets.first().event;
        QCOMPARE(codes, (QList<int>{5, 6}));
        for (const auto &packets : std::as_const(byEvent)) {
            int lastDuration = 0;
            int endCopies = 0;
            for (int k = 0; k < packets.size(); ++k) {
                QCOMPARE(packets.at(k).event, packets.first().event);
                QCOMPARE(packets.at(k).marker, k == 0); // the marker on the first packet only
                QVERIFY(packets.at(k).duration >= lastDuration);
                lastDuration = packets.at(k).duration;
                if (packets.at(k).end) {
                    ++endCopies;
                    QCOMPARE(packets.at(k).duration, packets.last().duration);
                } else {
                    QCOMPARE(endCopies, 0);
                }
            }
            QCOMPARE(endCopies, 3);
            QVERIFY2(packets.last().duration >= 320, qPrintable(QString::number(packets.last().duration))); // 40 ms
        }
        // The second event begins after the first ended, with a pause between them.
        const QList<EventPacket> &first = byEvent.at(0);
        QVERIFY(byEvent.at(1).first().timestamp >= first.first().timestamp + quint32(first.last().duration) + 160);
        QVERIFY(quint16(byEvent.at(1).first().sequence - first.last().sequence) >= 2);

        // The supervision road says that a mode digit went, never which.
        for (QString line : logs->lines()) {
            if (!line.contains(u"dtmf"_s, Qt::CaseInsensitive) && !line.contains(u"digit"_s, Qt::CaseInsensitive) &&
                !line.contains(u"telephone"_s, Qt::CaseInsensitive))
                continue;
            line.remove(u"2833"_s).remove(u"4733"_s);
            QVERIFY2(!line.contains(u'5') && !line.contains(u'6'), qPrintable(line));
        }

        // Nor does the log file, the engine's own lines included.
        const QString logText = inSdk([&] { return m_model->getLogger()->getLogText(); });
        QVERIFY(!logText.isEmpty());
        const QRegularExpression digitNamed(u"(dtmf|digit|telephone.event|rfc ?[24]833|event)\\D{0,12}[456]\\b"_s,
                                            QRegularExpression::CaseInsensitiveOption);
        const auto leak = digitNamed.match(logText);
        QVERIFY2(!leak.hasMatch(), qPrintable(logText.mid(std::max<qsizetype>(0, leak.capturedStart() - 120), 240)));

        const std::string callId = inSdk([&] { return call->getCallLog()->getCallId(); });
        logs.reset();
        inSdk([&] { call->terminate(); });
        QTRY_VERIFY_WITH_TIMEOUT(!session->active(), 30000);
        QCOMPARE(mode->mode(), SupervisorMode::Listen);
        QTRY_COMPARE_WITH_TIMEOUT(callsNb(), 0, 30000);
        waitSdkIdle();
        QVERIFY(!inSdk([&] { return SpyCallRegistry::isSpyCall(call); }));
        QVERIFY(!inHistory(callId));
        if (!sipp.finishedWithSuccess()) {
            // In full, with sipp's own account of the failure: a failure's message is cut at a
            // thousand characters.
            qWarning().noquote() << sipp.output() << readFileBytes(folder + u"/errors.log"_s) << sipp.messages();
            QFAIL("sipp did not finish its scenario");
        }
    }
};

int main(int argc, char *argv[]) {
    if (!TestPlatformOrigin::reserve())
        return 1;
    return runWithAppOnPrivateBus<TestAppConsoleSupervisionInterop>(argc, argv);
}

#include "tst_AppConsoleSupervisionInterop.moc"
