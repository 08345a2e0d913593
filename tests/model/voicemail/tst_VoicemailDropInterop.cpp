// A voicemail drop on the real engine against a real SIP peer on loopback: sipp answers with a
// media line of the test's own socket, which records the RTP it gets and decodes its G.711
// after the ITU-T reference (not with the engine's code); test thread, which is the SDK thread.
#include "WavFixture.h"

#include "model/voicemail/Service.h"

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/CallLog.h"
#include "sdk/Config.h"
#include "sdk/Factory.h"
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/support/SippPeer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;
using Voicemail::Service;

namespace {
constexpr double kToneHz = 1000.0;
constexpr int kMessageMs = 1500;
constexpr size_t kFrame = 160; // 20 ms at 8 kHz: 20 whole periods of the tone

Voicemail::StorageIo plainFiles() {
    return {[](const QString &path) {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            },
            [](const QString &path, const QByteArray &bytes) {
                QFile file(path);
                return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
            },
            [] { return true; }};
}
} // namespace

class TestVoicemailDropInterop : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<tavrel::Core> m_core;

private slots:
    void init() {
        QVERIFY(m_folder.isValid());
        m_journal = std::make_shared<EngineJournal>();
        m_journal->startListening();
        m_core = m_journal->startedCore();
        QVERIFY(m_core);
    }
    void cleanup() { m_journal->stop(m_core); }

    // The message goes out whole in the call's audio, then the call is hung up by itself.
    void dropPlaysIntoTheCallAndHangsUp() {
        auto params = m_core->createAccountParams();
        params->setIdentityAddress(tavrel::Address::parse("sip:alice@127.0.0.1"));
        params->enableRegister(false);
        auto account = m_core->createAccount(params);
        QCOMPARE(m_core->addAccount(account), 0);
        m_core->setDefaultAccount(account);
        auto config = m_core->getConfig();
        config->setBool("voicemail_drop", "enabled", true);
        config->setString("voicemail_drop", "organization_id", "org-1");
        config->setString("voicemail_drop", "campaign_ids", "spring");
        config->setString("voicemail_drop", "management", "agents");

        QVariantMap state;
        Service service(m_core, m_folder.path() + u"/voicemail"_s, plainFiles());
        service.setSink([&](const QVariantMap &published) { state = published; });
        service.setRole(Service::identityKey(u"alice"_s, u"127.0.0.1"_s), u"agent"_s, true);
        service.command(u"campaign"_s, u"spring"_s, 0);
        const QByteArray message =
            WavFixture::wav(1, 16000, WavFixture::tone(1, 16000, 16 * kMessageMs, kToneHz));
        service.command(u"importBytes"_s, QVariantMap{{u"wav"_s, message}, {u"scopeKey"_s, state.value(u"scopeKey"_s)}}, 1);
        QCOMPARE(state.value(u"error"_s).toString(), QString());
        QVERIFY(!state.value(u"selected"_s).toString().isEmpty());

        QUdpSocket far;
        QVERIFY(far.bind(QHostAddress::LocalHost, 0));
        SippPeer sipp;
        QVERIFY2(sipp.start(m_folder.path(), answeringScenario(u"m=audio %1 RTP/AVP 0"_s.arg(far.localPort()))),
                 qPrintable(sipp.error()));
        auto call = m_core->inviteAddress(tavrel::Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
        QVERIFY(call);
        QTRY_VERIFY_WITH_TIMEOUT(m_journal->reached(*m_core, tavrel::Call::State::StreamsRunning), 30000);
        QCOMPARE(call->getState(), tavrel::Call::State::StreamsRunning);

        std::vector<int16_t> heard;
        auto drain = [&] {
            m_core->iterate();
            while (far.hasPendingDatagrams()) {
                QByteArray data(int(far.pendingDatagramSize()), '\0');
                far.readDatagram(data.data(), data.size());
                const auto packet = RtpPacket::read(data);
                if (!packet || packet->payloadType != 0)
                    continue;
                for (const char byte : packet->payload)
                    heard.push_back(int16_t(ulawToLinear(uchar(byte))));
            }
        };
        auto toneFrames = [&](size_t from) {
            int frames = 0;
            for (size_t i = from; i + kFrame <= heard.size(); i += kFrame)
                if (SignalAnalysis::tonePower(heard.data() + i, kFrame, kToneHz, 8000) > 1e6)
                    ++frames;
            return frames;
        };
        // Half a second of the call before the drop carries no tone.
        QTRY_VERIFY_WITH_TIMEOUT((drain(), heard.size() >= 4000), 30000);
        QCOMPARE(toneFrames(0), 0);
        const size_t dropStart = heard.size();

        QVERIFY(service.request(call, u"ref"_s, state.value(u"scopeKey"_s).toString(),
                                state.value(u"selected"_s).toString(), [] { return true; }));
        QVERIFY(call->getMicrophoneMuted());
        QCOMPARE(state.value(u"calls"_s).toMap().value(u"ref"_s).toMap().value(u"status"_s).toString(),
                 u"Playing voicemail"_s);
        QTRY_VERIFY_WITH_TIMEOUT((drain(), m_journal->seen(tavrel::Call::State::Released)), 30000);
        drain();
        // Every 20 ms of the message reached the far end before the hang-up (a frame or two
        // may straddle the start and the end).
        const int expected = kMessageMs / 20;
        const int played = toneFrames(dropStart);
        QVERIFY2(played >= expected - 3 && played <= expected + 3, qPrintable(u"%1 tone frames"_s.arg(played)));
        QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.messages())); // sipp got our BYE
        QVERIFY(sipp.messages().contains(u"BYE sip:"_s));

        // The journal closes the drop as delivered.
        QTRY_VERIFY_WITH_TIMEOUT(state.value(u"calls"_s).toMap().isEmpty(), 10000);
        const QDir outcomes(m_folder.path() + u"/voicemail/outcomes"_s);
        const QStringList journals = outcomes.entryList({u"*.json"_s}, QDir::Files);
        QCOMPARE(journals.size(), 1);
        QFile journal(outcomes.filePath(journals.first()));
        QVERIFY(journal.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(journal.readAll()).object().value(u"outcome"_s).toString(),
                 u"voicemail_dropped"_s);
        service.shutdown();
    }
};

QTEST_GUILESS_MAIN(TestVoicemailDropInterop)
#include "tst_VoicemailDropInterop.moc"
