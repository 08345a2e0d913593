// A process whose Matroska module cannot be found: Matroska recordings and files fail cleanly,
// with one warning that names the module, and WAV goes on as before.
#include "sdk/Factory.h"
#include "sdk/FileLayer.h"
#include "sdk/LoggingService.h"
#include "sdk/TestControl.h"
#include "sdk/TestHooks.h"
#include "sdk/WavFile.h"
#include "sdk/media/MatroskaModule.h"

#include "VideoRecordingFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {
class Warnings : public LoggingServiceListener {
public:
    void onLogMessageWritten(const std::shared_ptr<LoggingService> &, const std::string &, LogLevel level,
                             const std::string &message) override {
        std::lock_guard lock(m_mutex);
        if (level == LogLevel::Warning)
            m_lines.append(QString::fromStdString(message));
    }
    QStringList lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    QStringList m_lines;
};

std::shared_ptr<Core> startedCore() {
    auto core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
    TestControl::useManualClock(core);
    core->start();
    core->iterate();
    return core;
}

// Records 800 ms of the simulated card into path.
void record(const std::shared_ptr<Core> &core, const QString &path) {
    auto recorder = core->createRecorder();
    QVERIFY(recorder);
    QCOMPARE(recorder->open(path.toStdString()), 0);
    QCOMPARE(recorder->start(), 0);
    TestControl::advanceClock(core, 800);
    recorder->close();
}
} // namespace

class TestMatroskaModuleMissing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid() && m_empty.isValid());
        // Before any Matroska file: the module is looked for once a process.
        TestHooks::instance().setMatroskaModuleFolders({m_empty.path().toStdString()});
        LoggingService::get()->addListener(m_warnings);
        // Made by FFmpeg's libraries in the test itself, not by the missing module.
        QVERIFY(VideoRecordingFile::write(m_dir.filePath(u"made.mkv"_s), 1000));
    }

    void matroskaRecordingIsNotWritten_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("existing"); // a file of that name is already there
        QTest::newRow("mka") << u"call.mka"_s << false;
        QTest::newRow("MKV over an earlier file") << u"earlier.MKV"_s << true;
    }
    void matroskaRecordingIsNotWritten() {
        QFETCH(QString, name);
        QFETCH(bool, existing);
        const QString path = m_dir.filePath(name);
        if (existing) {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier recording");
        }
        auto core = startedCore();
        record(core, path);
        QCOMPARE(QFile::exists(path), existing);
        if (existing) {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), "earlier recording");
        }
        QVERIFY(!QFile::exists(QString::fromStdString(FileLayer::temporaryPathFor(path.toStdString()))));
        QVERIFY(warningsNamingTheModule() == 1);
        QVERIFY(m_warnings->lines().contains(u"Recorder: the recording could not be written"_s));
    }

    void matroskaFileDoesNotOpen() {
        auto core = startedCore();
        auto player = core->createLocalPlayer("", "", nullptr);
        QVERIFY(player);
        QCOMPARE(player->open(m_dir.filePath(u"made.mkv"_s).toStdString()), -1);
        QVERIFY(!MatroskaModule::get());
        QVERIFY(warningsNamingTheModule() == 1);
    }

    void wavGoesOn() {
        auto core = startedCore();
        const QString recorded = m_dir.filePath(u"call.wav"_s);
        record(core, recorded);
        auto player = core->createLocalPlayer("", "", nullptr);
        QCOMPARE(player->open(recorded.toStdString()), 0);
        QCOMPARE(player->getDuration(), 800);
        // WAV under a Matroska name (earlier versions) plays by its content.
        const QString legacy = m_dir.filePath(u"legacy.mkv"_s);
        QVERIFY(WavFile::writeSilence(legacy.toStdString(), 700));
        QCOMPARE(player->open(legacy.toStdString()), 0);
        QCOMPARE(player->getDuration(), 700);
    }

    void cleanupTestCase() { LoggingService::get()->removeListener(m_warnings); }

private:
    // The warning names the module and the folder looked in; written once, however often asked.
    int warningsNamingTheModule() {
        int count = 0;
        for (const QString &line : m_warnings->lines())
            if (line.contains(u"rururarezov-matroska.so is not available"_s) && line.contains(m_empty.path()))
                ++count;
        return count;
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_empty;
    std::shared_ptr<Warnings> m_warnings = std::make_shared<Warnings>();
};

QTEST_GUILESS_MAIN(TestMatroskaModuleMissing)
#include "tst_MatroskaModuleMissing.moc"
