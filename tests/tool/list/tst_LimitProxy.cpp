/*
 * Stacks a LimitProxy on a sorted and filtered view of a list and checks which rows the window
 * shows, which signals go out and whether a filter run happens. One fixture fills a VariantList
 * and counts filter runs; the other uses a QStringListModel, whose rows can be edited in place,
 * and rebuilds the shown rows from signals alone. Both connect the proxies before the values go
 * in, so the rows reach the window through model signals. Fixtures are local to a run, so no state
 * passes from one table row to the next.
 */
#include "TextSortFilterList.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/VariantList.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

namespace {
// In this mode the tester reports a broken model contract as a failure of the running test, so a
// test can fail although its own comparisons hold.
constexpr auto Tester = QAbstractItemModelTester::FailureReportingMode::QtTest;

// Counts filter runs, to tell a re-filter from a change that needs none.
class CountingLimitProxy : public LimitProxy {
public:
    // Mutable because filterAcceptsRow is const. Tests set it back to zero just before the step
    // they measure, since building the view already runs the filter.
    mutable int filterRuns = 0;

protected:
    // The count rises once per row asked about, not once per pass, so tests only compare it with
    // zero. The base class still decides, so counting does not alter what is shown.
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override {
        ++filterRuns;
        return LimitProxy::filterAcceptsRow(sourceRow, sourceParent);
    }
};

QVariantList variants(const QStringList &values) {
    QVariantList result;
    for (const QString &value : values)
        result << value;
    return result;
}

// "item000", "item001", ...: already in sorted order.
QStringList numbered(int count, int from = 0) {
    // Padding to three digits keeps text order equal to number order up to 999: item009 sorts
    // before item010. A count of 10 from 50 gives item050 to item059.
    QStringList result;
    for (int i = from; i < from + count; ++i)
        result << u"item%1"_qs.arg(i, 3, 10, QLatin1Char('0'));
    return result;
}

// The view pattern: list <- sorted and filtered view <- limited view, all under testers
// attached before the values go in.
struct View {
    // Members are built in this order and destroyed in reverse. The list must exist before the
    // sorted view takes its address, and the models must come before their testers, so that a
    // tester is gone before the model it watches.
    VariantList list;
    TextSortFilterList *sorted;
    CountingLimitProxy limit;
    QAbstractItemModelTester listTester{&list, Tester};
    QAbstractItemModelTester sortedTester;
    QAbstractItemModelTester limitTester{&limit, Tester};

    // Sets neither limit nor filter. Tests call those setters afterwards, with the rows already
    // present, so the setters act on a filled view.
    explicit View(const QStringList &values)
        : sorted(new TextSortFilterList(&list, Qt::AscendingOrder)), sortedTester(sorted, Tester) {
        limit.setSourceModels(sorted);
        list.setModel(variants(values));
    }

    // Reads the rows through getAll, so a comparison covers content and order, independent of the
    // number getCount reports.
    QStringList shown() const {
        QStringList result;
        for (const QVariant &value : limit.getAll())
            result << value.toString();
        return result;
    }
};
// The rows a list view holds of a model, kept only from its signals as Qt Quick's ListView
// keeps them: rows taken in, dropped and moved where the signals say; a layout change of the
// sorting kind re-reads the rows in place and keeps their number, any other one and a reset
// read everything again. A row the model shows that the mirror lacks is one the view lacks.
class ViewMirror : public QObject {
public:
    // Display texts by row number. They must equal the rows of the model after every signal; a
    // difference means that a change was not announced, or was announced wrongly.
    QStringList rows;
    // A sorting layout change that changed the number of rows: the view's count went stale.
    bool countKeptBySorts = true;

    // The rows already present are read once, at the end; from then on only signals change the
    // mirror.
    explicit ViewMirror(QAbstractItemModel *model) : m_model(model) {
        // Going upwards puts every new row at its final place: for rows 2 to 4, row 2 must be in
        // before row 3 can go behind it.
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            for (int row = first; row <= last; ++row)
                rows.insert(row, text(row));
        });
        // The last row is included, hence the plus one: rows 3 to 5 are three entries.
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
            rows.remove(first, last - first + 1);
        });
        // The target row is counted as before the move, so a move downwards must subtract the rows
        // just taken out. Moving rows 1 to 2 of a, b, c, d, e to 5 leaves a, d, e, inserts at 5 -
        // 2 = 3 and gives a, d, e, b, c. A move upwards needs no correction.
        connect(model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                    const QStringList moved = rows.mid(first, last - first + 1);
                    rows.remove(first, moved.size());
                    const int at = to > first ? to - moved.size() : to;
                    for (int i = 0; i < moved.size(); ++i)
                        rows.insert(at + i, moved.at(i));
                });
        // Overwrites entries and adds none, so the model must have announced a row as inserted
        // before it reports a change in it.
        connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
            for (int row = from.row(); row <= to.row(); ++row)
                rows[row] = text(row);
        });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { readAll(); });
        connect(model, &QAbstractItemModel::layoutChanged, this,
                [this](const QList<QPersistentModelIndex> &, QAbstractItemModel::LayoutChangeHint hint) {
                    if (hint == QAbstractItemModel::VerticalSortHint) {
                        // Compared before the texts are copied. Once false it stays false, so a
                        // later sort with a matching count cannot hide an earlier mismatch.
                        countKeptBySorts = countKeptBySorts && m_model->rowCount() == rows.size();
                        // Both bounds are needed when the counts differ: neither side may be read
                        // past its end. The mirror is left at its old length on purpose, so the
                        // stale count also shows up when the rows are compared.
                        for (int row = 0; row < rows.size() && row < m_model->rowCount(); ++row)
                            rows[row] = text(row);
                    } else {
                        readAll();
                    }
                });
        readAll();
    }

private:
    QString text(int row) const { return m_model->data(m_model->index(row, 0)).toString(); }
    void readAll() {
        rows.clear();
        for (int row = 0; row < m_model->rowCount(); ++row)
            rows << text(row);
    }
    // Not owned. In EditedView it is the limit member, which is declared before the mirror and so
    // outlives it.
    QAbstractItemModel *m_model;
};

// The view pattern over a list whose rows change in place (a row edited elsewhere), with the
// rows a list view would show kept beside it.
struct EditedView {
    // Used here because setData on one row emits dataChanged for that row alone, which the sorted
    // view and the window then have to follow.
    QStringListModel list;
    TextSortFilterList *sorted;
    LimitProxy limit;
    QAbstractItemModelTester sortedTester;
    QAbstractItemModelTester limitTester{&limit, Tester};
    // Built before the constructor body runs, so it is connected while the proxy is still empty
    // and has to learn about the source and its rows from signals.
    ViewMirror mirror{&limit};

    // Filter and limit are set before the strings arrive, the reverse of View. The initial count
    // also becomes the maximum, because the maximum is still unlimited at that point.
    EditedView(const QStringList &values, const QString &filter, int maximum)
        : sorted(new TextSortFilterList(&list, Qt::AscendingOrder)), sortedTester(sorted, Tester) {
        limit.setSourceModels(sorted);
        limit.setFilterText(filter);
        limit.setInitialDisplayItems(maximum);
        list.setStringList(values);
    }
    QStringList shown() const {
        QStringList result;
        for (const QVariant &value : limit.getAll())
            result << value.toString();
        return result;
    }
};
} // namespace

class TestLimitProxy : public QObject {
    Q_OBJECT

private slots:
    void newViewShowsEverything() {
        View v(numbered(12));
        QCOMPARE(v.limit.getCount(), 12);
        // Reads through the meta-object as a QML binding does. A missing or misnamed property
        // would give an invalid variant and so 0, even with a working getter.
        QCOMPARE(v.limit.property("count").toInt(), 12);
        QVERIFY(!v.limit.getHaveMore());
        // -1 stands for no limit, both for the maximum and for the initial count.
        QCOMPARE(v.limit.getMaxDisplayItems(), -1);
        QCOMPARE(v.limit.getInitialDisplayItems(), -1);
        QCOMPARE(v.limit.getDisplayItemsStep(), 5);
        QCOMPARE(v.shown(), numbered(12));
    }

    void getDisplayCount_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("shown");
        QTest::newRow("unlimited") << 10 << -1 << 10;
        QTest::newRow("any negative is unlimited") << 10 << -5 << 10;
        QTest::newRow("limited") << 10 << 3 << 3;
        QTest::newRow("fewer rows than the limit") << 2 << 3 << 2;
        // Zero is a real limit that hides every row; only negative values mean unlimited.
        QTest::newRow("zero") << 10 << 0 << 0;
    }
    void getDisplayCount() {
        QFETCH(int, count);
        QFETCH(int, maximum);
        QFETCH(int, shown);
        // A static function, so the rule can be checked without a model: the smaller of count and
        // maximum, or the count itself for a negative maximum.
        QCOMPARE(LimitProxy::getDisplayCount(count, maximum), shown);
    }

    // Each row starts from a new view over 100 rows, optionally sets an initial and a
    // maximum first, then calls one setter.
    void initialAndMaximum_data() {
        // A start value of -1 means that its setter is not called. The columns initial and maximum
        // hold the values expected after the measured call, and setsInitial picks which setter
        // receives the value.
        QTest::addColumn<int>("startInitial");
        QTest::addColumn<int>("startMax");
        QTest::addColumn<bool>("setsInitial");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("initialSignals");
        QTest::addColumn<int>("maxSignals");
        // An unlimited maximum is brought down to the new initial count, so both become 20 and
        // both signal.
        QTest::newRow("initial on new view") << -1 << -1 << true << 20 << 20 << 20 << 1 << 1;
        QTest::newRow("initial below max") << -1 << 30 << true << 10 << 10 << 30 << 1 << 0;
        // The maximum may not stay below the initial count, so an initial of 20 lifts it from 10
        // to 20.
        QTest::newRow("initial above max") << -1 << 10 << true << 20 << 20 << 20 << 1 << 1;
        QTest::newRow("equal initial") << 20 << -1 << true << 20 << 20 << 20 << 0 << 0;
        // Setting the initial count to 20 has made the maximum 20 as well. Lowering the maximum to
        // 10 then drags the initial count down with it, so both signal.
        QTest::newRow("max below initial") << 20 << -1 << false << 10 << 10 << 10 << 1 << 1;
        QTest::newRow("max above initial") << 20 << -1 << false << 40 << 20 << 40 << 0 << 1;
        // The initial count is still unset here, and setting a maximum leaves it at -1.
        QTest::newRow("equal max") << -1 << 20 << false << 20 << -1 << 20 << 0 << 0;
    }
    void initialAndMaximum() {
        QFETCH(int, startInitial);
        QFETCH(int, startMax);
        QFETCH(bool, setsInitial);
        QFETCH(int, value);
        QFETCH(int, initial);
        QFETCH(int, maximum);
        QFETCH(int, initialSignals);
        QFETCH(int, maxSignals);
        View v(numbered(100));
        if (startInitial != -1) v.limit.setInitialDisplayItems(startInitial);
        if (startMax != -1) v.limit.setMaxDisplayItems(startMax);
        // The spies are created after the start values are set, so they count only the signals of
        // the one call below.
        QSignalSpy initialSpy(&v.limit, &LimitProxy::initialDisplayItemsChanged);
        QSignalSpy maxSpy(&v.limit, &LimitProxy::maxDisplayItemsChanged);
        if (setsInitial)
            v.limit.setInitialDisplayItems(value);
        else
            v.limit.setMaxDisplayItems(value);
        QCOMPARE(v.limit.getInitialDisplayItems(), initial);
        QCOMPARE(v.limit.getMaxDisplayItems(), maximum);
        QCOMPARE(initialSpy.count(), initialSignals);
        QCOMPARE(maxSpy.count(), maxSignals);
        // Holds because the maxima in the table lie between 10 and 40, under the 100 rows. A table
        // row expecting -1, or 100 and more, would need other checks from here on.
        QCOMPARE(v.limit.getCount(), maximum);
        QCOMPARE(v.shown(), numbered(maximum));
        QVERIFY(v.limit.getHaveMore());
    }

    void displayMore_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("afterFirst");
        QTest::addColumn<int>("afterSecond");
        QTest::newRow("many rows") << 100 << 20 << 10 << 30 << 40;
        // The step would lead to 30, but the window ends at the 25 rows there are, and a second
        // call changes nothing.
        QTest::newRow("stops at the source") << 25 << 20 << 10 << 25 << 25;
        QTest::newRow("already all shown") << 15 << 20 << 10 << 15 << 15;
    }
    void displayMore() {
        QFETCH(int, rows);
        QFETCH(int, maximum);
        QFETCH(int, step);
        QFETCH(int, afterFirst);
        QFETCH(int, afterSecond);
        View v(numbered(rows));
        v.limit.setMaxDisplayItems(maximum);
        v.limit.setDisplayItemsStep(step);
        // The shown count, not the maximum: 15 rows under a maximum of 20 give 15, so the checks
        // below expect no signals for that table row.
        const int before = v.limit.getCount();

        QSignalSpy maxSpy(&v.limit, &LimitProxy::maxDisplayItemsChanged);
        QSignalSpy moreSpy(&v.limit, &LimitProxy::haveMoreChanged);
        v.limit.displayMore();
        QCOMPARE(v.limit.getCount(), afterFirst);
        QCOMPARE(v.shown(), numbered(afterFirst));
        QCOMPARE(maxSpy.count(), afterFirst != before ? 1 : 0);
        // The signal accompanies a change in the number of shown rows even if the value stays the
        // same: going from 20 to 30 of 100 rows leaves more to show, yet one signal is expected.
        QCOMPARE(moreSpy.count(), afterFirst != before ? 1 : 0);
        QCOMPARE(v.limit.getHaveMore(), afterFirst < rows);

        maxSpy.clear();
        v.limit.filterRuns = 0;
        v.limit.displayMore();
        QCOMPARE(v.limit.getCount(), afterSecond);
        QCOMPARE(maxSpy.count(), afterSecond != afterFirst ? 1 : 0);
        // With nothing left to show, the call must return without asking the filter about a single
        // row.
        if (afterSecond == afterFirst) QCOMPARE(v.limit.filterRuns, 0);
    }

    void displayItemsStep_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("emitted");
        // Zero and negative steps are ignored without a signal, and the step stays at its default
        // of 5. The table row for an equal value relies on the same default.
        QTest::newRow("zero") << 0 << 5 << 0;
        QTest::newRow("negative") << -3 << 5 << 0;
        QTest::newRow("equal") << 5 << 5 << 0;
        QTest::newRow("new step") << 7 << 7 << 1;
    }
    void displayItemsStep() {
        QFETCH(int, value);
        QFETCH(int, step);
        QFETCH(int, emitted);
        // No source is needed, because the step belongs to the proxy itself.
        LimitProxy limit;
        QSignalSpy spy(&limit, &LimitProxy::displayItemsStepChanged);
        limit.setDisplayItemsStep(value);
        QCOMPARE(limit.getDisplayItemsStep(), step);
        QCOMPARE(spy.count(), emitted);
    }

    // A full view grows by the added row wherever it sorts, so no shown row drops out.
    void addingToFullViewGrowsIt_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("added");
        QTest::addColumn<int>("newMaximum");
        QTest::newRow("sorted in front") << 20 << 20 << u"aaa"_qs << 21;
        QTest::newRow("sorted last") << 20 << 20 << u"zzz"_qs << 21;
        QTest::newRow("sorted in the middle") << 20 << 20 << u"item010b"_qs << 21;
        // Eleven rows fit under the maximum of 20, so the limit stays as it is.
        QTest::newRow("view not full") << 10 << 20 << u"aaa"_qs << 20;
        // The limit grows when the window is used up, even if the source has further rows: 20 of
        // 30 become 21 of 31, showing aaa and item000 to item019.
        QTest::newRow("more rows than shown") << 30 << 20 << u"aaa"_qs << 21;
    }
    void addingToFullViewGrowsIt() {
        QFETCH(int, rows);
        QFETCH(int, maximum);
        QFETCH(QString, added);
        QFETCH(int, newMaximum);
        View v(numbered(rows));
        v.limit.setInitialDisplayItems(maximum);
        v.list.add(added);
        QCOMPARE(v.limit.getMaxDisplayItems(), newMaximum);
        QStringList all = numbered(rows) << added;
        all.sort();
        // Asking mid for more entries than exist returns what is there, which covers the view that
        // is not full: 11 entries under a maximum of 20.
        const QStringList expected = all.mid(0, newMaximum);
        QCOMPARE(v.limit.getCount(), expected.size());
        QCOMPARE(v.shown(), expected);
        QCOMPARE(v.limit.getHaveMore(), rows + 1 > newMaximum);
    }

    // Rows past the window move up into it when a row goes.
    void removingMovesRowsIntoView_data() {
        // List rows equal sorted rows here, because the values go in already sorted. Removing row
        // 0 shows item001 to item020, while removing row 25 leaves the shown rows as they were.
        QTest::addColumn<int>("removedRow");
        QTest::newRow("first") << 0;
        QTest::newRow("inside the window") << 10;
        QTest::newRow("past the window") << 25;
    }
    void removingMovesRowsIntoView() {
        QFETCH(int, removedRow);
        View v(numbered(30));
        v.limit.setInitialDisplayItems(20);
        QVERIFY(v.list.removeRow(removedRow));
        QStringList remaining = numbered(30);
        remaining.removeAt(removedRow);
        // Removal does not shrink the window: 29 rows remain, enough to fill 20 places and still
        // have more.
        QCOMPARE(v.limit.getCount(), 20);
        QCOMPARE(v.shown(), remaining.mid(0, 20));
        QVERIFY(v.limit.getHaveMore());
    }

    // The window stays the source's first rows whatever changed the source's rows: its list,
    // or its own filtering (which the list never hears of). A row the source filters out lets
    // the rows past the window move up; a batch or a row let in by the filter in front of a
    // full window pushes the last shown rows out instead of growing the window.
    void windowFollowsTheSource_data() {
        // The two hidden sets are applied one after the other, and the second replaces the first.
        // A value named only in the first set is therefore hidden and then let in again.
        QTest::addColumn<QStringList>("hiddenFirst");
        QTest::addColumn<QStringList>("hiddenThen");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");
        const QStringList all = numbered(30);
        QStringList allButOnePastTheWindow = all;
        allButOnePastTheWindow.removeAll(u"item025"_qs);
        QStringList withoutFifth = all;
        withoutFifth.removeAt(5);
        QTest::newRow("a shown row filtered out")
            << QStringList() << QStringList{u"item005"_qs} << QStringList() << withoutFifth.mid(0, 20);
        // The remaining row sits at 25, outside the 20 shown, so it must enter a window that loses
        // all its former rows.
        QTest::newRow("all filtered out but one past the window")
            << QStringList() << allButOnePastTheWindow << QStringList() << QStringList{u"item025"_qs};
        QTest::newRow("all filtered out") << QStringList() << all << QStringList() << QStringList();
        // While item000 is hidden the window shows item001 to item020. Letting it back in has to
        // push item020 out again.
        QTest::newRow("one row let in by the filter in front")
            << QStringList{u"item000"_qs} << QStringList() << QStringList() << all.mid(0, 20);
        QTest::newRow("the window emptied and filled again")
            << all << QStringList() << QStringList() << all.mid(0, 20);
        // Three new rows in front leave 17 places, so item016 becomes the last row shown.
        QTest::newRow("a batch added in front")
            << QStringList() << QStringList() << QStringList{u"aa1"_qs, u"aa2"_qs, u"aa3"_qs}
            << (QStringList{u"aa1"_qs, u"aa2"_qs, u"aa3"_qs} + all.mid(0, 17));
    }
    void windowFollowsTheSource() {
        QFETCH(QStringList, hiddenFirst);
        QFETCH(QStringList, hiddenThen);
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);
        View v(numbered(30));
        v.limit.setInitialDisplayItems(20);
        // Assigning the set changes nothing in the view by itself; the invalidateFilter call makes
        // the sorted view ask about its rows again.
        v.sorted->hidden = QSet<QString>(hiddenFirst.cbegin(), hiddenFirst.cend());
        v.sorted->invalidateFilter();
        v.sorted->hidden = QSet<QString>(hiddenThen.cbegin(), hiddenThen.cend());
        v.sorted->invalidateFilter();
        if (!added.isEmpty())
            v.list.add(variants(added));
        QCOMPARE(v.shown(), expected);
        QCOMPARE(v.limit.getCount(), expected.size());
        QCOMPARE(v.limit.getMaxDisplayItems(), 20);
        QCOMPARE(v.limit.getHaveMore(), v.sorted->rowCount() > expected.size());
    }

    void resetOfListKeepsTheLimit() {
        View v(numbered(3));
        v.limit.setInitialDisplayItems(5);
        QCOMPARE(v.limit.getCount(), 3);
        QVERIFY(!v.limit.getHaveMore());
        QSignalSpy count(&v.limit, &LimitProxy::countChanged);
        QSignalSpy more(&v.limit, &LimitProxy::haveMoreChanged);
        v.list.setModel(variants(numbered(10, 50)));
        QCOMPARE(v.shown(), numbered(5, 50));
        QVERIFY(v.limit.getHaveMore());
        // The number of signals for one reset is left open. What counts is that there is at least
        // one, and that both signals go out equally often.
        QVERIFY(count.count() >= 1);
        QCOMPARE(more.count(), count.count());
    }

    // A new maximum that does not change how many rows are shown runs no filter.
    void changingMaximum_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("refilters");
        QTest::addColumn<int>("shown");
        // All 30 rows are shown under 50 as well as under 60, so only the stored maximum changes.
        // Its signal is still expected, as the check on the spy shows.
        QTest::newRow("raised above the source") << 50 << 60 << false << 30;
        QTest::newRow("unlimited from above the source") << 50 << -1 << false << 30;
        QTest::newRow("lowered below the source") << 50 << 10 << true << 10;
        QTest::newRow("raised within the source") << 20 << 25 << true << 25;
    }
    void changingMaximum() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, refilters);
        QFETCH(int, shown);
        View v(numbered(30));
        v.limit.setMaxDisplayItems(from);
        // Building the view and setting the first maximum may both have run the filter, so the
        // count starts anew here.
        v.limit.filterRuns = 0;
        QSignalSpy maxSpy(&v.limit, &LimitProxy::maxDisplayItemsChanged);
        v.limit.setMaxDisplayItems(to);
        QCOMPARE(maxSpy.count(), 1);
        QCOMPARE(v.limit.filterRuns > 0, refilters);
        QCOMPARE(v.limit.getCount(), shown);
        QCOMPARE(v.shown(), numbered(shown));
    }

    void filterTextIsForwarded_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("same text") << u"an"_qs << false << QStringList({u"banana"_qs, u"mango"_qs});
        QTest::newRow("other text") << u"pp"_qs << true << QStringList({u"apple"_qs});
    }
    void filterTextIsForwarded() {
        QFETCH(QString, text);
        QFETCH(bool, changes);
        QFETCH(QStringList, shown);
        View v({u"mango"_qs, u"apple"_qs, u"banana"_qs});
        v.limit.setFilterText(u"an"_qs);
        QCOMPARE(v.sorted->getFilterText(), u"an"_qs);
        QCOMPARE(v.shown(), QStringList({u"banana"_qs, u"mango"_qs}));

        v.sorted->filterRuns = 0;
        QSignalSpy sortedSpy(v.sorted, &SortFilterProxy::filterTextChanged);
        QSignalSpy limitSpy(&v.limit, &LimitProxy::filterTextChanged);
        // Stays at -1 if the signal never comes, which cannot be mistaken for a row count.
        int shownAtSignal = -1;
        // The count is read inside the handler, because a listener must already find the new
        // window: for the text pp that is 1 row, not the 2 shown before.
        connect(&v.limit, &LimitProxy::filterTextChanged, this,
                [&] { shownAtSignal = v.limit.getCount(); });
        v.limit.setFilterText(text);
        QCOMPARE(sortedSpy.count(), changes ? 1 : 0);
        QCOMPARE(limitSpy.count(), changes ? 1 : 0);
        // Setting the same text again must not reach the filter of the sorted view.
        QCOMPARE(v.sorted->filterRuns > 0, changes);
        QCOMPARE(v.limit.getFilterText(), text);
        QCOMPARE(v.limit.property("filterText").toString(), text);
        QCOMPARE(v.shown(), shown);
        // Skipped for the unchanged text, where no signal comes and the marker keeps its -1.
        if (changes) QCOMPARE(shownAtSignal, shown.size());
    }

    void filterTypeIsForwarded() {
        View v({u"kiwi"_qs, u"fig"_qs, u"yam"_qs});
        QSignalSpy limitSpy(&v.limit, &LimitProxy::filterTypeChanged);
        v.limit.setFilterType(1);
        QCOMPARE(v.sorted->getFilterType(), 1);
        QCOMPARE(v.limit.getFilterType(), 1);
        QCOMPARE(limitSpy.count(), 1);
        // The signal carries the new type as its argument, so a listener need not ask for it.
        QCOMPARE(limitSpy.first().at(0).toInt(), 1);
        QCOMPARE(v.shown(), QStringList({u"fig"_qs, u"yam"_qs}));
        // A repeated value must not signal again, so the count stays at 1.
        v.limit.setFilterType(1);
        QCOMPARE(limitSpy.count(), 1);
    }

    // A new filter on a limited view fills the window with the rows that now pass, also those
    // that were past it; listeners of the filter signal see them already.
    void newFilterFillsTheWindow_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("shown");
        // The text matches item020 to item029. The five places take item020 to item024, none of
        // which was in the window before.
        QTest::newRow("text matching past the window") << u"item02"_qs << 0 << numbered(5, 20);
        // Only the two rows at 30 and 31 pass, so the window ends up shorter than its limit of 5.
        QTest::newRow("type keeping the last rows") << QString() << 1 << QStringList({u"zz1"_qs, u"zz2"_qs});
    }
    void newFilterFillsTheWindow() {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QStringList, shown);
        View v(numbered(30) + QStringList({u"zz1"_qs, u"zz2"_qs}));
        v.limit.setInitialDisplayItems(5);
        QCOMPARE(v.shown(), numbered(5));
        int shownAtSignal = -1;
        connect(&v.limit, &LimitProxy::filterTextChanged, this, [&] { shownAtSignal = v.limit.getCount(); });
        connect(&v.limit, &LimitProxy::filterTypeChanged, this, [&] { shownAtSignal = v.limit.getCount(); });
        v.limit.setFilterType(type);
        v.limit.setFilterText(text);
        QCOMPARE(v.shown(), shown);
        // If both setters signal, the later one overwrites the earlier count, so this checks the
        // state seen by the last signal.
        QCOMPARE(shownAtSignal, shown.size());
    }

    // The whole pattern as QML drives it: sort, filter, page, grow, refilter, reset the page.
    void sortedFilteredLimitedPaging() {
        View v({u"pear"_qs, u"kiwi"_qs, u"apple"_qs, u"cherry"_qs, u"banana"_qs, u"date"_qs,
                u"fig"_qs, u"grape"_qs, u"lime"_qs, u"mango"_qs, u"papaya"_qs, u"orange"_qs});
        // Eight of the twelve words contain the letter a, which gives pages of three, six and
        // eight rows.
        v.limit.setFilterText(u"a"_qs);
        v.limit.setInitialDisplayItems(3);
        v.limit.setDisplayItemsStep(3);
        QCOMPARE(v.shown(), QStringList({u"apple"_qs, u"banana"_qs, u"date"_qs}));
        QVERIFY(v.limit.getHaveMore());
        QCOMPARE(v.limit.getAt(0), QVariant(u"apple"_qs));
        // The sorted view does have a row 3, grape, but it lies past the window. Row numbers are
        // those of the limited view, so the answer is an invalid value.
        QVERIFY(!v.limit.getAt(3).isValid());

        QSignalSpy more(&v.limit, &LimitProxy::haveMoreChanged);
        v.limit.displayMore();
        QCOMPARE(v.shown(), QStringList({u"apple"_qs, u"banana"_qs, u"date"_qs, u"grape"_qs,
                                         u"mango"_qs, u"orange"_qs}));
        QVERIFY(v.limit.getHaveMore());
        v.limit.displayMore();
        const QStringList allWithA{u"apple"_qs,  u"banana"_qs, u"date"_qs,   u"grape"_qs,
                                   u"mango"_qs,  u"orange"_qs, u"papaya"_qs, u"pear"_qs};
        QCOMPARE(v.shown(), allWithA);
        QVERIFY(!v.limit.getHaveMore());
        // Six plus a step of three would be 9, but the maximum stops at the 8 rows that pass. The
        // window is therefore exactly full, which is why the word added below makes it grow to 9.
        QCOMPARE(v.limit.getMaxDisplayItems(), 8);
        QCOMPARE(more.count(), 2);

        // Added rows that pass the filter stay in the full view, sorted in place.
        v.list.add(u"avocado"_qs);
        QCOMPARE(v.limit.getCount(), 9);
        QCOMPARE(v.limit.getAt(1), QVariant(u"avocado"_qs));
        QVERIFY(!v.limit.getHaveMore());

        // QML goes back to the first page after a new filter text.
        v.limit.setFilterText(u"e"_qs);
        // The maximum has grown to 9 by now while the initial count is still 3, so assigning the
        // initial count brings back the first page.
        v.limit.setMaxDisplayItems(v.limit.getInitialDisplayItems());
        QCOMPARE(v.shown(), QStringList({u"apple"_qs, u"cherry"_qs, u"date"_qs}));
        QVERIFY(v.limit.getHaveMore());
        QCOMPARE(v.limit.getAll().size(), 3);
    }

    // A row edited in the list may leave or join the filter or sort elsewhere; the window is
    // always the first rows that pass, and the rows a view built from the signals agree.
    void editedRowKeepsTheWindow_data() {
        // Row numbers are those of the list. Row 30 is the entry that does not pass the filter at
        // first.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("a shown row leaves the filter") << 5 << u"gone"_qs;
        QTest::newRow("the window's last row leaves the filter") << 19 << u"gone"_qs;
        // The row joins behind item000 and pushes item019 out. A row that comes in through an edit
        // does not make the window grow.
        QTest::newRow("a row past the window joins it, in front") << 30 << u"item000a"_qs;
        QTest::newRow("a row past the window sorts into it") << 25 << u"item003a"_qs;
        // The row leaves the window without leaving the filter, and item020 moves up to fill the
        // place.
        QTest::newRow("a shown row sorts past the window") << 2 << u"item099"_qs;
        QTest::newRow("a row past the window stays past it") << 26 << u"item027a"_qs;
    }
    void editedRowKeepsTheWindow() {
        QFETCH(int, row);
        QFETCH(QString, text);
        // Thirty rows that pass, one that does not; twenty shown.
        EditedView v(numbered(30) << u"other"_qs, u"item"_qs, 20);
        QCOMPARE(v.shown(), numbered(20));
        QCOMPARE(v.mirror.rows, v.shown());
        QVERIFY(v.list.setData(v.list.index(row, 0), text));
        // The expected rows are worked out from the list's own strings with a plain search and
        // sort, without using either proxy.
        QStringList expected;
        for (const QString &value : v.list.stringList())
            if (value.contains(u"item"_qs))
                expected << value;
        expected.sort();
        expected = expected.mid(0, 20);
        QCOMPARE(v.shown(), expected);
        // Equal only if the signals described the whole change; a row that appears without an
        // insert signal would be missing here.
        QCOMPARE(v.mirror.rows, expected);
        QVERIFY(v.mirror.countKeptBySorts);
    }

    // Rows the sorted view takes in or lets go by itself (a search widened or narrowed on it
    // directly) move the window as well.
    void sortedViewsOwnFilterKeepsTheWindow() {
        EditedView v(numbered(30), QString(), 20);
        v.sorted->setFilterText(u"item01"_qs);
        // The text matches item010 to item019, so the window shrinks to ten rows, half of its
        // limit.
        QCOMPARE(v.shown(), numbered(10, 10));
        QCOMPARE(v.mirror.rows, v.shown());
        v.sorted->setFilterText(QString());
        QCOMPARE(v.shown(), numbered(20));
        QCOMPARE(v.mirror.rows, numbered(20));
        // Rows added to and removed from the list, past and inside the window.
        v.list.insertRows(0, 1);
        // The insert first adds an empty string, which passes the empty filter and sorts to the
        // front. This edit then moves it behind item005.
        v.list.setData(v.list.index(0, 0), u"item005a"_qs);
        // The new row has shifted the others by one, so list row 3 holds item002, which is index 2
        // in the expected list.
        v.list.removeRows(3, 1);
        QStringList expected = numbered(30);
        expected.removeAt(2);
        expected << u"item005a"_qs;
        expected.sort();
        QCOMPARE(v.mirror.rows, v.shown());
        // The limit is read from the proxy because an inserted row may make a full window grow.
        // The check is about which rows are shown, not how many.
        QCOMPARE(v.shown(), expected.mid(0, v.limit.getMaxDisplayItems()));
    }

    // A view whose list is replaced keeps its filter; the old sorted view is left alone.
    void newSourceTakesOverTheFilter() {
        // Declared before the view, so it is destroyed after it.
        VariantList otherList(variants({u"fig"_qs, u"bean"_qs, u"tea"_qs}));
        View v({u"kiwi"_qs});
        v.limit.setFilterType(1);
        v.limit.setFilterText(u"e"_qs);
        // A QPointer becomes null when its object is deleted, which lets the check below see
        // whether the old sorted view outlived the change of source.
        QPointer<SortFilterProxy> oldSorted = v.sorted;

        auto *otherSorted = new TextSortFilterList(&otherList, Qt::AscendingOrder);
        v.limit.setSourceModels(otherSorted);
        QCOMPARE(v.limit.sourceModel(), otherSorted);
        QCOMPARE(otherSorted->getFilterType(), 1);
        QCOMPARE(otherSorted->getFilterText(), u"e"_qs);
        // Only tea passes both filters: fig has no e, and bean is dropped by the type.
        QCOMPARE(v.shown(), QStringList({u"tea"_qs}));
        QVERIFY(!oldSorted.isNull());

        QSignalSpy limitSpy(&v.limit, &LimitProxy::filterTextChanged);
        // Set on the new sorted view directly, to show that the limited view now listens to it and
        // passes its signal on.
        otherSorted->setFilterText(u"b"_qs);
        QCOMPARE(limitSpy.count(), 1);
        QCOMPARE(v.limit.getFilterText(), u"b"_qs);
    }

    void withoutSource() {
        LimitProxy limit;
        QAbstractItemModelTester tester(&limit, Tester);
        QCOMPARE(limit.getCount(), 0);
        QVERIFY(!limit.getHaveMore());
        QVERIFY(!limit.getAt(0).isValid());
        QVERIFY(limit.getAll().isEmpty());
        QSignalSpy textSpy(&limit, &LimitProxy::filterTextChanged);
        // There is no sorted view to take the filter, so the text still reads as empty, the type
        // stays 0 and nothing is signalled.
        limit.setFilterText(u"x"_qs);
        QCOMPARE(limit.getFilterText(), QString());
        QCOMPARE(textSpy.count(), 0);
        limit.setFilterType(2);
        QCOMPARE(limit.getFilterType(), 0);
        QSignalSpy maxSpy(&limit, &LimitProxy::maxDisplayItemsChanged);
        // The maximum belongs to the proxy itself, so unlike the filter it is kept and signalled
        // without a source.
        limit.setMaxDisplayItems(3);
        QCOMPARE(maxSpy.count(), 1);
        limit.displayMore();
        QCOMPARE(limit.getMaxDisplayItems(), 3);
    }
};

// The moc include that follows has to stay: the test class is defined in this source file, and its
// meta-object code, which QtTest uses to find the slots, is compiled in through that include.
QTEST_MAIN(TestLimitProxy)
#include "tst_LimitProxy.moc"
