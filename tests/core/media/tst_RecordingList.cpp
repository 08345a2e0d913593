#include "app/App.h"
#include "core/media/RecordingCore.h"
#include "core/media/RecordingGui.h"
#include "core/media/RecordingList.h"
#include "core/media/RecordingProxy.h"
#include "model/setting/SettingsModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"
#include "tool/Utils.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A 16-bit mono 8 kHz WAV of silence written here byte by byte; declaredMs larger than
// durationMs makes a file whose header promises more than it holds (one still being written).
bool writeWav(const QString &path, int durationMs, int declaredMs = -1) {
    const quint32 dataBytes = quint32(16 * durationMs);
    const quint32 declared = quint32(16 * (declaredMs < 0 ? durationMs : declaredMs));
    QByteArray bytes;
    const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); bytes.append(b, 4); };
    const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); bytes.append(b, 2); };
    bytes.append("RIFF");
    u32(36 + declared);
    bytes.append("WAVEfmt ");
    u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
    bytes.append("data");
    u32(declared);
    bytes.append(QByteArray(int(dataBytes), '\0'));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList namesOf(QAbstractItemModel *model) {
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row) {
        auto *gui = model->data(model->index(row, 0), RecordingList::ModelDataRole).value<RecordingGui *>();
        names << (gui ? gui->getCore()->getFileName() : QString());
        delete gui;
    }
    return names;
}

} // namespace

// Recordings and their list over a saved-calls folder of the test's own, on the real SDK thread.
class TestRecordingList : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_folder;
    std::shared_ptr<SettingsModel> m_settings;

    void emptyFolder() {
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        m_folder = m_root.filePath(u"saved"_s);
        const QByteArray rc = "[ui]\nrc_version=10\nsaved_calls_folder=" + m_folder.toUtf8() + "\n";
        QVERIFY(startCoreModel(u"rururecordings"_s, rc, [this] { m_settings = SettingsModel::create(); }));
    }
    void cleanupTestCase() {
        m_settings.reset();
        stopCoreModel();
    }
    void cleanup() { waitSdkIdle(); }

    void names_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QDateTime>("time"); // invalid: the file's own time
        const QDateTime stamp(QDate(2025, 3, 4), QTime(10, 20, 30));
        QTest::newRow("call side form") << u"2025-03-04_10-20-30_alice_.mkv"_s << u"alice"_s << u"alice"_s << stamp;
        QTest::newRow("two names") << u"2025-03-04_10-20-30_alice_bob.mkv"_s << u"alice"_s << u"alice"_s << stamp;
        QTest::newRow("one name") << u"2025-03-04_10-20-30_bob.mkv"_s << u"bob"_s << u"bob"_s << stamp;
        QTest::newRow("double underscore") << u"2025-03-04_10-20-30__bob.mkv"_s << u"bob"_s << u"bob"_s << stamp;
        QTest::newRow("voice message") << u"vocal_2025-03-04_10-20-30-456.mka"_s << QString()
                                       << u"vocal_2025-03-04_10-20-30-456"_s << stamp;
        QTest::newRow("numbered voice message") << u"vocal_2025-03-04_10-20-30-456 (1).mka"_s << u" (1)"_s
                                                << u" (1)"_s << stamp;
        QTest::newRow("no grammar") << u"Vocal-notes.wav"_s << QString() << u"Vocal-notes"_s << QDateTime();
        QTest::newRow("blank between date and time") << u"2025-03-04 10-20-30_bob.mkv"_s << QString()
                                                     << u"2025-03-04 10-20-30_bob"_s << QDateTime();
        QTest::newRow("month 13") << u"2025-13-04_10-20-30_bob.mkv"_s << u"bob"_s << u"bob"_s << QDateTime();
    }
    void names() {
        QFETCH(QString, file);
        QFETCH(QString, party);
        QFETCH(QString, display);
        QFETCH(QDateTime, time);
        emptyFolder();
        const QString path = QDir(m_folder).filePath(file);
        QVERIFY(writeWav(path, 10));
        RecordingCore core{QFileInfo(path)};
        QCOMPARE(core.getPartyName(), party);
        QCOMPARE(core.getDisplayName(), display);
        QCOMPARE(core.getFileName(), file);
        if (time.isValid())
            QCOMPARE(core.getDateTime(), time);
        else if (const QDateTime birth = QFileInfo(path).birthTime(); birth.isValid())
            QCOMPARE(core.getDateTime(), birth);
        else
            QCOMPARE(core.getDateTime(), QFileInfo(path).lastModified());
    }

    void durations_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << u"00:00"_s;
        QTest::newRow("seven and a half seconds") << 7500 << u"00:07"_s;
        QTest::newRow("just under a minute") << 59999 << u"00:59"_s;
        QTest::newRow("a minute and a bit") << 61500 << u"01:01"_s;
        QTest::newRow("just under an hour") << 3599999 << u"59:59"_s;
        QTest::newRow("an hour") << 3600000 << u"1:00:00"_s;
        QTest::newRow("ten hours") << 36000000 << u"10:00:00"_s;
        QTest::newRow("hours minutes seconds") << 45309000 << u"12:35:09"_s;
    }
    void durations() {
        QFETCH(int, ms);
        QFETCH(QString, text);
        QCOMPARE(RecordingCore::buildDurationString(ms), text);
    }

    // Export copies whole or not at all: a failure leaves the old target intact; onto the
    // recording itself (under another spelling of its path) nothing happens.
    void exportTo_data() {
        QTest::addColumn<QString>("destination"); // relative to the export root; "SELF" the recording
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("written");     // where the copy must be, relative to the root
        QTest::newRow("into a folder") << u"out"_s << true << u"out/2025-03-04_10-20-30_bob.wav"_s;
        QTest::newRow("over a file") << u"out/old.wav"_s << true << u"out/old.wav"_s;
        QTest::newRow("onto itself") << u"SELF"_s << true << QString();
        // The copy fails half-way (the recording went meanwhile): the old target stays whole.
        QTest::newRow("failed copy over a file") << u"locked/old.wav"_s << false << QString();
        QTest::newRow("into a missing folder") << u"missing/old.wav"_s << false << QString();
        QTest::newRow("empty path") << QString() << false << QString();
    }
    void exportTo() {
        QFETCH(QString, destination);
        QFETCH(bool, ok);
        QFETCH(QString, written);
        emptyFolder();
        QTemporaryDir root;
        QDir(root.path()).mkpath(u"out"_s);
        QDir(root.path()).mkpath(u"locked"_s);
        QVERIFY(writeWav(root.filePath(u"out/old.wav"_s), 5));
        QVERIFY(writeWav(root.filePath(u"locked/old.wav"_s), 5));
        const QByteArray old = [&] { QFile f(root.filePath(u"locked/old.wav"_s)); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        const QString path = QDir(m_folder).filePath(u"2025-03-04_10-20-30_bob.wav"_s);
        QVERIFY(writeWav(path, 200));
        RecordingCore core{QFileInfo(path)};
        QSignalSpy failed(&core, &RecordingCore::exportFailed);
        const QString target = destination == u"SELF"_s ? m_folder + u"/./2025-03-04_10-20-30_bob.wav"_s
                               : destination.isEmpty() ? QString()
                                                       : root.filePath(destination);
        const bool gone = destination.startsWith(u"locked"_s);
        if (gone)
            QVERIFY(QFile::remove(path));
        // Whatever sits under a name a staging file could be guessed by is neither used nor
        // removed, and does not stop the export.
        const QString planted = target + u".export.tmp"_s;
        const bool plant = !target.isEmpty() && QFileInfo(QFileInfo(target).absolutePath()).isDir();
        if (plant)
            QVERIFY(QDir().mkdir(planted));
        QCOMPARE(core.exportTo(target), ok);
        if (plant) {
            QVERIFY(QFileInfo(planted).isDir());
            QVERIFY(QDir().rmdir(planted));
        }
        QCOMPARE(failed.count(), !ok && !destination.isEmpty() ? 1 : 0);
        if (!gone)
            QCOMPARE(QFileInfo(path).size(), qint64(44 + 3200)); // the recording itself is untouched
        if (!written.isEmpty()) {
            QCOMPARE(QFileInfo(root.filePath(written)).size(), QFileInfo(path).size());
            QCOMPARE(QFileInfo(root.filePath(written)).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                     QFile::Permissions());
        }
        QFile locked(root.filePath(u"locked/old.wav"_s));
        QVERIFY(locked.open(QIODevice::ReadOnly));
        QCOMPARE(locked.readAll(), old);
        // No staging file is left anywhere.
        QCOMPARE(QDir(root.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden).filter(u"tmp"_s), QStringList());
        QCOMPARE(QDir(root.filePath(u"locked"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"old.wav"_s});
    }

    // The scan keeps the playable regular files, newest first by name date; a file still
    // being written is listed without media facts and retried until it reads.
    void scan() {
        emptyFolder();
        const QDir dir(m_folder);
        QVERIFY(writeWav(dir.filePath(u"2025-03-04_10-20-30_alice_.MKV"_s), 1500));
        QVERIFY(writeWav(dir.filePath(u"2024-01-02_08-00-00_bob_.wav"_s), 700));
        QVERIFY(writeWav(dir.filePath(u"b.mp4"_s), 10));
        QVERIFY(writeWav(dir.filePath(u"c.mkv.part"_s), 10));
        QVERIFY(writeWav(dir.filePath(u"x.wav.tmp.wav"_s), 10));
        QVERIFY(dir.mkpath(u"e.mka"_s));
        QVERIFY(QFile::link(dir.filePath(u"2024-01-02_08-00-00_bob_.wav"_s), dir.filePath(u"link.wav"_s)));
        RecordingProxy proxy;
        QAbstractItemModelTester tester(&proxy);
        QSignalSpy loading(&proxy, &RecordingProxy::loadingChanged);
        QTRY_VERIFY(!proxy.getLoading());
        QCOMPARE(namesOf(&proxy), (QStringList{u"2025-03-04_10-20-30_alice_.MKV"_s, u"2024-01-02_08-00-00_bob_.wav"_s}));
        auto *first = proxy.data(proxy.index(0, 0), RecordingList::ModelDataRole).value<RecordingGui *>();
        QCOMPARE(first->getCore()->getDuration(), 1500);
        QVERIFY(first->getCore()->getIsValid());
        QCOMPARE(first->getCore()->getDurationString(), u"00:01"_s);
        delete first;
        QCOMPARE(proxy.data(proxy.index(1, 0), RecordingList::SectionMonthRole).toString(), Utils::toDateMonthAndYearString(QDateTime(QDate(2024, 1, 2), QTime(8, 0))));

        // Filter on display or file name, escaped: "a.b" is no pattern.
        proxy.setFilterText(u"ALI"_s);
        QCOMPARE(proxy.rowCount(), 1);
        proxy.setFilterText(u"bob_.w"_s);
        QCOMPARE(proxy.rowCount(), 1);
        proxy.setFilterText(u"a.b"_s);
        QCOMPARE(proxy.rowCount(), 0);
        proxy.setFilterText(u"*"_s);
        QCOMPARE(proxy.rowCount(), 2);

        // A burst of changes brings one scan; a growing file is listed invalid and retried.
        RecordingList *list = proxy.getList();
        QSignalSpy scans(list, &RecordingList::loadingChanged);
        const QString growing = dir.filePath(u"2025-05-06_09-00-00_carol_.wav"_s);
        QVERIFY(writeWav(growing, 100, 2000));
        QVERIFY(writeWav(dir.filePath(u"2025-05-06_09-00-01_dave_.wav"_s), 100));
        QVERIFY(writeWav(dir.filePath(u"2025-05-06_09-00-02_erin_.wav"_s), 100));
        QTRY_COMPARE_WITH_TIMEOUT(proxy.rowCount(), 5, 15000);
        QTRY_VERIFY(!proxy.getLoading());
        QCOMPARE(scans.count(), 2); // started, then ended, once
        QCOMPARE(list->getRetryCount(), 1);
        const auto carol = namesOf(&proxy).indexOf(u"2025-05-06_09-00-00_carol_.wav"_s);
        auto *gui = proxy.data(proxy.index(int(carol), 0), RecordingList::ModelDataRole).value<RecordingGui *>();
        QVERIFY(!gui->getCore()->getIsValid());
        delete gui;
        QVERIFY(writeWav(growing, 2000)); // the writer finished
        QTRY_COMPARE_WITH_TIMEOUT(list->getRetryCount(), 0, 20000);
        gui = proxy.data(proxy.index(int(namesOf(&proxy).indexOf(u"2025-05-06_09-00-00_carol_.wav"_s)), 0), RecordingList::ModelDataRole)
                  .value<RecordingGui *>();
        QVERIFY(gui->getCore()->getIsValid());
        QCOMPARE(gui->getCore()->getDuration(), 2000);
        // Deleting from the page takes the row out at once.
        const int rows = proxy.rowCount();
        QVERIFY(gui->getCore()->removeFile());
        QCOMPARE(proxy.rowCount(), rows - 1);
        delete gui;
        QTRY_VERIFY(!proxy.getLoading());
        waitSdkIdle();
    }

    // A reset is announced when a scan is asked for and again right before its answer replaces
    // the rows, nothing in between: what the page selected while the scan ran goes with the
    // rows it came from.
    void resetAnnouncedBeforeTheRowsGo() {
        emptyFolder();
        QVERIFY(writeWav(QDir(m_folder).filePath(u"2025-03-04_10-20-30_alice_.wav"_s), 300));
        RecordingProxy proxy;
        QTRY_COMPARE_WITH_TIMEOUT(proxy.rowCount(), 1, 15000);
        QTRY_VERIFY(!proxy.getLoading());
        QStringList seen;
        QObject listening; // goes before what it writes to
        RecordingList *list = proxy.getList();
        connect(list, &RecordingList::listAboutToBeReset, &listening, [&] { seen << u"announced"_s; });
        connect(list, &QAbstractItemModel::modelAboutToBeReset, &listening, [&] { seen << u"rows go"_s; });
        connect(list, &RecordingList::loadingChanged, &listening, [&](bool loading) {
            seen << (loading ? u"scanning"_s : u"scanned"_s);
        });
        proxy.reload();
        QCOMPARE(seen, (QStringList{u"announced"_s, u"scanning"_s}));
        QTRY_VERIFY(!proxy.getLoading());
        QCOMPARE(seen, (QStringList{u"announced"_s, u"scanning"_s, u"announced"_s, u"rows go"_s, u"scanned"_s}));
        QCOMPARE(proxy.rowCount(), 1);
        waitSdkIdle();
    }

    // A call that ends brings a rescan, so its finished recording is read again.
    void releasedCallRescans() {
        emptyFolder();
        RecordingProxy proxy;
        QTRY_VERIFY(!proxy.getLoading());
        QCOMPARE(proxy.rowCount(), 0);
        QVERIFY(writeWav(QDir(m_folder).filePath(u"2025-05-06_09-00-00_frank_.wav"_s), 300));
        proxy.getList()->watchFolder(QString()); // only the call may bring the rescan here
        const auto call = connectedCall("frank");
        QVERIFY(call);
        QCOMPARE(proxy.rowCount(), 0);
        inSdk([&] { call->terminate(); });
        QTRY_COMPARE_WITH_TIMEOUT(proxy.rowCount(), 1, 15000);
        QTRY_VERIFY(!proxy.getLoading());
        waitSdkIdle();
    }

    // A file that never completes is retried three times, then no more.
    void retriesStop() {
        emptyFolder();
        QVERIFY(writeWav(QDir(m_folder).filePath(u"2025-05-06_09-00-00_stuck_.wav"_s), 10, 1000));
        RecordingProxy proxy;
        RecordingList *list = proxy.getList();
        QTRY_COMPARE_WITH_TIMEOUT(list->getRetryCount(), 3, 30000);
        QTRY_VERIFY(!proxy.getLoading());
        QCOMPARE(proxy.rowCount(), 1);
        waitSdkIdle();
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestRecordingList>(argc, argv);
}

#include "tst_RecordingList.moc"
