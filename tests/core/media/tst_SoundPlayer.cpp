#include "app/App.h"
#include "core/media/SoundPlayerCore.h"
#include "core/media/SoundPlayerGui.h"
#include "model/media/SoundPlayerModel.h"
#include "model/setting/SettingsModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/SilentWav.h"
#include "tests/support/TestSupport.h"
#include "tool/Utils.h"

#include "sdk/AudioDevice.h"
#include "sdk/TestControl.h"
#include "sdk/media/SoundCard.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using State = TavrelEnums::PlaybackState;

// The player triple on the real SDK thread and the simulated engine's sound cards.
class TestSoundPlayer : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_files;
    QString m_long, m_short;
    std::shared_ptr<SettingsModel> m_settings;

    // A new player on the file, once its first build has run.
    QSharedPointer<SoundPlayerCore> player(const QString &source, bool ringer = false) {
        auto core = SoundPlayerCore::create();
        core->setIsRinger(ringer);
        if (!QTest::qWaitFor([&] { return bool(core->getModel()); }, 10000))
            return {};
        core->setSource(source);
        waitSdkIdle(); // the rebuild of the new source has run
        return core;
    }
    int refreshedPosition(const QSharedPointer<SoundPlayerCore> &core) {
        emit core->lRefreshPosition();
        waitSdkIdle();
        return core->getPosition();
    }
    QVariantMap deviceMap(const std::string &id) {
        return QVariantMap{{u"id"_s, QString::fromStdString(id)}};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_files.isValid());
        m_long = m_files.filePath(u"long.wav"_s);
        m_short = m_files.filePath(u"short.wav"_s);
        QVERIFY(writeWav(m_long, 3000));
        QVERIFY(writeWav(m_short, 300));
        QVERIFY(startCoreModel(u"rurusoundplayer"_s, "[ui]\nrc_version=10\n",
                               [this] { m_settings = SettingsModel::create(); }));
    }
    void cleanupTestCase() {
        m_settings.reset();
        stopCoreModel();
    }
    void cleanup() { waitSdkIdle(); }

    // Each sequence of requests ends in its state; a position asked for is the one reported.
    void requests_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("error");
        QTest::newRow("play") << u"long"_s << QStringList{u"play"_s} << State::PlayingState << QString();
        QTest::newRow("pause") << u"long"_s << QStringList{u"play"_s, u"pause"_s} << State::PausedState << QString();
        // Resuming keeps the position: the file stays open.
        QTest::newRow("resume") << u"long"_s << QStringList{u"play"_s, u"seek"_s, u"pause"_s, u"resume"_s}
                                << State::PlayingState << QString();
        QTest::newRow("restart") << u"long"_s << QStringList{u"play"_s, u"seek"_s, u"restart"_s}
                                 << State::PlayingState << QString();
        QTest::newRow("seek stopped") << u"long"_s << QStringList{u"seek"_s} << State::StoppedState << QString();
        QTest::newRow("seek paused") << u"long"_s << QStringList{u"play"_s, u"pause"_s, u"seek"_s}
                                     << State::PausedState << QString();
        QTest::newRow("stop") << u"long"_s << QStringList{u"play"_s, u"stop"_s} << State::StoppedState << QString();
        QTest::newRow("forced stop") << u"long"_s << QStringList{u"play"_s, u"force"_s} << State::StoppedState
                                     << QString();
        QTest::newRow("end of file") << u"short"_s << QStringList{u"play"_s, u"eof"_s, u"play"_s}
                                     << State::PlayingState << QString();
        QTest::newRow("missing file") << u"missing"_s << QStringList{u"open"_s, u"fail"_s} << State::StoppedState
                                      << u"Unable to open: `%1`"_s;
    }
    void requests() {
        QFETCH(QString, file);
        QFETCH(QStringList, steps);
        QFETCH(State, state);
        QFETCH(QString, error);
        const QString path = file == u"long"_s ? m_long : file == u"short"_s ? m_short : m_files.filePath(u"none.wav"_s);
        LogCapture logs;
        auto core = player(path);
        QVERIFY(core);
        QSignalSpy errors(core.data(), &SoundPlayerCore::errorChanged);
        QSignalSpy eof(core.data(), &SoundPlayerCore::eofReached);
        QSignalSpy rebuilt(core.data(), &SoundPlayerCore::modelRebuilt);
        QVERIFY(errors.isValid());
        for (const QString &step : steps) {
            if (step == u"play"_s || step == u"resume"_s) {
                const int before = core->getPosition();
                emit core->lPlay();
                QTRY_COMPARE(core->getPlaybackState(), State::PlayingState);
                if (step == u"resume"_s) // where it paused, not from the start
                    QVERIFY2(refreshedPosition(core) >= before, qPrintable(QString::number(core->getPosition())));
            } else if (step == u"pause"_s) {
                emit core->lPause();
                QTRY_COMPARE(core->getPlaybackState(), State::PausedState);
            } else if (step == u"restart"_s) {
                emit core->lRestart();
                QTRY_COMPARE(core->getPlaybackState(), State::PlayingState);
                QVERIFY2(refreshedPosition(core) < 1500, qPrintable(QString::number(core->getPosition())));
            } else if (step == u"seek"_s) {
                emit core->lSeek(1500);
                QTRY_VERIFY(core->getPosition() >= 1500);
                QTRY_COMPARE(core->getDuration(), 3000); // opened on the way
            } else if (step == u"stop"_s) {
                emit core->lStop();
                QTRY_COMPARE(core->getPlaybackState(), State::StoppedState);
                QCOMPARE(rebuilt.count(), 0);
            } else if (step == u"force"_s) {
                emit core->lStop(true);
                QTRY_COMPARE(rebuilt.count(), 1);
                QTRY_COMPARE(core->getPlaybackState(), State::StoppedState);
            } else if (step == u"eof"_s) {
                QTRY_COMPARE_WITH_TIMEOUT(eof.count(), 1, 15000);
                QTRY_COMPARE(core->getPlaybackState(), State::StoppedState);
            } else if (step == u"open"_s) {
                emit core->lOpen();
                QTRY_COMPARE(logs.count(QtWarningMsg, u"Unable to open `%1` (status"_s.arg(path)), 1);
                QCOMPARE(errors.count(), 0); // opening only logs
            } else if (step == u"fail"_s) {
                emit core->lPlay();
                QTRY_COMPARE(errors.count(), 1);
            }
        }
        waitSdkIdle();
        QCOMPARE(core->getPlaybackState(), state);
        if (error.isEmpty())
            QCOMPARE(errors.count(), 0);
        else
            QCOMPARE(errors.first().first().toString(), error.arg(path));
    }

    // A position asked for as the file ends is read at its end and answered behind the end's
    // report: the player stays at the start, where the end left it, instead of jumping back.
    void positionAskedAtTheEnd() {
        auto core = player(m_short);
        QVERIFY(core);
        QSignalSpy eof(core.data(), &SoundPlayerCore::eofReached);
        emit core->lPlay();
        QTRY_COMPARE(core->getPlaybackState(), State::PlayingState);
        // The test's thread is held past the end: the end's report waits in its queue, and the
        // position asked for now is answered after it.
        QThread::msleep(1500);
        emit core->lRefreshPosition();
        QTRY_COMPARE_WITH_TIMEOUT(eof.count(), 1, 15000);
        waitSdkIdle();
        QCOMPARE(core->getPosition(), 0);
        QTRY_COMPARE(core->getPlaybackState(), State::StoppedState);
        // Asked again once stopped, it is answered as usual.
        QCOMPARE(refreshedPosition(core), 0);
    }

    // A new source stops what plays, builds a new SDK player and resets what the old file told;
    // the same source again changes nothing.
    void sourceChange() {
        auto core = player(m_long);
        QVERIFY(core);
        emit core->lPlay();
        QTRY_COMPARE(core->getPlaybackState(), State::PlayingState);
        QCOMPARE(core->getDuration(), 3000);
        const auto firstModel = core->getModel();
        QSignalSpy rebuilt(core.data(), &SoundPlayerCore::modelRebuilt);
        QSignalSpy sources(core.data(), &SoundPlayerCore::sourceChanged);
        QSignalSpy durations(core.data(), &SoundPlayerCore::durationChanged);
        core->setSource(m_long);
        waitSdkIdle();
        QCOMPARE(sources.count(), 0);
        QCOMPARE(core->getPlaybackState(), State::PlayingState);
        core->setSource(m_short);
        QCOMPARE(sources.count(), 1);
        QCOMPARE(durations.count(), 1);
        QCOMPARE(core->getDuration(), 0);
        QCOMPARE(core->getBaseName(), u"short"_s);
        QTRY_COMPARE(rebuilt.count(), 1);
        QTRY_COMPARE(core->getPlaybackState(), State::StoppedState);
        QVERIFY(core->getModel() != firstModel);
        // The QML handle relays the source and writes through its core.
        SoundPlayerGui handle;
        QSignalSpy handleSources(&handle, &SoundPlayerGui::sourceChanged);
        handle.setSource(m_long);
        QCOMPARE(handleSources.count(), 1);
        QCOMPARE(handle.getSource(), m_long);
    }

    // Re-announcing the device the player plays on (the settings do so whenever the call
    // settings are read) leaves the playback alone; a real change of its device rebuilds it on
    // the new one, for the output and for the ringer.
    void deviceAnnouncements() {
        const std::string usb = inSdk([&] {
            const std::string id = tavrel::TestControl::plugSoundCard(m_core, "USB Headset", tavrel::SoundCard::Play)->id();
            m_core->reloadSoundDevices();
            m_core->iterate();
            return id;
        });
        auto output = player(m_long);
        auto ringer = player(m_long, true);
        QVERIFY(output && ringer);
        for (const auto &core : {output, ringer}) {
            emit core->lPlay();
            QTRY_COMPARE(core->getPlaybackState(), State::PlayingState);
        }
        QSignalSpy outputRebuilt(output.data(), &SoundPlayerCore::modelRebuilt);
        QSignalSpy ringerRebuilt(ringer.data(), &SoundPlayerCore::modelRebuilt);
        inSdk([&] { m_settings->accessCallSettings(); });
        waitSdkIdle();
        QCOMPARE(output->getPlaybackState(), State::PlayingState);
        QCOMPARE(ringer->getPlaybackState(), State::PlayingState);
        QCOMPARE(outputRebuilt.count() + ringerRebuilt.count(), 0);

        inSdk([&] { m_settings->setRingerDevice(deviceMap(usb)); });
        QTRY_COMPARE(ringerRebuilt.count(), 1);
        QTRY_COMPARE(ringer->getPlaybackState(), State::StoppedState);
        QCOMPARE(ringer->getModel()->getDeviceId(), QString::fromStdString(usb));
        QCOMPARE(QString::fromStdString(inSdk([&] { return ringer->getModel()->getPlayer()->getSoundCardId(); })),
                 QString::fromStdString(usb));
        QCOMPARE(output->getPlaybackState(), State::PlayingState); // its device did not change
        QCOMPARE(outputRebuilt.count(), 0);

        inSdk([&] {
            m_settings->setPlaybackDevice(deviceMap(usb));
            m_settings->accessCallSettings();
        });
        QTRY_COMPARE(outputRebuilt.count(), 1);
        QTRY_COMPARE(output->getPlaybackState(), State::StoppedState);
        QCOMPARE(output->getModel()->getDeviceId(), QString::fromStdString(usb));
        inSdk([&] {
            tavrel::TestControl::unplugSoundCard(m_core, usb);
            m_core->reloadSoundDevices();
        });
    }

    // Without an SDK player (its device is gone) every request answers with an error and
    // nothing breaks.
    void withoutSdkPlayer() {
        auto core = player(m_long);
        QVERIFY(core);
        inSdk([&] {
            const auto model = Utils::makeQObject_ptr<SoundPlayerModel>(nullptr, QString());
            QSignalSpy errors(model.get(), &SoundPlayerModel::errorChanged);
            QVERIFY(!model->open(m_long));
            QVERIFY(!model->play(m_long, false));
            QVERIFY(!model->play(m_long, true));
            model->pause();
            model->seek(m_long, 10);
            model->stop(false);
            QCOMPARE(errors.count(), 6);
            QCOMPARE(model->createWindowId(), nullptr);
            model->setWindowId(nullptr);
        });
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestSoundPlayer>(argc, argv);
}

#include "tst_SoundPlayer.moc"
