// Removing a call from the history through the real core owner: the log and the call's stored
// outcome go together, and a log the core keeps is reported as kept, its outcome still there.
#include "model/core/CoreModel.h"
#include "model/history/CallHistoryModel.h"
#include "model/history/PartyHistoryRemoval.h"
#include "model/history/SipStore.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include "sdk/TestControl.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestCallHistoryModel : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    // A call that the party answers 486, waited for until its log is in the history.
    std::shared_ptr<tavrel::CallLog> refusedCall(const std::string &user, const std::string &domain = "example.com") {
        // The script is set before the invitation goes out, in the same SDK-thread step, so the
        // refusal is already in force when the call reaches the party.
        const auto call = inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, user, domain);
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Refuse;
            script.refuseCode = 486;
            party->setScript(script);
            return m_core->inviteAddress(m_core->interpretUrl("sip:" + user + "@" + domain, false));
        });
        if (!call)
            return nullptr;
        const std::string id = inSdk([&] { return call->getCallLog()->getCallId(); });
        // Waits for two things, the log being listed and no call being left, so that a following
        // call or removal meets a finished one. On timeout the helper returns null, which its
        // callers check.
        if (!QTest::qWaitFor([&] { return inHistory(id) && callsNb() == 0; }))
            return nullptr;
        return inSdk([&] { return m_core->findCallLogFromCallId(id); });
    }
    // Works out where the outcome of this log is stored: the store's root directory, then a key
    // made from the local address and the call id. It says nothing about the file being there. The
    // own model must be running, since its lock is used without a check.
    QString outcomeFile(const std::shared_ptr<tavrel::CallLog> &log) {
        return inSdk([&] {
            const auto store = m_ownModel.lock()->getSipStore();
            return store->rootDirectory() + u'/' +
                   CallHistory::SipStore::key(QString::fromStdString(log->getLocalAddress()->asStringUriOnly()),
                                              QString::fromStdString(log->getCallId())) +
                   u".json"_s;
        });
    }

private slots:
    // Runs before every test function and every data row, so each starts with a fresh profile and
    // an own thread started anew.
    void init() {
        QVERIFY(makeProfile(u"rurucallhistorymodel"_s, "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                                                       "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=0\n"
                                                       "[ui]\nrc_version=10\n"));
        QVERIFY(startInOwnThread());
    }
    void cleanup() {
        // The thread is stopped before the fixture lets go of the core. If stopping fails, QVERIFY
        // leaves here and m_core keeps its reference.
        QVERIFY(stopOwnThread());
        m_core.reset();
    }

    void removalDeletesLogAndOutcome() {
        const auto log = refusedCall("busybee");
        QVERIFY(log);
        const QString file = outcomeFile(log);
        // refusedCall waits for the log, not for this file, so its arrival is polled. Without the
        // wait, the later check that the file is gone could pass because it had not been written
        // yet.
        QTRY_VERIFY(QFile::exists(file));
        // A second refused call with a log and an outcome of its own shows that the removal takes
        // one call's data, not the whole history.
        const auto other = refusedCall("bystander");
        QVERIFY(other);

        // The model is created, used and destroyed within one SDK-thread step. Log and file are
        // checked right after it without polling, so both must be gone when the call returns. The
        // log pointer held here still gives its id.
        QVERIFY(inSdk([&] { return CallHistoryModel(log).removeCallHistory(); }));
        QVERIFY(!inHistory(log->getCallId()));
        QVERIFY(!QFile::exists(file));
        QVERIFY(inHistory(other->getCallId()));
        QVERIFY(QFile::exists(outcomeFile(other)));
    }

    void refusedRemovalIsReported() {
        const auto log = refusedCall("stubborn");
        QVERIFY(log);
        const QString file = outcomeFile(log);
        QTRY_VERIFY(QFile::exists(file));
        inSdk([&] { tavrel::TestControl::refuseCallLogRemoval(m_core, true); });
        // The result must be false and the file must survive: an outcome deleted ahead of a
        // refused log removal would leave a listed call without its reason.
        QVERIFY(!inSdk([&] { return CallHistoryModel(log).removeCallHistory(); }));
        QVERIFY(inHistory(log->getCallId()));
        QVERIFY(QFile::exists(file));
        inSdk([&] { tavrel::TestControl::refuseCallLogRemoval(m_core, false); });
    }

    // "Delete history" of one party: only logs of that very address go.
    void partyRemoval_data() {
        QTest::addColumn<QString>("party");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("gone");
        // The parts after # are labels that tell two calls to the same address apart; they are not
        // dialled.
        const QStringList exact{u"100@a.com#1"_s, u"100@a.com#2"_s};
        QTest::newRow("exact address") << u"sip:100@a.com"_s << false << exact;
        QTest::newRow("with a display name") << u"\"Front desk\" <sip:100@a.com>"_s << false << exact;
        QTest::newRow("look-alike domain") << u"sip:100@a.com.au"_s << false << QStringList{u"100@a.com.au"_s};
        // Empty and blank text name no party and must remove nothing, rather than match every log.
        QTest::newRow("empty text") << QString() << false << QStringList();
        QTest::newRow("blank text") << u"   "_s << false << QStringList();
        QTest::newRow("removal refused") << u"sip:100@a.com"_s << true << QStringList();
    }
    void partyRemoval() {
        QFETCH(QString, party);
        QFETCH(bool, refused);
        QFETCH(QStringList, gone);
        const QList<std::pair<QString, std::shared_ptr<tavrel::CallLog>>> logs{
            {u"100@a.com#1"_s, refusedCall("100", "a.com")},
            {u"100@a.com.au"_s, refusedCall("100", "a.com.au")},
            {u"200@a.com"_s, refusedCall("200", "a.com")},
            {u"100@a.com#2"_s, refusedCall("100", "a.com")},
        };
        for (const auto &entry : logs)
            QVERIFY2(entry.second, qPrintable(entry.first));
        inSdk([&] { tavrel::TestControl::refuseCallLogRemoval(m_core, refused); });
        const auto result = inSdk([&] { return CallHistory::removePartyHistory(m_core, party); });
        // Switched back before the checks, because a failing QCOMPARE leaves the function at once.
        inSdk([&] { tavrel::TestControl::refuseCallLogRemoval(m_core, false); });

        QStringList removed;
        for (const auto &entry : logs) {
            if (!inHistory(entry.second->getCallId()))
                removed << entry.first;
        }
        // Both lists are sorted so that neither the order of the calls nor that of the data row
        // matters.
        removed.sort();
        gone.sort();
        QCOMPARE(removed, gone);
        QCOMPARE(result.removed.size(), gone.size());
        QCOMPARE(result.kept.size(), refused ? 2 : 0);
    }
};

QTEST_GUILESS_MAIN(TestCallHistoryModel)
#include "tst_CallHistoryModel.moc"
