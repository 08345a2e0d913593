// The after-call form on the road of real calls: the core owner and the call list over the
// simulated SIP engine, the form, the queue and the client against the simulated platform
// over HTTPS, joined by the call list's two signals as the application joins them.
#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallList.h"
#include "core/outcome/AfterCallOutcomeCore.h"
#include "core/outcome/HttpOutcomeSender.h"
#include "core/outcome/OutcomeQueue.h"
#include "model/supervisor/SpyCallRegistry.h"
#include "sdk/TestControl.h"
#include "sim/PlatformSim.h"
#include "tests/support/CoreModelFixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using State = TavrelEnums::CallState;
using OnInvite = tavrel::SimulatedCallParty::OnInvite;

class TestAfterCallOutcomeFlow : public QObject, private CoreModelFixture {
    Q_OBJECT

    sim::PlatformSim m_platform;
    QTemporaryDir m_dir;
    QSharedPointer<CallList> m_list;
    std::unique_ptr<HttpOutcomeSender> m_sender;
    std::unique_ptr<OutcomeQueue> m_queue;
    std::unique_ptr<AfterCallOutcomeCore> m_form;
    std::shared_ptr<tavrel::SimulatedCallParty> m_bob;

    QSharedPointer<CallCore> firstRow() const {
        const auto rows = m_list->getSharedList<CallCore>();
        return rows.isEmpty() ? nullptr : rows.first();
    }
    // Dials bob, who answers, and hangs up once the call runs; the call's id.
    QString manualCall() {
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl("sip:bob@example.com", false)); });
        QString callId;
        [&] {
            QTRY_COMPARE_WITH_TIMEOUT(m_list->rowCount(), 1, 20000);
            const auto core = firstRow();
            QTRY_COMPARE_WITH_TIMEOUT(core->getState(), State::StreamsRunning, 20000);
            callId = core->getCallId();
            emit core->lTerminate();
            QTRY_COMPARE_WITH_TIMEOUT(m_list->rowCount(), 0, 20000);
        }();
        return callId;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(startCoreModel(u"ruruoutcomeflow"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                               "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        const QByteArray token = m_platform.sessionTokenFor(u"agent1"_s);
        m_sender = std::make_unique<HttpOutcomeSender>(m_platform.httpsUrl(), [token] { return token; },
                                                       HttpOutcomeSender::Options{m_platform.caCertificates(), 20000});
        m_queue = std::make_unique<OutcomeQueue>(m_sender.get(), m_dir.filePath(u"outcomes/pending.json"_s));
        m_form = std::make_unique<AfterCallOutcomeCore>(m_sender.get(), m_queue.get());
        m_list = CallList::create();
        connect(m_list.get(), &CallList::manualCallEnded, m_form.get(),
                [form = m_form.get()](const QString &callId) { form->onCallEnded(callId, true); });
        connect(m_list.get(), &CallList::callStarting, m_form.get(), &AfterCallOutcomeCore::onCallStarted);
        m_bob = inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, "bob", "example.com");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = OnInvite::Answer;
            party->setScript(script);
            return party;
        });
    }
    void cleanupTestCase() {
        m_list.reset();
        m_form.reset();
        m_queue.reset();
        m_sender.reset();
        m_bob.reset();
        stopCoreModel();
        m_platform.stop();
    }
    void cleanup() { waitSdkIdle(); }

    // A manual call ends: the form offers the platform's outcomes for that call, and a save
    // with a callback reaches the platform once, "at" in UTC beside the zone.
    void manualCallToPlatform() {
        const QString callId = manualCall();
        QVERIFY(!callId.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(m_form->visible(), 20000);
        QCOMPARE(m_form->callId(), callId);
        QCOMPARE(m_form->outcomes().size(), 5);
        QVERIFY(m_form->select(2));
        m_form->setCallbackEnabled(true);
        m_form->setCallbackDate(u"2025-01-15"_s);
        m_form->setCallbackTime(u"09:30"_s);
        QCOMPARE(m_form->destinationZoneLabel(), u"America/New York (UTC-05:00)"_s);
        QSignalSpy delivered(m_queue.get(), &OutcomeQueue::delivered);
        QVERIFY(m_form->save());
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 20000);
        QCOMPARE(m_platform.requestsTo(u"/api/phone/v1/calls/%1/outcome"_s.arg(QString::fromLatin1(
                                           QUrl::toPercentEncoding(callId))))
                     .size(),
                 1);
        const QJsonObject recorded = m_platform.world().call(callId).outcome.value_or(QJsonObject());
        QCOMPARE(recorded, (QJsonObject{{u"outcomeId"_s, u"callback"_s},
                                        {u"callback"_s, QJsonObject{{u"at"_s, u"2025-01-15T14:30:00Z"_s},
                                                                    {u"timeZone"_s, u"America/New_York"_s}}}}));
    }

    // A form left open is discarded by an incoming call, with nothing sent.
    void incomingCallHidesTheForm() {
        const QString callId = manualCall();
        QTRY_VERIFY_WITH_TIMEOUT(m_form->visible(), 20000);
        QVERIFY(m_form->select(1));
        m_platform.clearRequests();
        inSdk([&] { m_bob->call("alice", "example.com"); });
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->visible(), 20000);
        QCOMPARE(m_form->selectedIndex(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(m_list->rowCount(), 1, 20000);
        inSdk([&] { m_bob->cancel(); });
        QTRY_COMPARE_WITH_TIMEOUT(m_list->rowCount(), 0, 20000);
        QCOMPARE(m_queue->pendingCount(), 0);
        QVERIFY(m_platform.world().call(callId).outcome == std::nullopt);
    }

    // A supervision call is no customer call: its end asks for no context and opens no form,
    // while the manual call after it does.
    void supervisionCallOpensNone() {
        std::shared_ptr<const tavrel::Address> spied;
        inSdk([&] {
            spied = m_core->interpretUrl("sip:bob@example.com", false);
            SpyCallRegistry::markDial(spied, u"Ana Agent"_s);
        });
        m_platform.clearRequests();
        const QString supervision = manualCall();
        inSdk([&] { SpyCallRegistry::forgetDial(spied); });
        const QString customer = manualCall();
        QTRY_VERIFY_WITH_TIMEOUT(m_form->visible(), 20000);
        QCOMPARE(m_form->callId(), customer);
        QCOMPARE(m_platform.requestsTo(u"/api/agent/calls/%1/context"_s.arg(QString::fromLatin1(
                                           QUrl::toPercentEncoding(supervision))))
                     .size(),
                 0);
        m_form->dismiss();
    }
};

int main(int argc, char *argv[]) {
    App app(argc, argv);
    TestAfterCallOutcomeFlow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AfterCallOutcomeFlow.moc"
