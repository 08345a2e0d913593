// The after-call form on the road of real calls, over either SIP engine: the core owner and the
// call list, the form, the queue and the client against the simulated platform over HTTPS,
// joined by the call list's two signals as the application joins them. The same cases run
// once per engine, each in a program of its own (the core owner is one per process):
// - simulated: the simulated SIP engine and its parties;
// - real (built with RURU_REAL_ENGINE, labelled interop): the core owner with its own policy
//   (TLS line, mandatory SRTP, certificates checked) registered at kamailio, sipp far parties
//   answering with SRTP and calling in through kamailio.
#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallList.h"
#include "core/outcome/AfterCallOutcomeCore.h"
#include "core/outcome/HttpOutcomeSender.h"
#include "core/outcome/OutcomeQueue.h"
#include "model/supervisor/SpyCallRegistry.h"
#include "sdk/Core.h"
#include "sim/PlatformSim.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#ifdef RURU_REAL_ENGINE
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/RealLineWorld.h"
#include "tests/support/SippPeer.h"
#else
#include "sdk/TestControl.h"
#endif

#include <QtTest>

using namespace Qt::StringLiterals;
using State = TavrelEnums::CallState;

class TestAfterCallOutcomeFlow : public QObject, private CoreModelFixture {
    Q_OBJECT

    sim::PlatformSim m_platform;
    QTemporaryDir m_dir;
    QSharedPointer<CallList> m_list;
    std::unique_ptr<HttpOutcomeSender> m_sender;
    std::unique_ptr<OutcomeQueue> m_queue;
    std::unique_ptr<AfterCallOutcomeCore> m_form;
#ifdef RURU_REAL_ENGINE
    RealLineWorld m_world;
    std::vector<std::unique_ptr<SippPeer>> m_peers; // this test function's far parties
    std::unique_ptr<SippPeer> m_caller;
#else
    std::shared_ptr<tavrel::SimulatedCallParty> m_bob;
#endif

    QSharedPointer<CallCore> firstRow() const {
        const auto rows = m_list->getSharedList<CallCore>();
        return rows.isEmpty() ? nullptr : rows.first();
    }
    // The address of a far party that answers the next call: simulated, bob; real, a sipp party
    // of its own answering with SRTP keyed by the offer's own SDES key and echoing the media
    // (empty, with a warning, when sipp cannot start).
    std::string answeringParty() {
#ifdef RURU_REAL_ENGINE
        const QString folder = m_dir.filePath(u"party-%1"_s.arg(m_peers.size() + 1));
        auto party = std::make_unique<SippPeer>();
        if (!QDir().mkpath(folder) ||
            !party->start(folder, RealLineWorld::answeringScenario(), {}, rtpEchoArguments(freeSippMediaPorts()))) {
            qWarning().noquote() << party->error();
            return {};
        }
        m_peers.push_back(std::move(party));
        return RealLineWorld::farAddress(m_peers.back()->port()).toStdString();
#else
        return "sip:bob@example.com";
#endif
    }
    // Dials the address, which answers, and hangs up once the streams run; the call's id, empty
    // when the call never ran. The real party then ended its call as it should.
    QString manualCall(const std::string &address) {
        if (address.empty())
            return {};
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl(address, false)); });
        QString callId;
        [&] {
            QTRY_COMPARE_WITH_TIMEOUT(m_list->rowCount(), 1, 30000);
            const auto core = firstRow();
            QTRY_COMPARE_WITH_TIMEOUT(core->getState(), State::StreamsRunning, 30000);
            callId = core->getCallId();
            emit core->lTerminate();
            QTRY_COMPARE_WITH_TIMEOUT(m_list->rowCount(), 0, 30000);
#ifdef RURU_REAL_ENGINE
            QVERIFY2(m_peers.back()->finishedWithSuccess(), qPrintable(m_peers.back()->output()));
#endif
        }();
        return callId;
    }
    // A far party calls the line and rings there.
    void callIn() {
#ifdef RURU_REAL_ENGINE
        const QString folder = m_dir.filePath(u"caller"_s);
        QVERIFY(QDir().mkpath(folder));
        QFile scenario(RealLineWorld::callerScenarioFile());
        QVERIFY(scenario.open(QIODevice::ReadOnly));
        m_caller = std::make_unique<SippPeer>();
        QVERIFY2(m_caller->start(folder, QString::fromUtf8(scenario.readAll()), m_world.kamailioUdpAddress(),
                                 m_world.callerArguments()),
                 qPrintable(m_caller->error()));
#else
        inSdk([&] { m_bob->call("alice", "example.com"); });
#endif
    }
    // The ringing call goes: the simulated caller gives up; the real one is declined.
    void endIncoming() {
#ifdef RURU_REAL_ENGINE
        emit firstRow()->lDecline();
        QTRY_COMPARE_WITH_TIMEOUT(m_list->rowCount(), 0, 30000);
        QVERIFY2(m_caller->finishedWithSuccess(), qPrintable(m_caller->output()));
#else
        inSdk([&] { m_bob->cancel(); });
        QTRY_COMPARE_WITH_TIMEOUT(m_list->rowCount(), 0, 20000);
#endif
    }
    QString outcomePath(const QString &callId) const {
        return u"/api/phone/v1/calls/%1/outcome"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(callId)));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
#ifdef RURU_REAL_ENGINE
        QVERIFY2(m_world.start(m_dir.path()), qPrintable(m_world.error()));
        QVERIFY(startCoreModel(u"ruruoutcomeflowinterop"_s, RealLineWorld::tavrelrc()));
        QVERIFY(inSdk([&] { return m_world.addLine(*m_core) != nullptr; }));
#else
        QVERIFY(startCoreModel(u"ruruoutcomeflow"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                               "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n"));
#endif
        QTRY_COMPARE_WITH_TIMEOUT(defaultAccountState(), tavrel::RegistrationState::Ok, 30000);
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
#ifndef RURU_REAL_ENGINE
        m_bob = inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, "bob", "example.com");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
            party->setScript(script);
            return party;
        });
#endif
    }
    void cleanupTestCase() {
        m_list.reset();
        m_form.reset();
        m_queue.reset();
        m_sender.reset();
        if (m_core)
            inSdk([&] { m_core->terminateAllCalls(); });
#ifndef RURU_REAL_ENGINE
        m_bob.reset();
#endif
        stopCoreModel();
        m_platform.stop();
#ifdef RURU_REAL_ENGINE
        m_world.stop();
#endif
    }
    void cleanup() {
        waitSdkIdle();
#ifdef RURU_REAL_ENGINE
        if (QTest::currentTestFailed())
            qWarning().noquote() << m_world.kamailio().output();
        m_peers.clear();
        m_caller.reset();
#endif
    }

    // A manual call ends: the form offers the platform's outcomes for that call's SIP id, and a
    // save with a callback reaches the platform once, "at" in UTC beside the zone.
    void manualCallToPlatform() {
        const QString callId = manualCall(answeringParty());
        QVERIFY(!callId.isEmpty());
#ifdef RURU_REAL_ENGINE
        // The call went out over the line's TLS route, and kamailio relayed it to the party.
        QVERIFY2(!m_world.kamailio().received().filter(QRegularExpression(u"^IN INVITE tls "_s)).isEmpty(),
                 qPrintable(m_world.kamailio().received().join(u'\n')));
        QVERIFY(m_peers.back()->messages().contains(u"RTP/SAVP"_s));
#endif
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
        QCOMPARE(m_platform.requestsTo(outcomePath(callId)).size(), 1);
        const QJsonObject recorded = m_platform.world().call(callId).outcome.value_or(QJsonObject());
        QCOMPARE(recorded, (QJsonObject{{u"outcomeId"_s, u"callback"_s},
                                        {u"callback"_s, QJsonObject{{u"at"_s, u"2025-01-15T14:30:00Z"_s},
                                                                    {u"timeZone"_s, u"America/New_York"_s}}}}));
    }

    // A form left open is discarded by an incoming call, with nothing sent.
    void incomingCallHidesTheForm() {
        const QString callId = manualCall(answeringParty());
        QVERIFY(!callId.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(m_form->visible(), 20000);
        QVERIFY(m_form->select(1));
        m_platform.clearRequests();
        callIn();
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->visible(), 30000);
        QCOMPARE(m_form->selectedIndex(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(m_list->rowCount(), 1, 30000);
        QVERIFY(firstRow()->getCallId() != callId);
        endIncoming();
        QCOMPARE(m_queue->pendingCount(), 0);
        QVERIFY(m_platform.requestsTo(outcomePath(callId)).isEmpty());
        QVERIFY(m_platform.world().call(callId).outcome == std::nullopt);
    }

    // A supervision call is no customer call: its end asks for no context and opens no form,
    // while the manual call after it does.
    void supervisionCallOpensNone() {
        const std::string spiedAddress = answeringParty();
        QVERIFY(!spiedAddress.empty());
        std::shared_ptr<const tavrel::Address> spied;
        inSdk([&] {
            spied = m_core->interpretUrl(spiedAddress, false);
            SpyCallRegistry::markDial(spied, u"Ana Agent"_s);
        });
        m_platform.clearRequests();
        const QString supervision = manualCall(spiedAddress);
        inSdk([&] { SpyCallRegistry::forgetDial(spied); });
        QVERIFY(!supervision.isEmpty());
        const QString customer = manualCall(answeringParty());
        QVERIFY(!customer.isEmpty());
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
    return runWithApp<TestAfterCallOutcomeFlow>(argc, argv);
}

#include "tst_AfterCallOutcomeFlow.moc"
