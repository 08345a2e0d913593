/*
 * Drives a sorted, filtered view over a VariantList and checks what it shows, what it signals and
 * what it writes back to the list. Most tests build a Fixture, change the list or the view, then
 * compare the texts read through the view with the expected order. View rows and list rows differ
 * once sorting or filtering applies, so several cases use values whose list order is not the
 * sorted one. The last tests use a bare SortFilterProxy to cover a missing, replaced or deleted
 * source.
 */
#include "TextSortFilterList.h"
#include "tool/list/VariantList.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {
// In this mode a broken model rule is reported as a Qt Test failure of the running test.
constexpr auto Tester = QAbstractItemModelTester::FailureReportingMode::QtTest;

// A list and its sorted view, both under testers before the values go in.
struct Fixture {
    VariantList list;
    // Owned by the list, its parent, so Fixture must not delete it. Members are destroyed in
    // reverse order: both testers go first, then the list takes the view with it.
    TextSortFilterList *view;
    QAbstractItemModelTester listTester{&list, Tester};
    QAbstractItemModelTester viewTester;

    explicit Fixture(const QStringList &values, Qt::SortOrder order = Qt::AscendingOrder)
        : view(new TextSortFilterList(&list, order)), viewTester(view, Tester) {
        QVariantList variants;
        for (const QString &value : values)
            variants << value;
        // One call sets all values, so the testers and the sorting see a filled list arrive at an
        // empty view.
        list.setModel(variants);
    }

    // Reads in view order through getAt, so a comparison with this result checks sorting,
    // filtering and row mapping together.
    QStringList shown() const {
        QStringList result;
        for (int row = 0; row < view->rowCount(); ++row)
            result << view->getAt(row).toString();
        return result;
    }
};
} // namespace

class TestSortFilterProxy : public QObject {
    Q_OBJECT

private slots:
    void listOwnsTheViewAndIsItsSource() {
        Fixture f({u"b"_qs});
        QCOMPARE(f.view->parent(), &f.list);
        QCOMPARE(f.view->sourceModel(), &f.list);
    }

    void sortOrder_data() {
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("ascending") << Qt::AscendingOrder << QStringList({u"a"_qs, u"b"_qs, u"c"_qs});
        QTest::newRow("descending") << Qt::DescendingOrder << QStringList({u"c"_qs, u"b"_qs, u"a"_qs});
    }
    void sortOrder() {
        QFETCH(Qt::SortOrder, order);
        QFETCH(QStringList, shown);
        Fixture f({u"b"_qs, u"c"_qs, u"a"_qs}, order);
        QCOMPARE(f.shown(), shown);
        // Reversing the expected list gives the opposite order only because the values are
        // distinct. The view must sort again when the order changes, with no change to the list.
        QStringList reversed(shown.rbegin(), shown.rend());
        f.view->setSortOrder(order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
        QCOMPARE(f.shown(), reversed);
    }

    void countFollowsInsertionAndRemoval() {
        Fixture f({u"b"_qs});
        QSignalSpy count(f.view, &SortFilterProxy::countChanged);
        // "a" is appended as list row 1 but sorts to view row 0. The removal below uses list rows,
        // so row 0 there is "b".
        f.list.add(u"a"_qs);
        QCOMPARE(count.count(), 1);
        QCOMPARE(f.view->getCount(), 2);
        QVERIFY(f.list.removeRow(0));
        QCOMPARE(count.count(), 2);
        QCOMPARE(f.view->property("count").toInt(), 1);
    }

    void getAt_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("first") << 0 << QVariant(u"fig"_qs);
        QTest::newRow("last shown") << 1 << QVariant(u"yam"_qs);
        // With kiwi hidden the view has rows 0 and 1, while the list still has a row 2. The view's
        // own count must set the limit, or this would return a list value.
        QTest::newRow("row of the hidden item") << 2 << QVariant();
        QTest::newRow("minus one") << -1 << QVariant();
    }
    void getAt() {
        QFETCH(int, row);
        QFETCH(QVariant, value);
        Fixture f({u"yam"_qs, u"kiwi"_qs, u"fig"_qs});
        f.view->setFilterType(1);
        QCOMPARE(f.view->getCount(), 2);
        QCOMPARE(f.view->getAt(row), value);
    }

    void getAtWithoutSourceIsInvalid() {
        SortFilterProxy view;
        QVERIFY(!view.getAt(0).isValid());
        QCOMPARE(view.getCount(), 0);
    }

    void remove_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("remaining");
        // A count of -1 is only a marker for the call without a count, which must remove one row.
        QTest::newRow("index only") << 0 << -1 << QStringList({u"b"_qs, u"c"_qs});
        QTest::newRow("two rows") << 1 << 2 << QStringList({u"a"_qs});
        // Row 2 exists but row 3 does not, so a range that runs over the end removes nothing, not
        // even its valid part.
        QTest::newRow("past the view") << 2 << 2 << QStringList({u"a"_qs, u"b"_qs, u"c"_qs});
    }
    void remove() {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(QStringList, remaining);
        // The list order differs from the view order, so rows must be mapped to the source.
        Fixture f({u"c"_qs, u"a"_qs, u"b"_qs});
        if (count < 0)
            f.view->remove(index);
        else
            f.view->remove(index, count);
        QCOMPARE(f.shown(), remaining);
        // Shows that the rows left the list itself and are not just missing from the view.
        QCOMPARE(f.list.getCount(), remaining.size());
    }

    void filterText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("same text") << u"an"_qs << false << QStringList({u"banana"_qs, u"mango"_qs});
        QTest::newRow("other text") << u"ap"_qs << true << QStringList({u"apple"_qs});
        QTest::newRow("cleared") << QString() << true
                                 << QStringList({u"apple"_qs, u"banana"_qs, u"mango"_qs});
    }
    void filterText() {
        QFETCH(QString, text);
        QFETCH(bool, changes);
        QFETCH(QStringList, shown);
        Fixture f({u"mango"_qs, u"apple"_qs, u"banana"_qs});
        f.view->setFilterText(u"an"_qs);
        QCOMPARE(f.shown(), QStringList({u"banana"_qs, u"mango"_qs}));
        // Clears the runs caused by the first filter, so the check below sees only those of the
        // second call. Setting the same text again must cause none.
        f.view->filterRuns = 0;
        // The view is already filtered again when the change is announced.
        int countAtSignal = -1;
        connect(f.view, &SortFilterProxy::filterTextChanged, this,
                [&] { countAtSignal = f.view->rowCount(); });
        QSignalSpy changed(f.view, &SortFilterProxy::filterTextChanged);
        f.view->setFilterText(text);
        QCOMPARE(changed.count(), changes ? 1 : 0);
        QCOMPARE(f.view->filterRuns > 0, changes);
        QCOMPARE(f.view->getFilterText(), text);
        QCOMPARE(f.shown(), shown);
        // Without a signal countAtSignal stays -1, so it is compared only when a change is
        // expected.
        if (changes) QCOMPARE(countAtSignal, shown.size());
    }

    void filterType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QStringList>("shown");
        // Type 0 is the view's initial type, so setting it again must neither signal nor filter.
        QTest::newRow("same type") << 0 << false << QStringList({u"fig"_qs, u"kiwi"_qs});
        QTest::newRow("short only") << 1 << true << QStringList({u"fig"_qs});
    }
    void filterType() {
        QFETCH(int, type);
        QFETCH(bool, changes);
        QFETCH(QStringList, shown);
        Fixture f({u"kiwi"_qs, u"fig"_qs});
        f.view->filterRuns = 0;
        QSignalSpy changed(f.view, &SortFilterProxy::filterTypeChanged);
        f.view->setFilterType(type);
        QCOMPARE(changed.count(), changes ? 1 : 0);
        if (changes) QCOMPARE(changed.first().at(0).toInt(), type);
        QCOMPARE(f.view->filterRuns > 0, changes);
        QCOMPARE(f.view->getFilterType(), type);
        QCOMPARE(f.shown(), shown);
    }

    // A view moved to another list must not keep poking the old one.
    void newSourceDropsConnectionsToTheOldOne() {
        VariantList oldList, newList;
        SortFilterProxy view;
        view.setSourceModel(&oldList);
        int calls = 0;
        // The old list is the context object, which makes it the receiver of this connection.
        // Changing the source must cut it, so the second text leaves calls at 1.
        connect(&view, &SortFilterProxy::filterTextChanged, &oldList, [&] { ++calls; });
        view.setFilterText(u"x"_qs);
        QCOMPARE(calls, 1);
        view.setSourceModel(&newList);
        view.setFilterText(u"y"_qs);
        QCOMPARE(calls, 1);
        QCOMPARE(view.sourceModel(), &newList);
    }

    void deleteSourceModel() {
        SortFilterProxy view;
        // With no source set, the call must do nothing.
        view.deleteSourceModel();
        QVERIFY(!view.sourceModel());

        // On the heap because the view destroys it; the QPointer turns null when that happens.
        QPointer<VariantList> list = new VariantList(QVariantList{1, 2});
        view.setSourceModel(list);
        QAbstractItemModelTester tester(&view, Tester);
        QCOMPARE(view.getCount(), 2);
        view.deleteSourceModel();
        QVERIFY(!view.sourceModel());
        QCOMPARE(view.getCount(), 0);
        // The view lets go of the list at once, but the deletion may wait for the event loop,
        // which this check keeps running.
        QTRY_VERIFY(list.isNull());
    }
};

QTEST_MAIN(TestSortFilterProxy)
#include "tst_SortFilterProxy.moc"
