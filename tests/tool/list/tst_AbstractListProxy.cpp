/*
 * Checks the contract a templated list model over strings keeps with its views: which rows hold
 * what, which signals announce a change, and which requests are refused. A test typically builds
 * its own fixture, attaches signal spies, makes one change, then compares the announced row ranges
 * and the count signal with the contents read back. The spies come after the fixture because
 * filling it already emits a reset that must not be counted. Qt's model tester listens throughout
 * the fixture's life, so a change that breaks the model protocol fails a test even where no spy
 * looks for it.
 */
#include "tool/list/AbstractListProxy.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {
using StringList = AbstractListProxy<QString>;

// A list under a model tester that is attached before the first items go in.
struct Fixture {
    StringList list;
    // Takes the address of the list, so it must stay declared after it: members are built in order
    // and destroyed in reverse, and the tester goes first.
    QAbstractItemModelTester tester{&list, QAbstractItemModelTester::FailureReportingMode::QtTest};

    // An empty initial list skips the reset, leaving the model as constructed.
    explicit Fixture(const QStringList &initial = {}) {
        if (!initial.isEmpty()) list.resetData(initial);
    }

    // Reads through getAt instead of data(), so comparing contents does not depend on roles.
    QStringList items() {
        QStringList result;
        for (int row = 0; row < list.rowCount(); ++row)
            result << list.getAt(row);
        return result;
    }
};

// The root-level (first, last) rows of one insertion or removal signal.
QPair<int, int> rangeOf(const QList<QVariant> &arguments) {
    // Argument 0 is the parent index, which is not checked here; three items added to two give (2,
    // 4).
    return {arguments.at(1).toInt(), arguments.at(2).toInt()};
}
} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. No list is shared between tests, so their order does not matter.
class TestAbstractListProxy : public QObject {
    Q_OBJECT

private slots:
    void getAt_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("item");
        QTest::newRow("first") << 0 << u"a"_qs;
        QTest::newRow("last") << 1 << u"b"_qs;
        // With two items the valid indexes are 0 and 1; the values on either side give a default
        // string instead of failing.
        QTest::newRow("minus one") << -1 << QString();
        QTest::newRow("item count") << 2 << QString();
    }
    void getAt() {
        QFETCH(int, index);
        QFETCH(QString, item);
        Fixture f({u"a"_qs, u"b"_qs});
        QCOMPARE(f.list.getAt(index), item);
    }

    void data_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("role 0") << 1 << int(Qt::DisplayRole) << QVariant(u"b"_qs);
        QTest::newRow("role 1") << 1 << int(Qt::DecorationRole) << QVariant();
        QTest::newRow("user role") << 0 << int(Qt::UserRole + 1) << QVariant();
        // Row -1 is a marker in this table: the test turns it into an invalid QModelIndex and
        // never passes it to index().
        QTest::newRow("invalid index") << -1 << int(Qt::DisplayRole) << QVariant();
    }
    void data() {
        QFETCH(int, row);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        Fixture f({u"a"_qs, u"b"_qs});
        const QModelIndex index = row < 0 ? QModelIndex() : f.list.index(row, 0);
        QCOMPARE(f.list.data(index, role), value);
    }

    void exposesTheOneQmlRole() {
        StringList list;
        // The whole hash is compared, so Qt's default role names must be replaced, not extended.
        const QHash<int, QByteArray> expected{{Qt::DisplayRole, QByteArrayLiteral("$modelData")}};
        QCOMPARE(list.roleNames(), expected);
    }

    void itemsHaveNoChildren() {
        Fixture f({u"a"_qs, u"b"_qs});
        // A valid parent must report no rows, otherwise a view would treat the flat list as a
        // tree.
        QCOMPARE(f.list.rowCount(f.list.index(0, 0)), 0);
        QCOMPARE(f.list.rowCount(), 2);
    }

    void addOneAppends() {
        Fixture f({u"a"_qs, u"b"_qs});
        QSignalSpy inserted(&f.list, &QAbstractItemModel::rowsInserted);
        QSignalSpy count(&f.list, &Proxy::countChanged);
        f.list.add(u"c"_qs);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(rangeOf(inserted.first()), qMakePair(2, 2));
        QCOMPARE(count.count(), 1);
        QCOMPARE(f.list.getCount(), 3);
        QCOMPARE(f.items(), QStringList({u"a"_qs, u"b"_qs, u"c"_qs}));
    }

    void prependOnePutsInFront() {
        Fixture f({u"b"_qs});
        QSignalSpy inserted(&f.list, &QAbstractItemModel::rowsInserted);
        f.list.prepend(u"a"_qs);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(rangeOf(inserted.first()), qMakePair(0, 0));
        QCOMPARE(f.items(), QStringList({u"a"_qs, u"b"_qs}));
    }

    void emptyBatchEmitsNothing_data() {
        QTest::addColumn<bool>("prepend");
        QTest::newRow("add") << false;
        QTest::newRow("prepend") << true;
    }
    void emptyBatchEmitsNothing() {
        QFETCH(bool, prepend);
        Fixture f({u"a"_qs});
        // Spying on the signals sent before a change also catches one that is begun for nothing.
        // Adding no items to this list of one would announce rows 1 to 0, an invalid range.
        QSignalSpy aboutToInsert(&f.list, &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy reset(&f.list, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy count(&f.list, &Proxy::countChanged);
        if (prepend)
            f.list.prepend(QStringList());
        else
            f.list.add(QStringList());
        QCOMPARE(aboutToInsert.count(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(count.count(), 0);
        QCOMPARE(f.list.getCount(), 1);
    }

    void addBatchIsOneInsertion() {
        Fixture f({u"a"_qs, u"b"_qs});
        QSignalSpy aboutToInsert(&f.list, &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy inserted(&f.list, &QAbstractItemModel::rowsInserted);
        QSignalSpy count(&f.list, &Proxy::countChanged);
        f.list.add(QStringList({u"c"_qs, u"d"_qs, u"e"_qs}));
        QCOMPARE(aboutToInsert.count(), 1);
        // The range runs from the old count to old count + added - 1, here 2 to 2 + 3 - 1 = 4, and
        // must be the same before and after the insertion.
        QCOMPARE(rangeOf(aboutToInsert.first()), qMakePair(2, 4));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(rangeOf(inserted.first()), qMakePair(2, 4));
        QCOMPARE(count.count(), 1);
        QCOMPARE(f.items(), QStringList({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}));
    }

    void prependBatchKeepsOrderInFront() {
        Fixture f({u"c"_qs});
        QSignalSpy inserted(&f.list, &QAbstractItemModel::rowsInserted);
        QSignalSpy count(&f.list, &Proxy::countChanged);
        // Putting the items in front one at a time would give b, a, c; the batch has to keep its
        // own order.
        f.list.prepend(QStringList({u"a"_qs, u"b"_qs}));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(rangeOf(inserted.first()), qMakePair(0, 1));
        QCOMPARE(count.count(), 1);
        QCOMPARE(f.items(), QStringList({u"a"_qs, u"b"_qs, u"c"_qs}));
    }

    void removeRows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QStringList>("remaining");
        const QStringList all{u"a"_qs, u"b"_qs, u"c"_qs};
        // A range that overruns is refused whole, not trimmed: 1 + 5 exceeds 3, so the two rows
        // that do exist stay.
        QTest::newRow("past the end") << 1 << 5 << false << all;
        QTest::newRow("one past the end") << 2 << 2 << false << all;
        QTest::newRow("row at count") << 3 << 1 << false << all;
        QTest::newRow("negative row") << -1 << 1 << false << all;
        QTest::newRow("negative count") << 0 << -1 << false << all;
        // An empty range would announce last < first, which views cannot take.
        QTest::newRow("zero count") << 1 << 0 << false << all;
        // Row 3 equals the count, so a bounds test on row + count alone would let this through.
        QTest::newRow("zero count at count") << 3 << 0 << false << all;
        QTest::newRow("all") << 0 << 3 << true << QStringList();
        QTest::newRow("middle") << 1 << 1 << true << QStringList({u"a"_qs, u"c"_qs});
        QTest::newRow("last two") << 1 << 2 << true << QStringList({u"a"_qs});
    }
    void removeRows() {
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(bool, removed);
        QFETCH(QStringList, remaining);
        Fixture f({u"a"_qs, u"b"_qs, u"c"_qs});
        QSignalSpy aboutToRemove(&f.list, &QAbstractItemModel::rowsAboutToBeRemoved);
        QSignalSpy countSpy(&f.list, &Proxy::countChanged);
        QCOMPARE(f.list.removeRows(row, count), removed);
        QCOMPARE(aboutToRemove.count(), removed ? 1 : 0);
        // Looked at only after a removal, since the spy holds no first entry otherwise. For "last
        // two" the range is 1 to 1 + 2 - 1 = 2.
        if (removed) QCOMPARE(rangeOf(aboutToRemove.first()), qMakePair(row, row + count - 1));
        QCOMPARE(countSpy.count(), removed ? 1 : 0);
        QCOMPARE(f.items(), remaining);
    }

    void removeRowRemovesOne_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("middle") << 1 << true << QStringList({u"a"_qs, u"c"_qs});
        // Row 3 is the first index beyond three items.
        QTest::newRow("past the end") << 3 << false << QStringList({u"a"_qs, u"b"_qs, u"c"_qs});
    }
    void removeRowRemovesOne() {
        QFETCH(int, row);
        QFETCH(bool, removed);
        QFETCH(QStringList, remaining);
        Fixture f({u"a"_qs, u"b"_qs, u"c"_qs});
        QCOMPARE(f.list.removeRow(row), removed);
        QCOMPARE(f.items(), remaining);
    }

    void resetDataIsOneReset() {
        Fixture f({u"a"_qs});
        QSignalSpy reset(&f.list, &QAbstractItemModel::modelReset);
        QSignalSpy count(&f.list, &Proxy::countChanged);
        f.list.resetData({u"x"_qs, u"y"_qs});
        QCOMPARE(reset.count(), 1);
        // One count signal covers the swap from one item to two, with none for emptying in
        // between.
        QCOMPARE(count.count(), 1);
        QCOMPARE(f.items(), QStringList({u"x"_qs, u"y"_qs}));
    }

    void clearDataEmptiesInOneReset() {
        Fixture f({u"a"_qs, u"b"_qs});
        QSignalSpy reset(&f.list, &QAbstractItemModel::modelReset);
        QSignalSpy count(&f.list, &Proxy::countChanged);
        f.list.clearData();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(count.count(), 1);
        QCOMPARE(f.list.getCount(), 0);
    }

    // Views attached to a list must see it empty before it goes.
    void destructionEmptiesInsideReset() {
        // Held by pointer so that the test decides when it dies, while the tester and the lambda
        // are still connected.
        auto *list = new StringList;
        QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list->resetData({u"a"_qs, u"b"_qs});
        int resets = 0;
        // Starts at -1 so that a handler that never ran cannot pass for an empty list.
        int rowsSeen = -1;
        // Connected after the fill, so only the reset from destruction counts. The handler calls
        // rowCount() during the delete, which works only if the reset is emitted while the list's
        // own part of the object still exists.
        connect(list, &QAbstractItemModel::modelReset, this, [&] {
            ++resets;
            rowsSeen = list->rowCount();
        });
        delete list;
        QCOMPARE(resets, 1);
        QCOMPARE(rowsSeen, 0);
    }
};

QTEST_MAIN(TestAbstractListProxy)
#include "tst_AbstractListProxy.moc"
