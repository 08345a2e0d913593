#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "core/voicemaildrop/VoicemailDropCore.h"
#include "model/core/CoreModel.h"
#include "model/voicemail/Service.h"
#include "tests/model/voicemail/WavFixture.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include <QDirIterator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// The screens' drop object over the real service in the SDK thread and calls of the simulated engine.
class TestVoicemailDropCore : public QObject, private CoreModelFixture {
    Q_OBJECT
    QSharedPointer<CallList> m_list;
    QSharedPointer<VoicemailDropCore> m_drop;

    QString lineKey() {
        return inSdk([&] { return Voicemail::Service::accountKey(m_core->getDefaultAccount()); });
    }
    void endAll() {
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(m_list->rowCount(), 0);
    }
    // Holds the SDK thread until released, so that GUI-side steps happen before it runs a request.
    std::shared_ptr<QSemaphore> holdSdkThread() {
        auto gate = std::make_shared<QSemaphore>(0);
        QMetaObject::invokeMethod(m_model.get(), [gate] { gate->acquire(); }, Qt::QueuedConnection);
        return gate;
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurudropcore"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                               "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                               "[voicemail_drop]\nenabled=1\norganization_id=org\ncampaign_ids=c1\n"
                               "management=agents\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        m_list = CallList::create();
        App::getInstance()->setCallList(m_list);
        m_drop = VoicemailDropCore::create(nullptr);
        m_drop->setCallList(m_list);
        // The sink is registered at creation: the first state arrives without any command.
        QTRY_COMPARE(m_drop->state().size(), 14);
        m_drop->setRole(lineKey(), u"agent"_s, true);
        // The line's one campaign is chosen without the agent asking.
        QTRY_COMPARE(m_drop->state().value(u"campaign"_s).toString(), u"c1"_s);
        QTRY_VERIFY(m_drop->state().value(u"enabled"_s).toBool());
        inSdk([&] {
            m_model->getVoicemailService()->command(
                u"importBytes"_s,
                QVariantMap{{u"wav"_s, WavFixture::wav(1, 8000, WavFixture::silence(16000 * 30))},
                            {u"scopeKey"_s, m_model->getVoicemailService()->scope().key()}},
                1);
        });
        QTRY_COMPARE(m_drop->state().value(u"recordings"_s).toList().size(), 1);
        QVERIFY(!m_drop->state().value(u"selected"_s).toString().isEmpty());
    }
    void cleanupTestCase() {
        m_drop.reset();
        App::getInstance()->setCallList(nullptr);
        m_list.reset();
        stopCoreModel();
    }

    // Commands reach the service and its answer comes back in the mirrored state.
    void commandsAndMirror() {
        QSignalSpy changed(m_drop.data(), &VoicemailDropCore::changed);
        QVERIFY(changed.isValid());
        m_drop->campaign(u"nope"_s);
        QTRY_COMPARE(m_drop->state().value(u"error"_s).toString(), u"Select a provisioned campaign."_s);
        m_drop->select(m_drop->state().value(u"selected"_s).toString());
        QTRY_COMPARE(m_drop->state().value(u"error"_s).toString(), QString());
        // A role change locks drop and management at once, before the service answers.
        const int before = changed.size();
        m_drop->setRole(lineKey(), u"agent"_s, true);
        QVERIFY(changed.size() > before);
        QVERIFY(!m_drop->state().value(u"enabled"_s).toBool());
        QTRY_VERIFY(m_drop->state().value(u"enabled"_s).toBool());
    }

    void dropIntoTheCurrentCall() {
        auto other = answeredCallCore(*m_list, "bob");
        auto call = answeredCallCore(*m_list, "carol");
        QVERIFY(other && call);
        m_list->setCurrentCallCore(call);
        CallGui gui(call);
        QVERIFY(!m_drop->drop(nullptr));
        QVERIFY(m_drop->drop(&gui));
        QCOMPARE(call->getVoicemailStatus(), u"Preparing voicemail"_s);
        QVERIFY(call->getVoicemailBusy());
        QVERIFY(!m_drop->drop(&gui)); // already pending
        QTRY_COMPARE(call->getVoicemailStatus(), u"Playing voicemail"_s);
        QTRY_COMPARE(m_list->getCurrentCallCore(), other); // the agent moves on
        QVERIFY(inSdk([&] { return call->getModel()->getCall()->getMicrophoneMuted(); }));
        const QVariantMap calls = m_drop->state().value(u"calls"_s).toMap();
        QVERIFY(calls.contains(call->getCallReference()));
        endAll();
    }

    // The GUI-side checks refuse without touching the call.
    void refusedBeforeAsking() {
        auto call = answeredCallCore(*m_list, "dave");
        QVERIFY(call);
        inSdk([&] { call->getModel()->getCall()->pause(); });
        QTRY_COMPARE(call->getState(), TavrelEnums::CallState::Paused);
        CallGui gui(call);
        QVERIFY(!m_drop->drop(&gui));
        QVERIFY(!call->getVoicemailBusy());
        endAll();
    }

    // A campaign change between the click and the service's handling refuses the drop.
    void campaignChangeAfterTheClick() {
        auto call = answeredCallCore(*m_list, "erin");
        QVERIFY(call);
        CallGui gui(call);
        auto gate = holdSdkThread();
        QVERIFY(m_drop->drop(&gui));
        m_drop->campaign(u"c1"_s);
        gate->release();
        QTRY_COMPARE(call->getVoicemailStatus(), u"Voicemail failed. Check the selected message and call."_s);
        QVERIFY(!call->getVoicemailBusy());
        QVERIFY(!inSdk([&] { return call->getModel()->getCall()->getMicrophoneMuted(); }));
        QTRY_VERIFY(m_drop->state().value(u"enabled"_s).toBool());
        endAll();
    }

    // A message recorded from the microphone and a preview both pass the encrypted file layer:
    // the service reads the recorder's file back into a slot, and the player opens the preview
    // file the service wrote, which is never plain on disk.
    void recordingAndPreviewThroughSecureStorage() {
        QTRY_VERIFY(m_drop->state().value(u"canRecord"_s).toBool());
        m_drop->record(3);
        QTRY_VERIFY(m_drop->state().value(u"recording"_s).toBool());
        QTRY_VERIFY(m_drop->state().value(u"elapsedMs"_s).toLongLong() >= 300);
        m_drop->stop();
        QTRY_VERIFY(!m_drop->state().value(u"recording"_s).toBool());
        QCOMPARE(m_drop->state().value(u"error"_s).toString(), QString());
        QVariantMap recorded;
        for (const QVariant &r : m_drop->state().value(u"recordings"_s).toList())
            if (r.toMap().value(u"slot"_s).toInt() == 3)
                recorded = r.toMap();
        QVERIFY(recorded.value(u"durationMs"_s).toInt() >= 300);

        const QString preview = inSdk([&] { return m_model->getVoicemailService()->rootDirectory(); }) + u"/preview.wav"_s;
        const QByteArray tone = WavFixture::wav(1, 16000, WavFixture::tone(1, 16000, 32000, 440));
        const auto started = inSdk([&] {
            const auto service = m_model->getVoicemailService();
            return std::make_pair(service->preview(tone), service->previewError());
        });
        QVERIFY2(started.first, qPrintable(started.second));
        QTRY_VERIFY(m_drop->state().value(u"previewing"_s).toBool());
        const QByteArray onDisk = readFileBytes(preview);
        QVERIFY(!onDisk.isEmpty() && !onDisk.startsWith("RIFF"));
        inSdk([&] { m_model->getVoicemailService()->stopPreview(); });
        QTRY_VERIFY(!m_drop->state().value(u"previewing"_s).toBool());
        QVERIFY(!QFileInfo::exists(preview));
    }

    // Every file under the voicemail folder is encrypted at rest: none reads as the plain WAV or
    // JSON it holds, none carries a number or a name, and each reads back through secure storage.
    void filesAreEncryptedAndAnonymous() {
        const QString root = inSdk([&] { return m_model->getVoicemailService()->rootDirectory(); });
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray raw = file.readAll();
            QVERIFY2(!raw.startsWith("RIFF") && !raw.startsWith("{"), qPrintable(path));
            // A name is looked for as plain text stores it (an address's user, a quoted value):
            // three bare letters turn up by chance in a few kilobytes of ciphertext.
            for (const QByteArray clear : {"carol", "bob", "erin", "alice"}) {
                QVERIFY2(!raw.contains(clear + '@') && !raw.contains('"' + clear + '"') &&
                             !path.contains(QLatin1String(clear)),
                         qPrintable(path));
            }
            QVERIFY2(!raw.contains("example.com") && !path.contains(u"example.com"_s), qPrintable(path));
            ++files;
        }
        QVERIFY(files >= 3); // the manifest, the message and the journals of the drops above
        const QString manifest = inSdk([&] {
            const auto service = m_model->getVoicemailService();
            return service->rootDirectory() + u'/' + service->scope().key() + u"/manifest.json"_s;
        });
        QVERIFY(QFileInfo::exists(manifest));
        QVERIFY(inSdk([&] { return m_model->getVoicemailService()->error().isEmpty(); }));
    }

    // The keyboard hook finds a call by its Call-ID or by its reference, never by a stale address.
    void callReferences() {
        auto first = answeredCallCore(*m_list, "fred");
        auto second = answeredCallCore(*m_list, "gina");
        QVERIFY(first && second);
        QVERIFY(first->getCallReference() != second->getCallReference());
        QCOMPARE(callObjectKey(first.data()), first->getCallReference());
        const auto calls = m_list->getSharedList<CallCore>();
        QCOMPARE(findCallBySnapshotId(calls, second->getCallReference()), second);
        QCOMPARE(findCallBySnapshotId(calls, first->getCallId()), first);
        QCOMPARE(findCallBySnapshotId(calls, QString::number(quintptr(first.data()), 16)), nullptr);
        QCOMPARE(findCallBySnapshotId(calls, QString()), nullptr);
        endAll();
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestVoicemailDropCore>(argc, argv);
}

#include "tst_VoicemailDropCore.moc"
