// The state file: what loads as the default (size cap, byte-order mark, wrong types and ranges),
// the written form (key order, UTC with Z, keys left out at their defaults), the atomic save and
// its failure, and the helper's result record.
#include "core/update/UpdateStateFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Checks UpdateStateFile against real files in a temporary directory. Before each test function
// and each data row, init() points m_folder at a new subfolder, so no test sees a file left by
// another. Most tests place raw bytes with write(), load them through a store and compare the
// fields; the saving tests look at the raw bytes with read() and often load them again. This
// covers both directions: what damaged or foreign input turns into, and what exactly a save puts
// on disk.
class TestUpdateStateFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;
    // Never reset, because one test object serves the whole run: the folders become updates1,
    // updates2 and so on.
    int m_row = 0;

    // QVERIFY and QCOMPARE return from the function they stand in. A failure here marks the test
    // as failed but leaves just this helper; the calling slot carries on.
    void write(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // A file that cannot be opened gives the same empty array as an empty file.
    QByteArray read(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(u"updates%1"_s.arg(++m_row));
        QVERIFY(QDir().mkpath(m_folder));
    }

    void paths() {
        UpdateStateFile store(m_folder);
        QCOMPARE(store.statePath(), m_folder + u"/state.json"_s);
        QCOMPARE(store.lastInstallPath(), m_folder + u"/last-install.json"_s);
    }

    void loadsAsDefault_data() {
        QTest::addColumn<QByteArray>("content");
        const QByteArray good = "{\"channel\":\"beta\",\"minimumVersion\":\"6.4.0\"}";
        // The padding is blank space, which JSON ignores, so size is the one reason to refuse this
        // text: the sum is 16384 + 1 = 16385 bytes.
        QTest::newRow("over 16384 bytes") << good + QByteArray(16384 - good.size() + 1, ' ');
        QTest::newRow("array") << QByteArray("[\"beta\"]");
        QTest::newRow("damaged") << QByteArray("{\"channel\":\"be");
        // Once the mark is stripped nothing is left to parse, which has to count as damaged and
        // not as a crash or an error.
        QTest::newRow("only the byte-order mark") << QByteArray("\xEF\xBB\xBF");
    }
    void loadsAsDefault() {
        QFETCH(QByteArray, content);
        UpdateStateFile store(m_folder);
        write(store.statePath(), content);
        const UpdateState state = store.load();
        QVERIFY(state.channel.isEmpty());
        QVERIFY(state.minimumVersion.isEmpty());
        QVERIFY(state.highestSequence.isEmpty());
        QVERIFY(!state.lastCheckUtc.isValid());
    }

    void readsAtTheCapAndAfterAMark() {
        UpdateStateFile store(m_folder);
        const QByteArray good = "{\"channel\":\"beta\"}";
        // Exactly 16384 bytes, so the cap itself is still allowed.
        write(store.statePath(), good + QByteArray(16384 - good.size(), ' '));
        QCOMPARE(store.load().channel, u"beta"_s);
        write(store.statePath(), "\xEF\xBB\xBF" + good);
        QCOMPARE(store.load().channel, u"beta"_s);
    }

    void fields() {
        UpdateStateFile store(m_folder);
        // One bad member must not spoil its neighbours. "six" and "bad" are dropped, while channel
        // and attemptedVersion stay. In highestSequence, 0 is not positive, 1.5 is not whole, and
        // nightly has a good number but is not a known channel, so the map ends up empty.
        write(store.statePath(), "{\"minimumVersion\":\"six\",\"channel\":\"stable\", \"lastCheckUtc\":\"2024-05-01T10:00:00+02:00\",\"attemptedVersion\":\"6.5.0\",\"attemptedAtUtc\":\"bad\", \"highestSequence\":{\"beta\":0,\"stable\":1.5,\"nightly\":4}}");
        UpdateState state = store.load();
        QVERIFY(state.minimumVersion.isEmpty());
        QCOMPARE(state.channel, u"stable"_s);
        // 10:00 at +02:00 is 08:00 in UTC.
        QCOMPARE(state.lastCheckUtc, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));
        QCOMPARE(state.attemptedVersion, u"6.5.0"_s);
        QVERIFY(!state.attemptedAtUtc.isValid());
        QVERIFY(state.highestSequence.isEmpty());

        QVERIFY(store.save(state));
        const QByteArray saved = read(store.statePath());
        QVERIFY(!saved.contains("minimumVersion"));
        QVERIFY(saved.contains("\"lastCheckUtc\": \"2024-05-01T08:00:00Z\""));
        // With attemptedVersion set, a missing time is written as an empty text. In a default
        // state the key is left out altogether, as defaultSavesEmpty shows.
        QVERIFY(saved.contains("\"attemptedAtUtc\": \"\""));
        QVERIFY(!saved.contains("highestSequence"));
    }

    // A time read is the time a save writes back, so that nothing changes by being kept.
    void timesAsKept_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDateTime>("read");  // invalid: read as none
        QTest::newRow("fraction dropped") << QByteArray("2024-05-01T10:00:00.999+02:00")
                                          << QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
        // This lies half a second before the epoch, at -500 ms. Dividing toward zero would give
        // second 0, that is 1970-01-01T00:00:00; dropping the fraction must round down to
        // 23:59:59.
        QTest::newRow("fraction before 1970") << QByteArray("1969-12-31T23:59:59.500Z")
                                              << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC);
        QTest::newRow("first year") << QByteArray("0001-01-01T00:00:00Z")
                                    << QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("last second") << QByteArray("9999-12-31T23:59:59Z")
                                     << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
        // Five hours later in UTC is 10000-01-01T04:59:59, which no longer fits a four-digit year,
        // so the time is read as none.
        QTest::newRow("past the year 9999 in UTC") << QByteArray("9999-12-31T23:59:59-05:00") << QDateTime();
    }
    void timesAsKept() {
        QFETCH(QByteArray, text);
        QFETCH(QDateTime, read);
        UpdateStateFile store(m_folder);
        // Both time members get the same text, so they are held to the same rule.
        write(store.statePath(), "{\"lastCheckUtc\":\"" + text + "\",\"attemptedVersion\":\"6.5.0\",\"attemptedAtUtc\":\"" +
                                     text + "\"}");
        const UpdateState state = store.load();
        QCOMPARE(state.lastCheckUtc, read);
        QCOMPARE(state.attemptedAtUtc, read);
        // The second load must equal the first. If load() kept a fraction that save() cuts off,
        // the two would differ here.
        QVERIFY(store.save(state));
        const UpdateState back = store.load();
        QCOMPARE(back.lastCheckUtc, read);
        QCOMPARE(back.attemptedAtUtc, read);
    }

    void sequences_data() {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<qint64>("beta");  // 0: no entry
        // 2^53 - 1 is the last value up to which a double holds every integer exactly. From 2^53
        // on, neighbours merge: 2^53 + 1 rounds to 2^53. The next row therefore expects no entry.
        QTest::newRow("largest") << QByteArray("9007199254740991") << Q_INT64_C(9007199254740991);
        QTest::newRow("2^53") << QByteArray("9007199254740992") << qint64(0);
        QTest::newRow("string") << QByteArray("\"7\"") << qint64(0);
        QTest::newRow("negative") << QByteArray("-3") << qint64(0);
        QTest::newRow("one") << QByteArray("1") << qint64(1);
    }
    void sequences() {
        QFETCH(QByteArray, member);
        QFETCH(qint64, beta);
        UpdateStateFile store(m_folder);
        write(store.statePath(), "{\"highestSequence\":{\"beta\":" + member + "}}");
        const UpdateState state = store.load();
        // value() returns 0 for a missing key too, so contains() is needed to tell "no entry" from
        // a stored 0.
        QCOMPARE(state.highestSequence.contains(u"beta"_s), beta != 0);
        QCOMPARE(state.highestSequence.value(u"beta"_s), beta);
    }

    void writtenForm() {
        UpdateStateFile store(m_folder);
        UpdateState state;
        state.minimumVersion = u"6.4.0"_s;
        state.channel = u"beta"_s;
        // The 500 ms are not written: the file shows 09:30:15Z.
        state.lastCheckUtc = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15, 500), Qt::UTC);
        state.attemptedVersion = u"6.5.0"_s;
        // 11:30 at an offset of 7200 seconds is 09:30 UTC, which is the form expected in the file.
        state.attemptedAtUtc = QDateTime(QDate(2024, 5, 1), QTime(11, 30), Qt::OffsetFromUTC, 7200);
        // Saving filters as loading does: the zero for stable and the unknown channel nightly do
        // not reach the file.
        state.highestSequence = {{u"beta"_s, 12}, {u"stable"_s, 0}, {u"nightly"_s, 5}};
        QVERIFY(store.save(state));
        // Compared byte for byte, so key order, indentation and the final line break are all part
        // of the format. A QJsonObject sorts its keys and would put attemptedAtUtc first, whereas
        // here minimumVersion leads.
        const QByteArray expected = "{\n"
                                    "    \"minimumVersion\": \"6.4.0\",\n"
                                    "    \"channel\": \"beta\",\n"
                                    "    \"lastCheckUtc\": \"2024-05-01T09:30:15Z\",\n"
                                    "    \"attemptedVersion\": \"6.5.0\",\n"
                                    "    \"attemptedAtUtc\": \"2024-05-01T09:30:00Z\",\n"
                                    "    \"highestSequence\": {\n"
                                    "        \"beta\": 12\n"
                                    "    }\n"
                                    "}\n";
        QCOMPARE(read(store.statePath()), expected);
        // The mask 0x0077 covers the group and other bits of QFileDevice::Permissions; all of them
        // must be off, so other accounts cannot read or change the state.
        QCOMPARE(QFile::permissions(store.statePath()) & 0x0077, QFileDevice::Permissions());
        const UpdateState back = store.load();
        QCOMPARE(back.minimumVersion, state.minimumVersion);
        QCOMPARE(back.attemptedAtUtc, state.attemptedAtUtc.toUTC());
        QCOMPARE(back.highestSequence, (QMap<QString, qint64>{{u"beta"_s, 12}}));
    }

    void defaultSavesEmpty() {
        UpdateStateFile store(m_folder);
        QVERIFY(store.save(UpdateState()));
        // Parsed before comparing, so the white space of an empty object is left open.
        QCOMPARE(QJsonDocument::fromJson(read(store.statePath())).object(), QJsonObject());
    }

    void saveFailsWithoutFolder() {
        // A plain file where the folder should be: nothing can be created below it.
        write(m_folder + u"/blocker"_s, "x");
        UpdateStateFile store(m_folder + u"/blocker/updates"_s);
        UpdateState state;
        state.channel = u"beta"_s;
        QVERIFY(!store.save(state));
        QVERIFY(!QFile::exists(store.statePath()));
    }

    void lastInstall() {
        UpdateStateFile store(m_folder);
        // A missing record is not an error; it reads as an empty object.
        QCOMPARE(store.lastInstallResult(), QJsonObject());
        // The record starts with a byte-order mark and ends with CR LF, and neither may get in the
        // way. It also carries a time with seven fractional digits and a nested array.
        write(store.lastInstallPath(), "\xEF\xBB\xBF" "{\"version\":\"6.5.0\",\"phase\":\"done\",\"outcome\":\"not-installed\","
                                       "\"attempts\":[{\"exitCode\":1603}],\"helperPid\":4,\"exePresent\":true,\"note\":\"\","
                                       "\"at\":\"2024-05-01T09:30:00.1234567Z\"}" "\r\n");
        const QJsonObject result = store.lastInstallResult();
        QCOMPARE(result.value(u"outcome"_s).toString(), u"not-installed"_s);
        // All eight members come back, so the record is passed on whole and not reduced to known
        // keys.
        QCOMPARE(result.size(), 8);
        // A record cut off in the middle reads like a missing one, so a caller cannot tell the two
        // apart by the result.
        write(store.lastInstallPath(), "{\"version\":\"6.5.");
        QCOMPARE(store.lastInstallResult(), QJsonObject());
    }
};

QTEST_GUILESS_MAIN(TestUpdateStateFile)
#include "tst_UpdateStateFile.moc"
