#include "app/App.h"
#include "tool/number/ConfiguredCountry.h"
#include "model/core/CoreModel.h"
#include "model/history/SipStore.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/CrossThreadSpy.h"
#include "tests/support/TestSupport.h"
#include "tests/support/AppProgram.h"

#include "sdk/TestControl.h"

#include <QDateTime>
#include <QtTest>

using namespace Qt::StringLiterals;
using State = tavrel::Call::State;

// The history sweep and the configured country over the real core owner in the SDK thread.
class TestCoreModelHistory : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    QString outcomePath(const std::shared_ptr<tavrel::CallLog> &log) {
        return m_model->getSipStore()->rootDirectory() + u'/' +
               CallHistory::SipStore::key(QString::fromStdString(log->getLocalAddress()->asStringUriOnly()),
                                          QString::fromStdString(log->getCallId())) +
               u".json"_s;
    }
    // A call that ended ten days ago, with its outcome file.
    std::shared_ptr<tavrel::CallLog> oldEndedCall(const std::string &user) {
        auto call = connectedCall(user);
        std::shared_ptr<tavrel::CallLog> log;
        inSdk([&] {
            log = call->getCallLog();
            call->terminate();
        });
        const std::string id = log->getCallId();
        // A value-returning helper cannot use QVERIFY: the failure is recorded all the same. The
        // call must be gone from the core's calls too: a sweep leaves the log of a live call.
        if (!QTest::qWaitFor([&] { return inHistory(id) && callsNb() == 0; }))
            QTest::qFail("the ended call never reached the history", __FILE__, __LINE__);
        inSdk([&] {
            tavrel::TestControl::setCallLogStartDate(m_core, id, QDateTime::currentSecsSinceEpoch() - 10 * 86400);
        });
        return log;
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"ruruhistory"_s, "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                   "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\ndial_prefix=33\ndial_prefix_iso=FR\n"
                   "[proxy_1]\nreg_identity=sip:bob@example.com\nreg_proxy=sip:example.com;transport=tls\n"
                   "reg_sendregister=0\n[ui]\nrc_version=10\n"));
        QTRY_VERIFY(ConfiguredCountry::get() == u"FR"_s);
    }

    // Nothing of the SDK thread may still run into a finished test function.
    void cleanup() { waitSdkIdle(); }

    void cleanupTestCase() { stopCoreModel(); }

    void init() {
        inSdk([&] { m_core->getConfig()->setInt("ui", "call_history_retention_days", 0); });
    }

    // Retention 0 keeps every log, emits nothing, but still deletes outcome files of calls
    // that are gone from the history.
    void zeroDaysKeepsTheHistoryButCleansStaleFiles() {
        auto log = oldEndedCall("carl");
        QVERIFY(inHistory(log->getCallId()));
        QTRY_VERIFY(QFile::exists(outcomePath(log)));
        const QString stale = m_model->getSipStore()->rootDirectory() + u'/' + QString(64, u'a') + u".json"_s;
        QFile file(stale);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString other = m_model->getSipStore()->rootDirectory() + u"/notes.txt"_s;
        QFile keep(other);
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();

        CrossThreadSpy pruned(m_model.get(), &CoreModel::callHistoryPruned);
        inSdk([&] { m_model->sweepHistory(); });
        pruned.settle();
        QCOMPARE(pruned.size(), 0);
        QVERIFY(inHistory(log->getCallId()));
        QVERIFY(QFile::exists(outcomePath(log)));
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(other));
    }

    // Seven days: the old log of an ended call goes, with its outcome file, in one sweep; a
    // call in progress keeps its outcome file even with the history limit at one entry.
    void sweepWithLiveCall() {
        auto old = oldEndedCall("dana");
        QVERIFY(inHistory(old->getCallId()));
        QTRY_VERIFY(QFile::exists(outcomePath(old)));
        auto live = connectedCall("eve");
        QVERIFY(live);
        QCOMPARE(stateOf(live), State::StreamsRunning);
        std::shared_ptr<tavrel::CallLog> liveLog;
        inSdk([&] {
            liveLog = live->getCallLog();
            // The live call's own log is old as well: it must stay while the call runs.
            tavrel::TestControl::setCallLogStartDate(m_core, liveLog->getCallId(),
                                                     QDateTime::currentSecsSinceEpoch() - 10 * 86400);
            m_core->setMaxCallLogs(1);
        });
        QTRY_VERIFY(QFile::exists(outcomePath(liveLog)));

        CrossThreadSpy pruned(m_model.get(), &CoreModel::callHistoryPruned);
        int limitAfter = 0;
        inSdk([&] {
            m_core->getConfig()->setInt("ui", "call_history_retention_days", 7);
            m_model->sweepHistory();
            limitAfter = m_core->getMaxCallLogs();
        });
        QCOMPARE(limitAfter, 1);
        pruned.settle();
        QVERIFY(pruned.size() >= 1);
        QVERIFY(!inHistory(old->getCallId()));
        QVERIFY(!QFile::exists(outcomePath(old)));
        QVERIFY(QFile::exists(outcomePath(liveLog)));
        QCOMPARE(stateOf(live), State::StreamsRunning);

        inSdk([&] {
            m_core->setMaxCallLogs(-1);
            live->terminate();
        });
        QTRY_COMPARE(callsNb(), 0);
    }

    // The administrator's lock is the retention in force for the sweep too: the user's own
    // "keep everything" does not keep an old call, and a locked "keep everything" keeps it
    // against the user's 7 days.
    void sweepHonoursTheLockedRetention() {
        auto old = oldEndedCall("fay");
        QVERIFY(inHistory(old->getCallId()));
        inSdk([&] {
            const auto config = m_core->getConfig();
            config->setInt("ui", "call_history_retention_days", 7);
            config->setInt("ui", "call_history_retention_days/readonly", 0);
            m_model->sweepHistory();
        });
        QVERIFY(inHistory(old->getCallId()));
        inSdk([&] {
            const auto config = m_core->getConfig();
            config->setInt("ui", "call_history_retention_days", 0);
            config->setInt("ui", "call_history_retention_days/readonly", 7);
            m_model->sweepHistory();
        });
        QVERIFY(!inHistory(old->getCallId()));
        inSdk([&] { m_core->getConfig()->cleanEntry("ui", "call_history_retention_days/readonly"); });
    }

    // The configured country follows the default account, and is cleared for one without an
    // international prefix before defaultAccountChanged is emitted.
    void countryFollowsTheDefaultAccount() {
        QCOMPARE(ConfiguredCountry::get(), u"FR"_s);
        // Written by the SDK thread when the core reports, read here: under the lock.
        QMutex mutex;
        QString seenAtSignal = u"unset"_s;
        const auto seen = [&] {
            QMutexLocker lock(&mutex);
            return seenAtSignal;
        };
        const auto c = connect(
            m_model.get(), &CoreModel::defaultAccountChanged, m_model.get(),
            [&] {
                const QString country = ConfiguredCountry::get();
                QMutexLocker lock(&mutex);
                seenAtSignal = country;
            },
            Qt::DirectConnection);
        inSdk([&] {
            for (const auto &account : m_core->getAccountList()) {
                if (account->getParams()->getIdentityAddress()->getUsername() == "bob")
                    m_core->setDefaultAccount(account);
            }
        });
        QTRY_COMPARE(seen(), QString());
        QCOMPARE(ConfiguredCountry::get(), QString());
        inSdk([&] { m_core->setDefaultAccount(m_core->getAccountList().front()); });
        QTRY_COMPARE(ConfiguredCountry::get(), u"FR"_s);
        // In the SDK thread: no report then runs into this function's locals.
        inSdk([&] { disconnect(c); });
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestCoreModelHistory>(argc, argv);
}

#include "tst_CoreModelHistory.moc"
