// The single-line attempt tracker: exactly one result per attempt, callbacks before the
// signal, stale reports dropped, a silent restart and the time-out.
#include "model/auth/SignInLifecycle.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
struct Recorder {
    QStringList calls;
    SignInActions actions(const QString &tag) {
        return {[this, tag] { calls << tag + u" rollback"_s; }, [this, tag] { calls << tag + u" commit"_s; },
                [this, tag] { calls << tag + u" adopt"_s; }};
    }
};
} // namespace

class TestSignInLifecycle : public QObject {
    Q_OBJECT
private slots:
    // Each settling report runs its callbacks, then emits once; anything later is dropped.
    void settle_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("failure");
        QTest::newRow("ok") << true << false << QString() << QStringList{u"a commit"_s, u"a adopt"_s} << 1;
        QTest::newRow("refused") << false << true << u"Forbidden"_s << QStringList{u"a rollback"_s} << 0;
        QTest::newRow("tls") << false << false << u"SSL handshake"_s << QStringList{u"a rollback"_s} << 2;
        QTest::newRow("other") << false << false << u"Service Unavailable"_s << QStringList{u"a rollback"_s} << 1;
    }
    void settle() {
        QFETCH(bool, ok);
        QFETCH(bool, refused);
        QFETCH(QString, text);
        QFETCH(QStringList, calls);
        QFETCH(int, failure);
        SignInLifecycle lifecycle(60000);
        Recorder rec;
        QSignalSpy spy(&lifecycle, &SignInLifecycle::finished);
        QVERIFY(spy.isValid());
        QStringList order;
        connect(&lifecycle, &SignInLifecycle::finished, &lifecycle, [&] { order = rec.calls; });
        const quint64 token = lifecycle.begin(rec.actions(u"a"_s));
        QCOMPARE(token, quint64(1));
        if (ok)
            lifecycle.registrationOk(token);
        else
            lifecycle.registrationFailed(token, refused, text);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(order, calls); // callbacks ran before the signal
        QCOMPARE(spy.at(0).at(0).toULongLong(), token);
        QCOMPARE(spy.at(0).at(1).toBool(), ok);
        QCOMPARE(int(spy.at(0).at(2).value<SignInFailure>()), failure);
        QVERIFY(!lifecycle.isActive());
        // Late and repeated reports change nothing.
        lifecycle.registrationOk(token);
        lifecycle.registrationFailed(token, true, QString());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(rec.calls, calls);
    }

    // A second begin rolls the first attempt back silently; its token is then stale.
    void restart() {
        SignInLifecycle lifecycle(60000);
        Recorder rec;
        QSignalSpy spy(&lifecycle, &SignInLifecycle::finished);
        const quint64 first = lifecycle.begin(rec.actions(u"a"_s));
        const quint64 second = lifecycle.begin(rec.actions(u"b"_s));
        QCOMPARE(second, first + 1);
        QCOMPARE(rec.calls, QStringList{u"a rollback"_s});
        QCOMPARE(spy.size(), 0);
        lifecycle.registrationOk(first);
        QCOMPARE(spy.size(), 0);
        lifecycle.registrationOk(second);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(rec.calls, (QStringList{u"a rollback"_s, u"b commit"_s, u"b adopt"_s}));
    }

    // A line that never reports ends as Other once the time-out fires; cancel ends quietly.
    void timeout() {
        SignInLifecycle lifecycle(20);
        Recorder rec;
        QSignalSpy spy(&lifecycle, &SignInLifecycle::finished);
        const quint64 token = lifecycle.begin(rec.actions(u"a"_s));
        QVERIFY(spy.wait(30000));
        QCOMPARE(spy.at(0).at(0).toULongLong(), token);
        QCOMPARE(spy.at(0).at(1).toBool(), false);
        QCOMPARE(spy.at(0).at(2).value<SignInFailure>(), SignInFailure::Other);
        QCOMPARE(rec.calls, QStringList{u"a rollback"_s});
    }

    void cancel() {
        SignInLifecycle lifecycle(20);
        Recorder rec;
        QSignalSpy spy(&lifecycle, &SignInLifecycle::finished);
        const quint64 token = lifecycle.begin(rec.actions(u"a"_s));
        lifecycle.cancel();
        QVERIFY(!spy.wait(100));
        lifecycle.registrationOk(token);
        QCOMPARE(spy.size(), 0);
        QVERIFY(rec.calls.isEmpty());
    }

    // A report made from inside a callback is dropped: the attempt is already over.
    void reentrantReport() {
        SignInLifecycle lifecycle(60000);
        QSignalSpy spy(&lifecycle, &SignInLifecycle::finished);
        quint64 token = 0;
        SignInActions actions;
        actions.commit = [&] { lifecycle.registrationFailed(token, true, QString()); };
        token = lifecycle.begin(actions);
        lifecycle.registrationOk(token);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(1).toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestSignInLifecycle)
#include "tst_SignInLifecycle.moc"
