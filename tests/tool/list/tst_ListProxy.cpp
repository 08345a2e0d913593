/*
 * Checks a list model of shared QObject pointers: how it finds, adds, replaces and removes rows,
 * and when it gives up its references. A model tester follows the list in each fixture and reports
 * faults as log warnings. The init slot makes such warnings fail a test, while tests that capture
 * the log look through the captured lines instead. Signal spies check the row numbers and how
 * often a change is announced.
 */
#include "tests/support/TestSupport.h"
#include "tool/list/ListProxy.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {
using ObjectPtr = QSharedPointer<QObject>;
using TimerPtr = QSharedPointer<QTimer>;

// The tester only warns (see init): its display-data-is-text rule does not fit role 0.
struct Fixture {
    // Declared before the tester, so that the tester is destroyed first and does not outlive the
    // model it watches.
    ListProxy list;
    QAbstractItemModelTester tester{&list, QAbstractItemModelTester::FailureReportingMode::Warning};
};

// Model faults the tester reported while a LogCapture held the log.
QStringList modelFaults(const LogCapture &logs) {
    // Keeps lines that report a fault, apart from the text rule. This is the same choice as the
    // pattern in init makes, so a change to one has to be made to the other.
    QStringList faults;
    for (const QString &line : logs.lines())
        if (line.startsWith(u"FAIL!"_qs) && !line.contains(u"canConvert<QString>"_qs)) faults << line;
    return faults;
}

// Returns raw pointers in row order, with nullptr for a null row. They hold no reference, so the
// caller must keep the objects alive while comparing.
QList<QObject *> objectsOf(ListProxy &list) {
    QList<QObject *> result;
    for (int row = 0; row < list.rowCount(); ++row)
        result << list.getAt(row).get();
    return result;
}
} // namespace

class TestListProxy : public QObject {
    Q_OBJECT

private slots:
    // Any model fault the tester reports fails the test, except its rule that display data
    // reads as text: role 0 hands QML the object itself.
    void init() { QTest::failOnWarning(QRegularExpression(u"^FAIL!(?!.*canConvert<QString>)"_qs)); }

    void dataHandsOutTheObject() {
        Fixture f;
        auto a = ObjectPtr::create();
        f.list.add(a);
        const QVariant value = f.list.data(f.list.index(0, 0), Qt::DisplayRole);
        QCOMPARE(value.value<QObject *>(), a.get());
        QVERIFY(!f.list.data(f.list.index(0, 0), Qt::DecorationRole).isValid());
        QVERIFY(!f.list.data(QModelIndex(), Qt::DisplayRole).isValid());
        // A row past the end gives a null pointer rather than an access out of range.
        QVERIFY(f.list.getAt(1).isNull());
    }

    void removeOfNullLogsNothing() {
        Fixture f;
        f.list.add(ObjectPtr::create());
        LogCapture logs;
        QSignalSpy removed(&f.list, &QAbstractItemModel::rowsRemoved);
        // The cast selects the overload for raw objects; a bare nullptr would also fit the one for
        // shared pointers.
        QVERIFY(!f.list.remove(static_cast<QObject *>(nullptr)));
        QVERIFY(logs.lines().isEmpty());
        QCOMPARE(removed.count(), 0);
        QCOMPARE(f.list.getCount(), 1);
    }

    void removeOfAbsentObjectWarnsWithItemCount() {
        Fixture f;
        f.list.add(QList<ObjectPtr>{ObjectPtr::create(), ObjectPtr::create()});
        // Never added to the list and only searched for by address, so it can live on the stack.
        QTimer absent;
        LogCapture logs;
        QSignalSpy removed(&f.list, &QAbstractItemModel::rowsRemoved);
        QVERIFY(!f.list.remove(&absent));
        // The info line is written although nothing gets removed, and it names the class of the
        // object passed in, not the element type of the list.
        QCOMPARE(logs.count(QtInfoMsg, u"Removing QTimer : "_qs), 1);
        QCOMPARE(logs.count(QtWarningMsg, u"Item not found. Unable to remove QTimer : "_qs), 1);
        // For an absent object the reported index equals the count: the search went past both
        // rows.
        QCOMPARE(logs.count(QtWarningMsg, u", Count=2, index=2"_qs), 1);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(f.list.getCount(), 2);
        QCOMPARE(modelFaults(logs), QStringList());
    }

    void removeTakesTheFirstMatch_data() {
        QTest::addColumn<bool>("bySharedPointer");
        QTest::newRow("raw object") << false;
        QTest::newRow("shared pointer") << true;
    }
    void removeTakesTheFirstMatch() {
        QFETCH(bool, bySharedPointer);
        Fixture f;
        auto a = ObjectPtr::create(), b = ObjectPtr::create(), c = ObjectPtr::create();
        // The object b stands at rows 1 and 3. Only row 1 may go, which leaves a, c, b.
        f.list.add(QList<ObjectPtr>{a, b, c, b});
        LogCapture logs;
        QSignalSpy aboutToRemove(&f.list, &QAbstractItemModel::rowsAboutToBeRemoved);
        QVERIFY(bySharedPointer ? f.list.remove(b) : f.list.remove(b.get()));
        QCOMPARE(aboutToRemove.count(), 1);
        QCOMPARE(aboutToRemove.first().at(1).toInt(), 1);
        QCOMPARE(objectsOf(f.list), QList<QObject *>({a.get(), c.get(), b.get()}));
        QCOMPARE(logs.count(QtInfoMsg, u"Removing QObject : "_qs), 1);
        QCOMPARE(logs.count(QtWarningMsg, u"Item not found"_qs), 0);
        QCOMPARE(modelFaults(logs), QStringList());
    }

    void removeReleasesTheListsReference() {
        Fixture f;
        auto a = ObjectPtr::create();
        QWeakPointer<QObject> weak = a;
        f.list.add(a);
        // Taken before the test gives up its own reference. After the reset the list holds the
        // last one, so the object is alive until remove drops it.
        QObject *raw = a.get();
        a.reset();
        QVERIFY(f.list.remove(raw));
        QVERIFY(weak.isNull());
    }

    void get_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("withRow");
        QTest::addColumn<int>("row");
        QTest::newRow("present with row") << true << true << 1;
        QTest::newRow("present without row") << true << false << 7;
        QTest::newRow("absent with row") << false << true << -1;
        QTest::newRow("absent without row") << false << false << 7;
    }
    void get() {
        QFETCH(bool, present);
        QFETCH(bool, withRow);
        QFETCH(int, row);
        Fixture f;
        auto a = ObjectPtr::create(), b = ObjectPtr::create();
        f.list.add(a);
        if (present) f.list.add(b);
        // The 7 is a marker: it survives when no row pointer is passed, while a search that fails
        // with a pointer writes -1.
        int foundRow = 7;
        const ObjectPtr found = f.list.get(b.get(), withRow ? &foundRow : nullptr);
        QCOMPARE(found.get(), present ? b.get() : nullptr);
        QCOMPARE(foundRow, row);
    }

    void getSharedListKeepsForeignRowsAsNull() {
        Fixture f;
        auto timer = TimerPtr::create();
        auto plain = ObjectPtr::create();
        f.list.add(ObjectPtr(timer));
        f.list.add(plain);
        // The entry that is not a timer becomes null instead of being left out, so positions in
        // the result still match the rows of the list.
        const QList<TimerPtr> timers = f.list.getSharedList<QTimer>();
        QCOMPARE(timers.size(), 2);
        QCOMPARE(timers.at(0), timer);
        QVERIFY(timers.at(1).isNull());
        QCOMPARE(f.list.getSharedList<QObject>().at(1), plain);
    }

    // The last row before the batch is refreshed too; on an empty list that is row 0.
    void templateAddRefreshesFromFormerLastRow_data() {
        // The first refreshed row is before - 1, but not less than 0. With three rows, a batch of
        // two goes in at rows 3 and 4, and rows 2 to 4 are refreshed.
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("firstChanged");
        QTest::newRow("empty list") << 0 << 0;
        QTest::newRow("one row") << 1 << 0;
        QTest::newRow("three rows") << 3 << 2;
    }
    void templateAddRefreshesFromFormerLastRow() {
        QFETCH(int, before);
        QFETCH(int, firstChanged);
        Fixture f;
        for (int i = 0; i < before; ++i)
            f.list.add(ObjectPtr::create());
        QSignalSpy inserted(&f.list, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&f.list, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&f.list, &Proxy::countChanged);
        // The element type differs from the list's own shared QObject pointer, so the call goes to
        // the template form of add.
        const QList<TimerPtr> timers{TimerPtr::create(), TimerPtr::create()};
        f.list.add(timers);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), before);
        QCOMPARE(inserted.first().at(2).toInt(), before + 1);
        // One signal for the whole batch, not one per item.
        QCOMPARE(count.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), firstChanged);
        QCOMPARE(changed.first().at(1).value<QModelIndex>().row(), before + 1);
        // An empty role list tells views that every role may have changed.
        QVERIFY(changed.first().at(2).value<QList<int>>().isEmpty());
        QCOMPARE(f.list.getAt(before).get(), timers.at(0).get());
        QCOMPARE(f.list.getAt(before + 1).get(), timers.at(1).get());
    }

    void templateAddOfEmptyListEmitsNothing() {
        Fixture f;
        f.list.add(ObjectPtr::create());
        QSignalSpy inserted(&f.list, &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy changed(&f.list, &QAbstractItemModel::dataChanged);
        // An empty batch must end before the insert is announced, because Qt requires the last row
        // of an insert not to lie before the first.
        f.list.add(QList<TimerPtr>());
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(changed.count(), 0);
    }

    void templateResetKeepsNullEntries() {
        Fixture f;
        f.list.add(ObjectPtr::create());
        QSignalSpy reset(&f.list, &QAbstractItemModel::modelReset);
        QSignalSpy count(&f.list, &Proxy::countChanged);
        auto timer = TimerPtr::create();
        // The null pointer becomes a row of its own, so the model has two rows, and the second
        // hands out nullptr.
        f.list.resetData(QList<TimerPtr>{timer, TimerPtr()});
        QCOMPARE(reset.count(), 1);
        QCOMPARE(count.count(), 1);
        QCOMPARE(objectsOf(f.list), QList<QObject *>({timer.get(), nullptr}));
    }

    void resetWithoutArgumentEmpties() {
        Fixture f;
        f.list.add(QList<ObjectPtr>{ObjectPtr::create(), ObjectPtr::create()});
        QSignalSpy reset(&f.list, &QAbstractItemModel::modelReset);
        f.list.resetData();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(f.list.getCount(), 0);
    }

    void replaceSwapsTheRowInPlace() {
        Fixture f;
        auto a = TimerPtr::create(), b = TimerPtr::create(), c = TimerPtr::create();
        f.list.add(QList<TimerPtr>{a, b});
        LogCapture logs;
        QSignalSpy changed(&f.list, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&f.list, &Proxy::countChanged);
        f.list.replace(b, c);
        QCOMPARE(objectsOf(f.list), QList<QObject *>({a.get(), c.get()}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changed.first().at(1).value<QModelIndex>().row(), 1);
        // The number of rows is the same afterwards, so a replacement shows only as a data change
        // of row 1.
        QCOMPARE(count.count(), 0);
        // Only the start of the line is compared, since the pointer value after it differs from
        // run to run.
        QCOMPARE(logs.count(QtInfoMsg, u"Replacing QTimer : QSharedPointer("_qs), 1);
        QCOMPARE(logs.count(QtWarningMsg, u"Unable to replace"_qs), 0);
        QCOMPARE(modelFaults(logs), QStringList());
    }

    void replaceOfAbsentItemWarnsAndKeepsList() {
        Fixture f;
        auto a = TimerPtr::create(), absent = TimerPtr::create(), c = TimerPtr::create();
        f.list.add(QList<TimerPtr>{a});
        LogCapture logs;
        QSignalSpy changed(&f.list, &QAbstractItemModel::dataChanged);
        f.list.replace(absent, c);
        // The replacement is not appended when the old item is missing; the list stays as it was.
        QCOMPARE(objectsOf(f.list), QList<QObject *>({a.get()}));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(logs.count(QtWarningMsg, u"Unable to replace QTimer : QSharedPointer("_qs), 1);
        QCOMPARE(logs.count(QtWarningMsg, u" not found in list"_qs), 1);
        QCOMPARE(modelFaults(logs), QStringList());
    }

    void destructionReleasesItems() {
        auto a = ObjectPtr::create();
        QWeakPointer<QObject> weak = a;
        {
            Fixture f;
            f.list.add(a);
            a.reset();
            // The test has given up its reference, so only the list inside the fixture keeps the
            // object alive here. Leaving the block destroys the list and with it the object.
            QVERIFY(!weak.isNull());
        }
        QVERIFY(weak.isNull());
    }
};

QTEST_MAIN(TestListProxy)
#include "tst_ListProxy.moc"
