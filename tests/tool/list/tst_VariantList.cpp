/*
 * Checks VariantList as a model over a QVariantList: how values go in through the constructor,
 * setModel, the "model" property and replace, and which signals follow. Setting a model resets the
 * list and announces it, even for equal values, while replace changes a stored value silently.
 * Most tests attach a model tester before the first change, so the signals around it are checked
 * too.
 */
#include "tool/list/VariantList.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

class TestVariantList : public QObject {
    Q_OBJECT

private slots:
    void constructorWithValuesSetsModel() {
        // The invalid QVariant still takes a row: the count is 3 and row 2 returns an invalid
        // value.
        const QVariantList values{u"a"_qs, 2, QVariant()};
        VariantList list(values);
        QCOMPARE(list.getModel(), values);
        QCOMPARE(list.getCount(), 3);
        QCOMPARE(list.data(list.index(1, 0), Qt::DisplayRole), QVariant(2));
        QVERIFY(!list.data(list.index(2, 0), Qt::DisplayRole).isValid());
        QCOMPARE(list.getClassName(), u"VariantList"_qs);
    }

    // QML rebinds the same array and expects the views to refresh every time.
    void settingSameModelTwiceResetsTwice() {
        VariantList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&list, &VariantList::modelChanged);
        // Fires on the second call as well, although the count stays at 2: it follows the reset,
        // not a difference in size.
        QSignalSpy count(&list, &Proxy::countChanged);
        const QVariantList values{u"x"_qs, u"y"_qs};
        list.setModel(values);
        list.setModel(values);
        QCOMPARE(reset.count(), 2);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(count.count(), 2);
        QCOMPARE(list.getModel(), values);
    }

    void modelPropertyWritesThrough() {
        VariantList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(list.setProperty("model", QVariantList{1, 2, 3}));
        QCOMPARE(list.property("count").toInt(), 3);
        // Both "count" and "length" must give the number of rows.
        QCOMPARE(list.property("length").toInt(), 3);
        QCOMPARE(list.property("model").toList(), QVariantList({1, 2, 3}));
    }

    void replace_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QVariantList>("model");
        QTest::newRow("first") << 0 << QVariantList({u"z"_qs, u"b"_qs});
        QTest::newRow("last") << 1 << QVariantList({u"a"_qs, u"z"_qs});
        QTest::newRow("minus one") << -1 << QVariantList({u"a"_qs, u"b"_qs});
        // Index 2 is one past the last row. It must be ignored like -1, not treated as an append.
        QTest::newRow("count") << 2 << QVariantList({u"a"_qs, u"b"_qs});
    }
    void replace() {
        QFETCH(int, index);
        QFETCH(QVariantList, model);
        VariantList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Filled before the spies exist, so the reset and modelChanged of this call are not
        // counted below.
        list.setModel({u"a"_qs, u"b"_qs});
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        QSignalSpy modelChanged(&list, &VariantList::modelChanged);
        list.replace(index, u"z"_qs);
        QCOMPARE(list.getModel(), model);
        // The new value is stored, yet none of the three signals is sent. Code that shows the list
        // is not told by them and has to be refreshed in another way.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(modelChanged.count(), 0);
    }
};

QTEST_MAIN(TestVariantList)
#include "tst_VariantList.moc"
