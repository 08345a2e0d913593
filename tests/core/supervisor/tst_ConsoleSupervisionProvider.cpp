// The console supervision provider over a scripted console (the console is a port): refusals
// while the console is unusable or no dial function exists, the pending agent that decides which
// target is dialled and which refusal counts, the agent rows, the dial's answer turned into a
// started or failed supervision, and an answer for a replaced start ignored.
#include "core/supervisor/ConsoleSupervisionProvider.h"
#include "core/supervisor/NotConfiguredSupervisionProvider.h"
#include "core/supervisor/SupervisorCore.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Stands in for the console and answers nothing, so the tests play both outside parties by hand. A
// start goes from startSupervision to requestSupervision here; the test then answers as the
// console with spyTargetArrived or supervisionRefused on the provider. An accepted target reaches
// the dial function, whose callback is stored until the test calls it with a port or null, and
// that ends the start. The fixture shares the console and the dial record with the provider, so
// make must run before a test uses any of them.
class ScriptedConsole : public ConsoleSupervisionProvider::Console {
public:
    bool usable = true;
    int agentRequests = 0;
    QStringList supervisionRequests;
    bool sessionUsable() const override { return usable; }
    void requestAgents() override { ++agentRequests; }
    void requestSupervision(const QString &agentId) override { supervisionRequests.append(agentId); }
};

// Its answers play no part in the tests; what counts is that the same pointer comes out in
// supervisionStarted.
class StubPort : public SupervisorDtmfPort {
public:
    QString callId() const override { return u"c1"_s; }
    bool rfc2833Ready() const override { return true; }
    void sendRfc2833(quint64, QChar) override {}
};

// The two lists grow together, so the callback at an index belongs to the target at that index.
// Keeping callbacks lets a test answer a dial late, or after another start.
struct Dials {
    QStringList targets;
    QList<std::function<void(SupervisorDtmfPort *)>> done;
};
} // namespace

class TestConsoleSupervisionProvider : public QObject {
    Q_OBJECT

    std::shared_ptr<ScriptedConsole> m_console;
    std::shared_ptr<Dials> m_dials;
    std::unique_ptr<ConsoleSupervisionProvider> m_provider;

    // Builds a fresh console, dial record and provider. With withDial false the provider gets an
    // empty std::function, which is how a missing dial function is expressed.
    void make(bool withDial = true) {
        m_console = std::make_shared<ScriptedConsole>();
        m_dials = std::make_shared<Dials>();
        ConsoleSupervisionProvider::DialFunction dial;
        if (withDial) {
            // The lambda holds its own shared_ptr to the record instead of reaching through the
            // fixture, so a later make that replaces m_dials does not redirect it.
            const auto dials = m_dials;
            dial = [dials](const QString &target, std::function<void(SupervisorDtmfPort *)> done) {
                dials->targets.append(target);
                dials->done.append(std::move(done));
            };
        }
        m_provider = std::make_unique<ConsoleSupervisionProvider>(m_console, dial);
    }

private slots:
    // Each row breaks one condition, and the expected text tells which of the two refused the
    // start.
    void refusals_data() {
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("withDial");
        QTest::addColumn<QString>("startText");
        QTest::newRow("unusable console") << false << true << u"The supervisor console is not configured."_s;
        QTest::newRow("no dial function") << true << false << u"Supervision is not available."_s;
    }
    void refusals() {
        QFETCH(bool, usable);
        QFETCH(bool, withDial);
        QFETCH(QString, startText);
        make(withDial);
        m_console->usable = usable;
        QSignalSpy agentsFailed(m_provider.get(), &SupervisionProvider::agentsFailed);
        QSignalSpy failed(m_provider.get(), &SupervisionProvider::supervisionFailed);
        // Being configured depends on the console alone: without a dial function the provider
        // still says true and still refreshes agents, and just the start is refused.
        QCOMPARE(m_provider->isConfigured(), usable);
        m_provider->refreshAgents();
        QCOMPARE(agentsFailed.count(), usable ? 0 : 1);
        QCOMPARE(m_console->agentRequests, usable ? 1 : 0);
        m_provider->startSupervision(u"a1"_s);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), u"a1"_s);
        QCOMPARE(failed.at(0).at(1).toString(), startText);
        // The refusal comes before the console is asked, and no agent is left pending that a later
        // target could match.
        QVERIFY(m_console->supervisionRequests.isEmpty());
        QVERIFY(m_provider->pendingAgentId().isEmpty());
    }

    void agentRowsKeepOrderAndFields() {
        make();
        QSignalSpy ready(m_provider.get(), &SupervisionProvider::agentsReady);
        // The ids arrive as b, a and the first row is not eligible, so sorting or filtering in the
        // provider would show up below. No refresh was asked for; the provider passes the rows on
        // regardless.
        m_provider->agentsArrived({{u"b"_s, u"Bea"_s, u"idle"_s, false}, {u"a"_s, u"Al"_s, u"on call"_s, true}});
        QCOMPARE(ready.count(), 1);
        const auto rows = ready.at(0).at(0).value<QList<SupervisedAgent>>();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].agentId, u"b"_s);
        QCOMPARE(rows[0].displayName, u"Bea"_s);
        QCOMPARE(rows[0].agentState, u"idle"_s);
        QVERIFY(!rows[0].eligible);
        QCOMPARE(rows[1].agentId, u"a"_s);
        QVERIFY(rows[1].eligible);
        QSignalSpy failed(m_provider.get(), &SupervisionProvider::agentsFailed);
        m_provider->agentsRefused(u"team status is unavailable"_s);
        QCOMPARE(failed.at(0).at(0).toString(), u"team status is unavailable"_s);
    }

    // Only the pending agent's target is dialled, and only the pending agent's refusal counts.
    void pendingAgentDecides() {
        make();
        QSignalSpy failed(m_provider.get(), &SupervisionProvider::supervisionFailed);
        // No start is pending yet, so even a target for a1 is dropped, and it is not kept for the
        // start that follows.
        m_provider->spyTargetArrived(u"a1"_s, u"sip:x@example.org"_s);
        QVERIFY(m_dials->targets.isEmpty());
        m_provider->startSupervision(u"a1"_s);
        QCOMPARE(m_console->supervisionRequests, QStringList{u"a1"_s});
        // With a1 pending, a target and a refusal for a2 neither dial, fail nor clear a1.
        m_provider->spyTargetArrived(u"a2"_s, u"sip:other@example.org"_s);
        m_provider->supervisionRefused(u"a2"_s, u"no"_s);
        QVERIFY(m_dials->targets.isEmpty());
        QCOMPARE(failed.count(), 0);
        QCOMPARE(m_provider->pendingAgentId(), u"a1"_s);
        // The same call with the pending id ends the start, and the console's text is passed on
        // unchanged.
        m_provider->supervisionRefused(u"a1"_s, u"not signed in to console"_s);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(1).toString(), u"not signed in to console"_s);
        QVERIFY(m_provider->pendingAgentId().isEmpty());
    }

    void dialAnswer_data() {
        QTest::addColumn<bool>("withPort");
        QTest::newRow("port") << true;
        QTest::newRow("no call") << false;
    }
    void dialAnswer() {
        QFETCH(bool, withPort);
        make();
        QSignalSpy started(m_provider.get(), &SupervisionProvider::supervisionStarted);
        QSignalSpy failed(m_provider.get(), &SupervisionProvider::supervisionFailed);
        m_provider->startSupervision(u"a1"_s);
        m_provider->spyTargetArrived(u"a1"_s, u"sip:spy@example.org"_s);
        QCOMPARE(m_dials->targets, QStringList{u"sip:spy@example.org"_s});
        // Pending until the dial answers.
        QCOMPARE(m_provider->pendingAgentId(), u"a1"_s);
        StubPort port;
        // Null means no call was set up and gives supervisionFailed with the provider's own text;
        // a port gives supervisionStarted. Either answer clears the pending agent.
        m_dials->done.first()(withPort ? &port : nullptr);
        QVERIFY(m_provider->pendingAgentId().isEmpty());
        QCOMPARE(started.count(), withPort ? 1 : 0);
        QCOMPARE(failed.count(), withPort ? 0 : 1);
        if (withPort)
            QCOMPARE(started.at(0).at(1).value<SupervisorDtmfPort *>(), &port);
        else
            QCOMPARE(failed.at(0).at(1).toString(), u"Supervision could not be started; the call was not set up."_s);
    }

    // A newer start replaced the one being dialled: the old dial's answer changes nothing, and a
    // dial answering after the provider is gone is harmless.
    void replacedStartIgnoresOldAnswer() {
        make();
        QSignalSpy started(m_provider.get(), &SupervisionProvider::supervisionStarted);
        QSignalSpy failed(m_provider.get(), &SupervisionProvider::supervisionFailed);
        m_provider->startSupervision(u"a1"_s);
        m_provider->spyTargetArrived(u"a1"_s, u"sip:one@example.org"_s);
        // A second start is accepted while the first dial is still out, and a2 takes over as the
        // pending agent.
        m_provider->startSupervision(u"a2"_s);
        // This is a1's callback. Its null would report a failure if a1 were still pending; here it
        // must also leave a2 pending.
        m_dials->done.first()(nullptr);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(started.count(), 0);
        QCOMPARE(m_provider->pendingAgentId(), u"a2"_s);
        m_provider->spyTargetArrived(u"a2"_s, u"sip:two@example.org"_s);
        // The provider goes while a2's dial is unanswered; the callback lives on in m_dials, so it
        // can still be called.
        m_provider.reset();
        // Called for its effect alone: it must return without using the destroyed provider.
        m_dials->done.last()(nullptr);
    }

    // The list object falls back to a provider that refuses everything, and owns its provider.
    void supervisorListOwnsItsProvider() {
        SupervisorCore none(nullptr);
        QVERIFY(qobject_cast<NotConfiguredSupervisionProvider *>(none.provider()));
        // The fallback provider is a child of the list, so it is deleted with it.
        QCOMPARE(none.provider()->parent(), &none);
        QVERIFY(!none.available());
        QSignalSpy failed(none.provider(), &SupervisionProvider::supervisionFailed);
        QVERIFY(!none.startListening(u"a1"_s));
        none.provider()->startSupervision(u"a1"_s);
        QCOMPARE(failed.at(0).at(1).toString(), u"The supervisor console is not configured."_s);

        make();
        // Released from the unique_ptr because the list becomes the parent and deletes it; keeping
        // both owners would delete it twice. QPointer turns null on deletion, which the last check
        // relies on.
        QPointer<ConsoleSupervisionProvider> provider = m_provider.release();
        {
            SupervisorCore list(provider);
            QCOMPARE(provider->parent(), &list);
            QVERIFY(list.available());
            // A start needs the agent's row, as the console listed it.
            QVERIFY(!list.startListening(u"a7"_s));
            // The refresh must be out before the rows arrive, since the list ignores agents it did
            // not ask for.
            list.refreshAgents();
            provider->agentsArrived({{u"a7"_s, u"Gus"_s, u"on call"_s, true}});
            QCOMPARE(list.count(), 1);
            QVERIFY(list.startListening(u"a7"_s));
            // The start travels from the list through the provider to the console.
            QCOMPARE(m_console->supervisionRequests, QStringList{u"a7"_s});
        }
        QVERIFY(!provider);
    }
};

QTEST_GUILESS_MAIN(TestConsoleSupervisionProvider)
#include "tst_ConsoleSupervisionProvider.moc"
