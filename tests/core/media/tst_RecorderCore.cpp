/*
 * Exercises a voice recording end to end: commands go out as signals on the core object, the model
 * works on the SDK thread, and results come back as state, file, duration and error updates.
 * Because those answers arrive later, the tests poll with QTRY macros or call waitSdkIdle before
 * they read a value. Direct access to the model or to SDK objects goes through inSdk. The tests
 * share one saved-calls folder, named in the configuration that initTestCase writes, so file
 * counts are compared with what was there before.
 */
#include "app/App.h"
#include "core/media/RecorderCore.h"
#include "core/media/RecorderGui.h"
#include "model/media/RecorderModel.h"
#include "model/setting/SettingsModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include "sdk/Core.h"
#include "sdk/Player.h"
#include "sdk/TestControl.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using State = TavrelEnums::RecorderState;

Q_DECLARE_METATYPE(QDateTime)

// The voice recorder triple on the real SDK thread, the simulated microphone and a saved-calls
// folder of the test's own that the recorder has to make.
class TestRecorderCore : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_root;
    // Always "saved" under m_root: the rows of removeOwnRecording spell that name out, so changing
    // it in initTestCase means changing them as well.
    QString m_folder;
    std::shared_ptr<SettingsModel> m_settings;

    // Masks off the owner's bits and passes when nothing is left: mode 0600 passes, 0640 leaves
    // ReadGroup and fails. It looks for bits too many, not for missing ones. Both the Owner and
    // the User flags are allowed because Qt also reports the current user's own access in the User
    // flags.
    static bool ownerOnly(const QString &path, bool folder) {
        QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        if (folder)
            owner |= QFile::ExeOwner | QFile::ExeUser;
        return (QFileInfo(path).permissions() & ~owner) == QFile::Permissions();
    }
    // A handle whose recorder is built and ready.
    std::unique_ptr<RecorderGui> readyRecorder() {
        auto gui = std::make_unique<RecorderGui>();
        // The spy is attached after construction, so this relies on ready arriving later through
        // the event loop. After ten seconds without it the result is an empty pointer, which
        // callers must check before use.
        QSignalSpy ready(gui.get(), &RecorderGui::ready);
        if (!ready.wait(10000))
            return {};
        return gui;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        m_folder = m_root.filePath(u"saved"_s);
        const QByteArray rc = "[ui]\nrc_version=10\nsaved_calls_folder=" + m_folder.toUtf8() + "\n";
        QVERIFY(startCoreModel(u"rururecorder"_s, rc, [this] { m_settings = SettingsModel::create(); }));
        // Set before any recorder exists, since the level is read when one is built. The fraction
        // tells truncation from rounding: -12.75 truncates to -12, while rounding or flooring
        // would give -13.
        inSdk([&] { tavrel::TestControl::setCaptureLevel(m_core, "Sim: Built-in Microphone", -12.75f); });
    }
    void cleanupTestCase() {
        m_settings.reset();
        stopCoreModel();
    }
    void cleanup() { waitSdkIdle(); }

    // A recording from the microphone: the first level is known when ready comes, the file is a
    // new owner-only Matroska voice message in an owner-only folder, and the player opens it
    // with the length that was recorded.
    void recordsVoiceMessage() {
        auto gui = readyRecorder();
        QVERIFY(gui);
        RecorderCore *core = gui->getCore();
        QCOMPARE(core->getCaptureVolume(), -12.0f); // before any refresh: read at build, truncated
        // Attached once the recorder is ready, so the count checked at the end covers just
        // Running, Paused and Closed.
        QSignalSpy states(gui.get(), &RecorderGui::stateChanged);
        QSignalSpy errors(gui.get(), &RecorderGui::errorChanged);
        emit core->lStart();
        QTRY_COMPARE(core->getState(), State::Running);
        QTRY_VERIFY(!core->getFile().isEmpty()); // the file comes in an update of its own, after the state
        QVERIFY(core->getFile().startsWith(m_folder + u"/vocal_"_s));
        QVERIFY(core->getFile().endsWith(u".mka"_s));
        QVERIFY(ownerOnly(m_folder, true));
        // The comma expression asks for a refresh on every poll and then reads the duration the
        // core holds at that moment; an answer that comes later is seen by a following poll.
        QTRY_VERIFY((emit core->lRefresh(), core->getDuration() >= 600));
        emit core->lPause();
        QTRY_COMPARE(core->getState(), State::Paused);
        // One more refresh after the pause, when the length no longer grows, gives the final
        // figure to hold against the file. Without it the value could be older than the last
        // recorded audio.
        emit core->lRefresh();
        waitSdkIdle();
        const int recorded = core->getDuration();
        emit core->lStop();
        QTRY_COMPARE(core->getState(), State::Closed);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(states.count(), 3);
        const QString file = core->getFile();
        QFile bytes(file);
        QVERIFY(bytes.open(QIODevice::ReadOnly));
        QVERIFY(bytes.read(4) == "\x1A\x45\xDF\xA3");
        QVERIFY(ownerOnly(file, false));
        // A missing player or a failed open gives -1. With at least 600 ms recorded that is 601 or
        // more away, so the 40 ms tolerance below cannot hide it.
        const int played = inSdk([&] {
            auto player = m_core->createLocalPlayer("", "", nullptr);
            return player && player->open(file.toStdString()) == 0 ? player->getDuration() : -1;
        });
        QVERIFY2(qAbs(played - recorded) <= 40, qPrintable(u"%1 %2"_s.arg(played).arg(recorded)));
    }

    // A taken name gets " (1)"; with the name and (1) to (99) all taken, start fails with the
    // name, opens nothing, and still reports state and file.
    void takenNames_data() {
        QTest::addColumn<int>("taken"); // the plain name and this many numbered ones exist
        QTest::addColumn<QString>("expected");
        // With -1 the loop that makes the files never runs; 0 makes the plain name alone; 41 makes
        // the plain name and (1) to (41), so (42) is the first free one. An empty expected name
        // marks the row where start must fail.
        QTest::newRow("free") << -1 << u"vocal_2025-03-04_10-20-30-456.mka"_s;
        QTest::newRow("taken") << 0 << u"vocal_2025-03-04_10-20-30-456 (1).mka"_s;
        QTest::newRow("up to 41 taken") << 41 << u"vocal_2025-03-04_10-20-30-456 (42).mka"_s;
        QTest::newRow("all 99 taken") << 99 << QString();
    }
    void takenNames() {
        QFETCH(int, taken);
        QFETCH(QString, expected);
        // Recordings left by earlier tests and rows would upset the numbering, so every row starts
        // from an empty folder.
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
        const QString base = u"vocal_2025-03-04_10-20-30-456"_s;
        for (int n = 0; n <= taken; ++n) {
            QFile f(m_folder + u'/' + (n == 0 ? base + u".mka"_s : u"%1 (%2).mka"_s.arg(base).arg(n)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const int filesBefore = QDir(m_folder).entryList(QDir::Files).size();
        auto gui = readyRecorder();
        QVERIFY(gui);
        const auto model = gui->getCore()->getModel();
        QSignalSpy errors(gui.get(), &RecorderGui::errorChanged);
        LogCapture logs;
        // The model is started directly because lStart takes no time, and the expected names need
        // a fixed one. The whole sequence runs inside one inSdk call, so the order seen is that of
        // the signals emitted during start itself.
        const QStringList order = inSdk([&] {
            QStringList seen;
            connect(model.get(), &RecorderModel::stateChanged, model.get(), [&] { seen << u"state"_s; });
            connect(model.get(), &RecorderModel::fileChanged, model.get(), [&] { seen << u"file"_s; });
            model->start(QDateTime(QDate(2025, 3, 4), QTime(10, 20, 30, 456)));
            // The lambdas write to a local list, so they must go before it does: the later stop
            // changes the state again. Naming the model as receiver removes these two connections
            // and leaves the core's own in place.
            disconnect(model.get(), nullptr, model.get(), nullptr);
            return seen;
        });
        QCOMPARE(order, (QStringList{u"state"_s, u"file"_s}));
        if (expected.isEmpty()) {
            QTRY_COMPARE(errors.count(), 1);
            // The two texts differ by a blank: the error shown has "for :", the log line "for:".
            QCOMPARE(errors.first().first().toString(), u"Unable to create safe file path for : %1.mka."_s.arg(base));
            QCOMPARE(logs.count(QtWarningMsg, u"Unable to create safe file path for: %1.mka."_s.arg(base)), 1);
            QCOMPARE(gui->getCore()->getState(), State::Closed);
        } else {
            QTRY_COMPARE(gui->getCore()->getState(), State::Running);
            QTRY_COMPARE(QFileInfo(gui->getCore()->getFile()).fileName(), expected);
            emit gui->getCore()->lStop();
            QTRY_COMPARE(gui->getCore()->getState(), State::Closed);
            QCOMPARE(QDir(m_folder).entryList(QDir::Files).size(), filesBefore + 1);
        }
    }

    // A view destroyed while it records leaves a closed recorder and a finished file.
    void destroyedWhileRecording() {
        auto gui = readyRecorder();
        QVERIFY(gui);
        emit gui->getCore()->lStart();
        QTRY_COMPARE(gui->getCore()->getState(), State::Running);
        QTRY_VERIFY(!gui->getCore()->getFile().isEmpty());
        const QString file = gui->getCore()->getFile();
        QTRY_VERIFY((emit gui->getCore()->lRefresh(), gui->getCore()->getDuration() >= 300));
        // Held elsewhere too, as a message built from it would: the model closes it all the same.
        std::shared_ptr<tavrel::Recorder> recorder = inSdk([&] { return gui->getCore()->getModel()->getRecorder(); });
        // Weak, so that the test does not itself keep alive the model whose end it waits for.
        std::weak_ptr<RecorderModel> model = gui->getCore()->getModel();
        gui.reset();
        QTRY_VERIFY((waitSdkIdle(), model.expired()));
        QCOMPARE(inSdk([&] { return recorder->getState(); }), tavrel::Recorder::State::Closed);
        // The test's reference may be the last one, so it is dropped on the SDK thread, where the
        // recorder was used.
        inSdk([&] { recorder.reset(); });
        QVERIFY(QFileInfo::exists(file));
        const int played = inSdk([&] {
            auto player = m_core->createLocalPlayer("", "", nullptr);
            return player && player->open(file.toStdString()) == 0 ? player->getDuration() : -1;
        });
        QVERIFY2(played >= 300, qPrintable(QString::number(played)));
    }

    // One part means the name did not match and came back whole, as it does for an empty name. The
    // suffix row splits in three yet gives no time, so a caller has to strip ".mka" before asking
    // for the date.
    void savedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("parts");
        QTest::addColumn<QDateTime>("time");
        QTest::newRow("voice message") << u"vocal_2025-03-04_10-20-30-456"_s << 3
                                       << QDateTime(QDate(2025, 3, 4), QTime(10, 20, 30, 456));
        QTest::newRow("capital V") << u"Vocal_2025-03-04_10-20-30-456"_s << 1 << QDateTime();
        QTest::newRow("with suffix") << u"vocal_2025-03-04_10-20-30-456.mka"_s << 3 << QDateTime();
        QTest::newRow("time without milliseconds") << u"vocal_2025-03-04_10-20-30"_s << 1 << QDateTime();
        QTest::newRow("empty") << QString() << 1 << QDateTime();
    }
    void savedNames() {
        QFETCH(QString, name);
        QFETCH(int, parts);
        QFETCH(QDateTime, time);
        QCOMPARE(RecorderModel::splitSavedFilename(name).size(), parts);
        QCOMPARE(RecorderModel::getDateTimeSavedFilename(name), time);
    }

    // Equal values notify nothing; a fractional level is stored truncated and always notifies.
    void setters() {
        auto gui = readyRecorder();
        QVERIFY(gui);
        RecorderCore *core = gui->getCore();
        QSignalSpy states(core, &RecorderCore::stateChanged);
        QSignalSpy volumes(core, &RecorderCore::captureVolumeChanged);
        core->setState(State::Closed);
        QCOMPARE(states.count(), 0);
        core->setCaptureVolume(-12.0f);
        QCOMPARE(volumes.count(), 0);
        // The stored level becomes 0, so the second 0.5 is compared with 0, differs again and
        // notifies again: two signals in all.
        core->setCaptureVolume(0.5f);
        core->setCaptureVolume(0.5f);
        QCOMPARE(volumes.count(), 2);
        QCOMPARE(core->getCaptureVolume(), 0.0f);
        // A handle without a core must still answer, and reports Closed.
        RecorderGui empty{QSharedPointer<RecorderCore>()};
        QCOMPARE(empty.getState(), State::Closed);
    }

    // The file made and the path asked for differ in three kinds of row: another spelling of the
    // same file, a link whose target lies elsewhere, and a folder that bears a recording's name.
    // The link row passes by name and place alone, so it holds only if the link is resolved or
    // refused.
    void removeOwnRecording_data() {
        QTest::addColumn<QString>("made");  // the file made, relative to the root folder
        QTest::addColumn<QString>("asked"); // the path handed over, relative to the root folder
        QTest::addColumn<bool>("removed");
        QTest::newRow("own recording") << u"saved/vocal_a.mka"_s << u"saved/vocal_a.mka"_s << true;
        QTest::newRow("through a dot-dot") << u"saved/vocal_b.mka"_s << u"saved/../saved/vocal_b.mka"_s << true;
        QTest::newRow("another name") << u"saved/notes.mka"_s << u"saved/notes.mka"_s << false;
        QTest::newRow("another kind") << u"saved/vocal_c.wav"_s << u"saved/vocal_c.wav"_s << false;
        QTest::newRow("outside the folder") << u"vocal_d.mka"_s << u"vocal_d.mka"_s << false;
        QTest::newRow("below the folder") << u"saved/sub/vocal_e.mka"_s << u"saved/sub/vocal_e.mka"_s << false;
        QTest::newRow("link out of the folder") << u"other/vocal_f.mka"_s << u"saved/vocal_link.mka"_s << false;
        QTest::newRow("a folder") << u"saved/vocal_g.mka/x"_s << u"saved/vocal_g.mka"_s << false;
        QTest::newRow("nothing there") << QString() << u"saved/vocal_h.mka"_s << false;
    }
    // A recording the user threw away is removed only when it is one of ours: a path from the
    // UI cannot remove any other file.
    void removeOwnRecording() {
        QFETCH(QString, made);
        QFETCH(QString, asked);
        QFETCH(bool, removed);
        QDir root(m_root.path());
        QVERIFY(root.mkpath(u"saved"_s));
        if (!made.isEmpty()) {
            QVERIFY(root.mkpath(QFileInfo(root.filePath(made)).path()));
            QFile file(root.filePath(made));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("RIFF");
        }
        if (QTest::currentDataTag() == u"link out of the folder"_s)
            QVERIFY(QFile::link(root.filePath(made), root.filePath(asked)));
        const bool done = inSdk([&] { return RecorderModel::removeOwnRecording(root.filePath(asked)); });
        QCOMPARE(done, removed);
        // Looks at the file made, not at the path asked for: in the link row the target in "other"
        // must survive, and in the folder row the file inside.
        if (!made.isEmpty())
            QCOMPARE(QFileInfo::exists(root.filePath(made)), !removed);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestRecorderCore>(argc, argv);
}

#include "tst_RecorderCore.moc"
