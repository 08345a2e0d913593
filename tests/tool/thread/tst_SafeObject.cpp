/*
 * Tests the value holder on its own, with direct calls in a single thread. A QSignalSpy on
 * valueChanged tells real changes from repeated values, and getValue shows what is stored
 * afterwards.
 */
#include "tool/thread/SafeObject.h"

#include <QtTest>

class TestSafeObject : public QObject {
    Q_OBJECT
private slots:
    void constructedWithoutParent() {
        SafeObject plain;
        SafeObject valued(42);
        QCOMPARE(plain.parent(), nullptr);
        QCOMPARE(valued.parent(), nullptr);
        // Without an argument the holder starts with an invalid QVariant, not with 0 or an empty
        // text.
        QVERIFY(!plain.getValue().isValid());
        QCOMPARE(valued.getValue(), QVariant(42));
        QVERIFY(!plain.isDeleted());
    }

    void onSetValue_data() {
        QTest::addColumn<QVariant>("initial");
        QTest::addColumn<QVariant>("next");
        QTest::addColumn<bool>("emits");
        QTest::newRow("different int") << QVariant(1) << QVariant(2) << true;
        QTest::newRow("same int") << QVariant(1) << QVariant(1) << false;
        QTest::newRow("same text") << QVariant(u"a"_qs) << QVariant(u"a"_qs) << false;
        QTest::newRow("invalid stays invalid") << QVariant() << QVariant() << false;
        // An invalid QVariant is not equal to one holding 0, so leaving the unset state counts as
        // a change; so does going back to it, as in the next row.
        QTest::newRow("invalid to zero") << QVariant() << QVariant(0) << true;
        QTest::newRow("value to invalid") << QVariant(true) << QVariant() << true;
    }

    void onSetValue() {
        QFETCH(QVariant, initial);
        QFETCH(QVariant, next);
        QFETCH(bool, emits);
        SafeObject object(initial);
        QSignalSpy changed(&object, &SafeObject::valueChanged);
        QVERIFY(changed.isValid());
        object.onSetValue(next);
        QCOMPARE(changed.count(), emits ? 1 : 0);
        // value<QVariant>() can also hand back an invalid value, which the row "value to invalid"
        // expects.
        if (emits)
            QCOMPARE(changed.at(0).at(0).value<QVariant>(), next);
        QCOMPARE(object.getValue(), emits ? next : initial);
    }

    void setDefaultValueEmitsNothing() {
        SafeObject object;
        QSignalSpy changed(&object, &SafeObject::valueChanged);
        object.setDefaultValue(7);
        QCOMPARE(object.getValue(), QVariant(7));
        QCOMPARE(changed.count(), 0);
        // The default counts as the shown value: setting it again is no change.
        object.onSetValue(7);
        QCOMPARE(changed.count(), 0);
    }

    void deletedFlagIsSetOnce() {
        SafeObject object;
        object.setDeleted();
        QVERIFY(object.isDeleted());
        // Repeating the call must not toggle the flag back.
        object.setDeleted();
        QVERIFY(object.isDeleted());
    }

    void logPrefixCarriesClassName() {
        SafeObject object;
        QCOMPARE(object.getClassName(), u"SafeObject"_qs);
        // log() returns a template: %1 stays in the text until the caller fills it with arg, as
        // the next check does with "x".
        QCOMPARE(object.log(), u"[SafeObject]: %1"_qs);
        QCOMPARE(object.log().arg(u"x"_qs), u"[SafeObject]: x"_qs);
    }
};

QTEST_GUILESS_MAIN(TestSafeObject)

#include "tst_SafeObject.moc"
