#include "core/call/CallList.h"
#include "core/predial/DialLatch.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The latch every manual dial takes: one key per number whatever its form, freed by the events
// that answer that key and by no other.
class TestDialLatch : public QObject {
    Q_OBJECT

private slots:
    void keyFor_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("key");
        QTest::newRow("digits") << u"5551234"_s << u"5551234"_s;
        QTest::newRow("plus and blanks around") << u"  +15551234 "_s << u"+15551234"_s;
        QTest::newRow("tel address") << u"tel:+15551234"_s << u"+15551234"_s;
        QTest::newRow("sip address of a number") << u"sip:5551234@example.org;user=phone"_s << u"5551234"_s;
        QTest::newRow("service code") << u"*21#"_s << u"*21#"_s;
        QTest::newRow("sip user, trimmed") << u" sip:bob@example.org "_s << u"sip:bob@example.org"_s;
        QTest::newRow("number with dashes is no number") << u"555-1234"_s << u"555-1234"_s;
        QTest::newRow("blank") << u"   "_s << QString();
    }
    void keyFor() {
        QFETCH(QString, target);
        QFETCH(QString, key);
        QCOMPARE(DialLatch::keyFor(target), key);
    }

    // Each row: a target taken, then one event; whether the latch is still held after it.
    void releases_data() {
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("held");
        QTest::newRow("same number again is refused") << u"5551234"_s << u"take"_s << u"5551234"_s << true;
        QTest::newRow("failure of that number") << u"5551234"_s << u"failed"_s << u"5551234"_s << false;
        QTest::newRow("failure of another form of it") << u"5551234"_s << u"failed"_s << u"sip:5551234@x.org"_s << false;
        QTest::newRow("failure without target") << u"5551234"_s << u"failed"_s << QString() << false;
        QTest::newRow("failure of another number") << u"5551234"_s << u"failed"_s << u"5559999"_s << true;
        QTest::newRow("call to that number") << u"5551234"_s << u"calling"_s << u"sip:5551234@example.org"_s << false;
        QTest::newRow("call with a country prefix added") << u"5551234"_s << u"calling"_s << u"sip:+15551234@example.org"_s << true;
        QTest::newRow("incoming call of another party") << u"5551234"_s << u"calling"_s << u"sip:carol@example.org"_s << true;
        QTest::newRow("call to the latched sip address") << u"sip:bob@example.org"_s << u"calling"_s << u"sip:bob@example.org"_s << false;
        QTest::newRow("text still dials it") << u"5551234"_s << u"text"_s << u"tel:5551234"_s << true;
        QTest::newRow("text edited to another number") << u"5551234"_s << u"text"_s << u"555123"_s << false;
        QTest::newRow("text emptied") << u"5551234"_s << u"text"_s << QString() << false;
    }
    void releases() {
        QFETCH(QString, taken);
        QFETCH(QString, event);
        QFETCH(QString, argument);
        QFETCH(bool, held);
        DialLatch latch;
        QSignalSpy changed(&latch, &DialLatch::targetChanged);
        QVERIFY(changed.isValid());
        QVERIFY(latch.take(taken));
        QVERIFY(latch.holds(taken));
        if (event == u"take")
            QVERIFY(!latch.take(argument));
        else if (event == u"failed")
            latch.releaseFailed(argument);
        else if (event == u"calling")
            latch.releaseIfCalling(argument);
        else if (event == u"text")
            latch.followText(argument);
        QCOMPARE(latch.holds(taken), held);
        QCOMPARE(latch.target().isEmpty(), !held);
        QCOMPARE(changed.count(), held ? 1 : 2);
    }

    // A blank target takes nothing; a second number moves the latch and holds the first no more.
    void moves() {
        DialLatch latch;
        QVERIFY(!latch.take(u"  "_s));
        QVERIFY(latch.target().isEmpty());
        QVERIFY(latch.take(u"5551234"_s));
        QVERIFY(latch.take(u"5559999"_s));
        QCOMPARE(latch.target(), u"5559999"_s);
        QVERIFY(!latch.holds(u"5551234"_s));
        latch.releaseFailed(u"5551234"_s);
        QCOMPARE(latch.target(), u"5559999"_s);
    }

    // The time-out frees the latch; a new key restarts it, so the first key's time-out passes
    // without freeing the second.
    void timesOut() {
        DialLatch latch;
        latch.setTimeoutMs(1000);
        QSignalSpy changed(&latch, &DialLatch::targetChanged);
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        QVERIFY(latch.take(u"5551234"_s));
        QTest::qWait(600);
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        QVERIFY(latch.take(u"5559999"_s));
        QTest::qWait(600);
        QVERIFY(sinceFirst.elapsed() > 1000);
        // Checked only while the second key's own time-out cannot have passed yet.
        if (sinceSecond.elapsed() < 950)
            QCOMPARE(latch.target(), u"5559999"_s);
        QTRY_VERIFY(latch.target().isEmpty());
        QCOMPARE(changed.count(), 3);
        QVERIFY(sinceSecond.elapsed() >= 1000);
    }

    // The call list's failure report frees a latch of that key; after the list is gone or
    // unset its reports reach the latch no more.
    void followsCallList() {
        DialLatch latch;
        auto *list = new CallList();
        latch.setCalls(list);
        QCOMPARE(latch.calls(), list);
        QVERIFY(latch.take(u"5551234"_s));
        emit list->callCreateFailed(u"5559999"_s);
        QCOMPARE(latch.target(), u"5551234"_s);
        emit list->callCreateFailed(u"5551234"_s);
        QVERIFY(latch.target().isEmpty());
        // No current call: a call event frees nothing.
        QVERIFY(latch.take(u"5551234"_s));
        emit list->currentCallChanged();
        QCOMPARE(latch.target(), u"5551234"_s);
        latch.setCalls(nullptr);
        emit list->callCreateFailed(u"5551234"_s);
        QCOMPARE(latch.target(), u"5551234"_s);
        latch.setCalls(list);
        delete list;
        QVERIFY(!latch.calls());
    }
};

QTEST_GUILESS_MAIN(TestDialLatch)
#include "tst_DialLatch.moc"
