// The multi-line attempt tracker: one result when every slot has ended, rollbacks at the right
// moments, the lowest signed-in slot adopted, stale or repeated reports dropped, and a restart
// that abandons the previous attempt without a result.
#include "model/auth/MultiLineSignIn.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
struct Recorder {
    QStringList calls;
    MultiSignInActions actions(const QString &tag = QString()) {
        return {[this, tag](int i) { calls << tag + u"rollback %1"_s.arg(i); }, [this, tag] { calls << tag + u"commit"_s; },
                [this, tag](int i) { calls << tag + u"adopt %1"_s.arg(i); }};
    }
};

QList<LineFailure> failuresOf(const QSignalSpy &spy, int row = 0) {
    return spy.at(row).at(2).value<QList<LineFailure>>();
}
} // namespace

class TestMultiLineSignIn : public QObject {
    Q_OBJECT
private slots:
    // Three lines: one Ok, one refused, one timed out. One result, the failures in slot order,
    // and the callbacks in the order the account manager relies on.
    void mixedWithTimeout() {
        MultiLineSignIn tracker(30);
        Recorder rec;
        QSignalSpy spy(&tracker, &MultiLineSignIn::finished);
        QVERIFY(spy.isValid());
        QStringList atFinish;
        connect(&tracker, &MultiLineSignIn::finished, &tracker, [&] { atFinish = rec.calls; });
        const quint64 token = tracker.begin(3, rec.actions());
        tracker.slotOk(token, 1);
        tracker.slotFailed(token, 0, true, u"Forbidden"_s);
        QCOMPARE(rec.calls, QStringList{u"rollback 0"_s}); // at once, before the attempt ends
        QVERIFY(spy.wait(30000));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(1).toBool(), true);
        const QList<LineFailure> expected{{0, SignInFailure::Credentials}, {2, SignInFailure::Other}};
        QCOMPARE(failuresOf(spy), expected);
        QCOMPARE(atFinish, (QStringList{u"rollback 0"_s, u"rollback 2"_s, u"commit"_s, u"adopt 1"_s}));
        // After the time-out, late reports are dropped.
        tracker.slotOk(token, 2);
        tracker.slotFailed(token, 1, false, QString());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(rec.calls, atFinish);
    }

    // Reports that must never change a slot: wrong token, out of range, repeated.
    void guards_data() {
        QTest::addColumn<int>("tokenDelta");
        QTest::addColumn<int>("slot");
        QTest::newRow("old token") << -1 << 0;
        QTest::newRow("future token") << 1 << 0;
        QTest::newRow("negative slot") << 0 << -1;
        QTest::newRow("slot past end") << 0 << 2;
    }
    void guards() {
        QFETCH(int, tokenDelta);
        QFETCH(int, slot);
        MultiLineSignIn tracker(60000);
        Recorder rec;
        QSignalSpy spy(&tracker, &MultiLineSignIn::finished);
        const quint64 token = tracker.begin(2, rec.actions());
        tracker.slotOk(token + quint64(qint64(tokenDelta)), slot);
        tracker.slotFailed(token + quint64(qint64(tokenDelta)), slot, true, QString());
        QVERIFY(rec.calls.isEmpty());
        QCOMPARE(spy.size(), 0);
        QVERIFY(tracker.isActive());
        // The real reports still settle the attempt.
        tracker.slotOk(token, 0);
        tracker.slotOk(token, 1);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(rec.calls, (QStringList{u"commit"_s, u"adopt 0"_s}));
    }

    // A second failure of a failed slot neither rolls it back twice nor ends the attempt.
    void repeatedFailure() {
        MultiLineSignIn tracker(60000);
        Recorder rec;
        QSignalSpy spy(&tracker, &MultiLineSignIn::finished);
        const quint64 token = tracker.begin(2, rec.actions());
        tracker.slotFailed(token, 0, false, u"x"_s);
        tracker.slotFailed(token, 0, true, u"x"_s);
        tracker.slotOk(token, 0);
        QCOMPARE(rec.calls, QStringList{u"rollback 0"_s});
        QCOMPARE(spy.size(), 0);
        tracker.slotFailed(token, 1, false, u"TLS handshake"_s);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(1).toBool(), false);
        const QList<LineFailure> expected{{0, SignInFailure::Other}, {1, SignInFailure::Tls}};
        QCOMPARE(failuresOf(spy), expected);
        QCOMPARE(rec.calls, (QStringList{u"rollback 0"_s, u"rollback 1"_s})); // no commit, no adopt
    }

    // Restarting abandons the old attempt: every pending or succeeded slot is rolled back with
    // the old actions, no result for it, and its token is stale.
    void restartAbandons() {
        MultiLineSignIn tracker(60000);
        Recorder rec;
        QSignalSpy spy(&tracker, &MultiLineSignIn::finished);
        const quint64 first = tracker.begin(3, rec.actions(u"old "_s));
        tracker.slotOk(first, 0);
        tracker.slotFailed(first, 2, false, QString());
        const quint64 second = tracker.begin(1, rec.actions(u"new "_s));
        QCOMPARE(second, first + 1);
        QCOMPARE(rec.calls, (QStringList{u"old rollback 2"_s, u"old rollback 0"_s, u"old rollback 1"_s}));
        QCOMPARE(spy.size(), 0);
        tracker.slotOk(first, 1);
        QCOMPARE(spy.size(), 0);
        tracker.slotOk(second, 0);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toULongLong(), second);
    }

    // Zero lines: a new token and nothing ever follows, not even the time-out.
    void zeroLines() {
        MultiLineSignIn tracker(10);
        Recorder rec;
        QSignalSpy spy(&tracker, &MultiLineSignIn::finished);
        const quint64 a = tracker.begin(0, rec.actions());
        const quint64 b = tracker.begin(-3, rec.actions());
        QCOMPARE(b, a + 1);
        QVERIFY(!tracker.isActive());
        QVERIFY(!spy.wait(100));
        QVERIFY(rec.calls.isEmpty());
    }

    // Cancel ends without callbacks and without a result; abandon on an idle tracker is a no-op.
    void cancelAndIdleAbandon() {
        MultiLineSignIn tracker(10);
        Recorder rec;
        QSignalSpy spy(&tracker, &MultiLineSignIn::finished);
        const quint64 token = tracker.begin(2, rec.actions());
        tracker.slotOk(token, 0);
        tracker.cancel();
        tracker.abandon();
        QVERIFY(!spy.wait(100));
        tracker.slotOk(token, 1);
        QCOMPARE(spy.size(), 0);
        QVERIFY(rec.calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMultiLineSignIn)
#include "tst_MultiLineSignIn.moc"
