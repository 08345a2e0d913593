// The drop object's text-to-speech half over the real service in the SDK thread and the real
// client against the simulated platform: a text saved into a slot arrives there as a message,
// refusals change nothing, a campaign change between the save and the synthesised audio is
// refused by the service, and a preview without the SDK side answers with its sentence.
#include "app/App.h"
#include "core/call/CallList.h"
#include "core/tts/HttpTtsApi.h"
#include "core/voicemaildrop/VoicemailDropCore.h"
#include "model/core/CoreModel.h"
#include "model/voicemail/Service.h"
#include "sim/PlatformSim.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestVoicemailDropComposer : public QObject, private CoreModelFixture {
    Q_OBJECT
    sim::PlatformSim m_platform;
    std::unique_ptr<HttpTtsApi> m_api;
    QSharedPointer<VoicemailDropCore> m_drop;

    QString lineKey() {
        return inSdk([&] { return Voicemail::Service::accountKey(m_core->getDefaultAccount()); });
    }
    QVariantList slotted(int slot) const {
        QVariantList found;
        for (const QVariant &r : m_drop->state().value(u"recordings"_s).toList())
            if (r.toMap().value(u"slot"_s).toInt() == slot)
                found << r;
        return found;
    }
    void composed(const QString &text) {
        TtsComposerCore *tts = m_drop->tts();
        tts->setAvailable(true);
        tts->loadVoices();
        QTRY_VERIFY(tts->voicesLoaded());
        tts->setText(text);
    }

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        const QByteArray token = m_platform.sessionTokenFor(u"agent1"_s);
        m_api = std::make_unique<HttpTtsApi>(m_platform.httpsUrl(), [token] { return token; },
                                             HttpTtsApi::Options{m_platform.caCertificates()});
        QVERIFY(startCoreModel(u"rurudropcomposer"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                               "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                               "[voicemail_drop]\nenabled=1\norganization_id=org\ncampaign_ids=c1,c2\n"
                               "management=agents\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        m_drop = VoicemailDropCore::create(m_api.get());
        QTRY_VERIFY(!m_drop->state().isEmpty());
        m_drop->setRole(lineKey(), u"agent"_s, true);
        m_drop->campaign(u"c1"_s);
        QTRY_COMPARE(m_drop->state().value(u"campaign"_s).toString(), u"c1"_s);
        QTRY_VERIFY(m_drop->state().value(u"canManage"_s).toBool());
    }
    void cleanupTestCase() {
        m_drop.reset();
        stopCoreModel();
    }

    // A text becomes a message of the slot it was saved to, in the scope shown at the save.
    void textSavedIntoSlot() {
        composed(u"Sorry we missed you, we will call back."_s);
        QVERIFY(slotted(2).isEmpty());
        QVERIFY(m_drop->saveTextToSlot(2));
        QVERIFY(m_drop->tts()->busy());
        QVERIFY(!m_drop->saveTextToSlot(3)); // one synthesis at a time
        QTRY_COMPARE_WITH_TIMEOUT(slotted(2).size(), 1, 20000);
        QVERIFY(slotted(2).first().toMap().value(u"durationMs"_s).toInt() > 0);
        QCOMPARE(m_platform.requestsTo(u"/api/phone/v1/tts/drop-message"_s).size(), 1);
    }

    // Refused without a word of its own and without a request.
    void refusals_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("text");
        QTest::newRow("slot 0") << 0 << u"Hello"_s;
        QTest::newRow("slot 6") << 6 << u"Hello"_s;
        QTest::newRow("composer refuses") << 1 << u"Hi from {company}"_s;
    }
    void refusals() {
        QFETCH(int, slot);
        QFETCH(QString, text);
        composed(text);
        m_platform.clearRequests();
        QVERIFY(!m_drop->saveTextToSlot(slot));
        QVERIFY(!m_drop->tts()->busy());
        QCOMPARE(m_platform.requestsTo(u"/api/phone/v1/tts/drop-message"_s).size(), 0);
    }

    // A role change locks management at once: a save is refused until the service publishes.
    void refusedWhileLocked() {
        composed(u"Hello there"_s);
        m_drop->setRole(lineKey(), u"agent"_s, true);
        QVERIFY(!m_drop->saveTextToSlot(1));
        QTRY_VERIFY(m_drop->state().value(u"canManage"_s).toBool());
    }

    // The campaign changed between the save and the audio: the service refuses the import.
    void campaignChangedMeanwhile() {
        composed(u"This is the second campaign's text."_s);
        m_platform.script().delay("POST", u"/api/phone/v1/tts/drop-message"_s, 500);
        QVERIFY(m_drop->saveTextToSlot(4));
        m_drop->campaign(u"c2"_s);
        QTRY_COMPARE(m_drop->state().value(u"campaign"_s).toString(), u"c2"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_drop->state().value(u"error"_s).toString(), u"The campaign changed. Try again."_s,
                                  20000);
        QVERIFY(slotted(4).isEmpty());
        m_drop->campaign(u"c1"_s);
        QTRY_COMPARE(m_drop->state().value(u"campaign"_s).toString(), u"c1"_s);
        QVERIFY(slotted(4).isEmpty());
    }

    // Without the SDK side the preview answers at once with its sentence, for the composer
    // that asked.
    void previewWithoutSdkSide() {
        VoicemailDropCore alone(m_api.get());
        TtsComposerCore *tts = alone.tts();
        tts->setAvailable(true);
        tts->loadVoices();
        QTRY_VERIFY(tts->voicesLoaded());
        tts->setText(u"Hello"_s);
        QVERIFY(tts->preview());
        QTRY_COMPARE(tts->error(), u"Preview could not be played."_s);
        QVERIFY(!tts->previewPlaying());
        QVERIFY(tts->previewed());
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestVoicemailDropComposer>(argc, argv);
}
#include "tst_VoicemailDropComposer.moc"
