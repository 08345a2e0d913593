/*
 * Calls the filter's nativeEventFilter directly with two platform event type names and an empty
 * one, and expects false, an untouched result and no sessionLockedChanged signal each time.
 */
#include "app/LockEventFilter.h"

#include <QtTest>

// The screen-lock filter, installed, leaves every native event to its normal handling.
class TestLockEventFilter : public QObject {
    Q_OBJECT

private slots:
    void filtersNothing_data() {
        QTest::addColumn<QByteArray>("eventType");
        QTest::newRow("xcb") << QByteArray("xcb_generic_event_t");
        QTest::newRow("other") << QByteArray("windows_generic_MSG");
        QTest::newRow("empty") << QByteArray();
    }
    void filtersNothing() {
        QFETCH(QByteArray, eventType);
        LockEventFilter filter;
        QSignalSpy locked(&filter, &LockEventFilter::sessionLockedChanged);
        QVERIFY(locked.isValid());
        int message = 0;
        // A value other than zero, so that a filter writing 0 or 1 here would be noticed.
        qintptr result = 7;
        QVERIFY(!filter.nativeEventFilter(eventType, &message, &result));
        QCOMPARE(result, qintptr(7));
        QCOMPARE(locked.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLockEventFilter)
#include "tst_LockEventFilter.moc"
