// The voicemail list under QAbstractItemModelTester: whole lists applied as single-row removes,
// moves, inserts and changes (never a reset, nothing for an unchanged row), contact names,
// privacy masking, the reference time, and the roles.
#include "core/voicemail/VoicemailListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace VoicemailInbox;
using Row = VoicemailListModel::Row;

namespace {
// Every row has the same time and a length of 65 seconds, so rows differ only in what a test
// passes in. There are two heard flags, both false here: the one inside the entry and the row's
// own, which is the last value.
Row row(const QString &id, const QString &caller = u"+15550123001"_s, const QString &transcript = QString()) {
    return Row{Entry{id, caller, QDateTime(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC), 65, false, transcript}, false};
}
// The caller is derived from the last character of the id, so "A" gets the same number in both
// lists of a test. Without that, a kept row would count as changed and emit dataChanged. An id
// must not be empty, since back() needs a character.
QList<Row> rows(const QStringList &ids) {
    QList<Row> list;
    for (const QString &id : ids)
        list << row(id, u"+1555012300"_s + id.back());
    return list;
}
// Reads through data() and the id role, as a view would, so the order checked is the one the model
// presents.
QStringList ids(const VoicemailListModel &model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), VoicemailListModel::VoicemailIdRole).toString();
    return out;
}
} // namespace

class TestVoicemailListModel : public QObject {
    Q_OBJECT

private slots:
    // Each change from one list to the next, as the signals a view would see.
    void setRows_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QList<int>>("removed"); // rows, in order
        QTest::addColumn<QList<int>>("inserted");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("countChanges");
        QTest::newRow("same list") << QStringList{u"A"_s, u"B"_s} << QStringList{u"A"_s, u"B"_s} << QList<int>()
                                   << QList<int>() << 0 << 0;
        // Bringing C to the top is a single move. Moving A and B down one after the other would
        // reach the same order with two.
        QTest::newRow("rotate") << QStringList{u"A"_s, u"B"_s, u"C"_s} << QStringList{u"C"_s, u"A"_s, u"B"_s}
                                << QList<int>() << QList<int>() << 1 << 0;
        // Removal runs from the bottom up: C goes at row 2, then A at row 0. From the top down the
        // rows would be 0 and 1. Two removals still give one countChanged.
        QTest::newRow("keep middle") << QStringList{u"A"_s, u"B"_s, u"C"_s} << QStringList{u"B"_s} << QList<int>{2, 0}
                                     << QList<int>() << 0 << 1;
        // Rows are inserted top down, each at its final position, and the count is announced once
        // for the whole list.
        QTest::newRow("from empty") << QStringList() << QStringList{u"A"_s, u"B"_s} << QList<int>() << QList<int>{0, 1}
                                    << 0 << 1;
        QTest::newRow("to empty") << QStringList{u"A"_s, u"B"_s} << QStringList() << QList<int>{1, 0} << QList<int>() << 0
                                  << 1;
        QTest::newRow("new on top") << QStringList{u"A"_s, u"B"_s} << QStringList{u"N"_s, u"A"_s, u"B"_s} << QList<int>()
                                    << QList<int>{0} << 0 << 1;
    }
    void setRows() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QList<int>, removed);
        QFETCH(QList<int>, inserted);
        QFETCH(int, moves);
        QFETCH(int, countChanges);
        VoicemailListModel model;
        // The tester listens to the model's signals and checks its consistency at each change. In
        // this mode a violation fails the test. It is attached before the first setRows so that
        // the initial fill is checked too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows(before));
        // The spies are created after the first list is in place, so they record only the step
        // from before to after.
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy count(&model, &VoicemailListModel::countChanged);
        model.setRows(rows(after));
        QCOMPARE(ids(model), after);
        QList<int> removedRows;
        for (const auto &args : removes) {
            // The arguments are parent, first row and last row. Equal first and last rows prove
            // that each signal removes a single row.
            QCOMPARE(args.at(1).toInt(), args.at(2).toInt());
            removedRows << args.at(1).toInt();
        }
        QCOMPARE(removedRows, removed);
        QList<int> insertedRows;
        for (const auto &args : inserts)
            insertedRows << args.at(1).toInt();
        QCOMPARE(insertedRows, inserted);
        QCOMPARE(moved.count(), moves);
        // Rows that stay, or only move, must not be reported as changed.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(count.count(), countChanges);
        QCOMPARE(model.count(), after.size());
    }

    // A changed transcript signals its row with all roles; a change of the entry's own heard
    // flag alone (the row's heard the same) signals nothing; the row's heard signals role 264.
    void rowChanges() {
        VoicemailListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows({row(u"A"_s), row(u"B"_s)});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setRows({row(u"A"_s), row(u"B"_s, u"+15550123001"_s, u"New words"_s)});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        // An empty role list is Qt's way of saying that any role may have changed.
        QVERIFY(changed.first().at(2).value<QList<int>>().isEmpty());
        // Only the entry's flag is set here; the row's own flag, which is what the heard role
        // follows, stays false.
        Row serverHeard = row(u"A"_s);
        serverHeard.entry.heard = true;
        // B has to be passed with its new words again, or its transcript would change back and add
        // a signal of its own.
        model.setRows({serverHeard, row(u"B"_s, u"+15550123001"_s, u"New words"_s)});
        QCOMPARE(changed.count(), 1);
        model.setHeard(u"A"_s, true);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().at(2).value<QList<int>>(), QList<int>{VoicemailListModel::HeardRole});
        // Setting the same value again and naming an unknown id both leave the model as it is,
        // without a signal.
        model.setHeard(u"A"_s, true);
        model.setHeard(u"nobody"_s, true);
        QCOMPARE(changed.count(), 2);
    }

    // A contact's name shows for every row of its number, once; privacy masks the number.
    void namesAndPrivacy() {
        VoicemailListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A and C share the default number while B has another, so a name for that number must
        // reach rows 0 and 2 and skip row 1.
        model.setRows({row(u"A"_s), row(u"B"_s, u"+15550123002"_s), row(u"C"_s)});
        const QString number = model.data(model.index(0), VoicemailListModel::DisplayTextRole).toString();
        QVERIFY(number.contains(u"3001"_s));
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole), model.data(model.index(0), VoicemailListModel::DisplayTextRole));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setContactName(u"+15550123001"_s, u"Carol Vane"_s);
        // One signal per matching row, since a single range from 0 to 2 would include B. The spy
        // is never cleared, so the counts below are running totals.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.at(1).at(0).toModelIndex().row(), 2);
        // The comparison is by order as well as content: the model's own role comes before
        // Qt::DisplayRole.
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), (QList<int>{VoicemailListModel::DisplayTextRole, Qt::DisplayRole}));
        QCOMPARE(model.data(model.index(2), VoicemailListModel::DisplayTextRole).toString(), u"Carol Vane"_s);
        // Three calls without effect: a name already set, an empty number, and an empty name for a
        // number that has none.
        model.setContactName(u"+15550123001"_s, u"Carol Vane"_s);
        model.setContactName(QString(), u"Nobody"_s);
        model.setContactName(u"+15550199999"_s, QString());
        QCOMPARE(changed.count(), 2);

        model.setPrivacyMode(true);
        // Unlike a contact's name, privacy concerns all rows, so one signal covers the range from
        // the first to the last.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.last().at(1).toModelIndex().row(), 2);
        // Row 1 has no contact name, so its text is the number itself. Masking hides the middle
        // but leaves the last three digits, 002, to tell callers apart.
        const QString masked = model.data(model.index(1), VoicemailListModel::DisplayTextRole).toString();
        QVERIFY(!masked.contains(u"0123"_s));
        QVERIFY(masked.endsWith(u"002"_s));
        // Masking affects only the shown text. The number to dial stays complete, or calling back
        // would fail.
        QVERIFY(model.data(model.index(1), VoicemailListModel::DialNumberRole).toString() == u"+15550123002"_s);
        // Neither the same privacy mode nor an empty country code emits a signal, so the total
        // stays at 3.
        model.setPrivacyMode(true);
        model.setCountryCode(QString());
        QCOMPARE(changed.count(), 3);
        model.setNow(QDateTime());
        QCOMPARE(changed.count(), 4); // always
    }

    void roles() {
        VoicemailListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The blank first line makes the preview role skip to the second line, and the third must
        // not appear.
        model.setRows({row(u"A"_s, u"+15550123001"_s, u"  \nCall me back\nlater"_s)});
        model.setNow(QDateTime(QDate(2026, 1, 5), QTime(12, 0), Qt::UTC));
        const QHash<int, QByteArray> names = model.roleNames();
        QCOMPARE(names.size(), 8);
        // Pins the role numbers and names at both ends, 1 and 8 above Qt::UserRole. Renumbering or
        // renaming them breaks whoever uses those values.
        QCOMPARE(names.value(Qt::UserRole + 1), QByteArray("voicemailId"));
        QCOMPARE(names.value(Qt::UserRole + 8), QByteArray("heard"));
        const QModelIndex at = model.index(0);
        // 65 seconds is one minute and five seconds.
        QCOMPARE(model.data(at, VoicemailListModel::DurationTextRole).toString(), u"1:05"_s);
        QCOMPARE(model.data(at, VoicemailListModel::PreviewRole).toString(), u"Call me back"_s);
        QCOMPARE(model.data(at, VoicemailListModel::HasTranscriptRole).toBool(), true);
        // Against the reference time, not the clock of the run.
        QCOMPARE(model.data(at, VoicemailListModel::ReceivedTextRole).toString(),
                 receivedText(QDateTime(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC),
                              QDateTime(QDate(2026, 1, 5), QTime(12, 0), Qt::UTC), QLocale()));
        // The first number past the last role gives an invalid QVariant, as does an invalid index
        // on the next line.
        QVERIFY(!model.data(model.index(0), Qt::UserRole + 9).isValid());
        QVERIFY(!model.data(QModelIndex(), VoicemailListModel::VoicemailIdRole).isValid());
        QCOMPARE(model.indexOf(u"nobody"_s), -1);
        // An unknown id gives a result that tests false, so callers must check it before using it
        // as the next line does. indexOf reports the same case as -1.
        QVERIFY(!model.row(u"nobody"_s));
        QCOMPARE(model.row(u"A"_s)->entry.id, u"A"_s);
    }
};

// The model is exercised without any view, so no GUI application is created.
QTEST_GUILESS_MAIN(TestVoicemailListModel)
#include "tst_VoicemailListModel.moc"
