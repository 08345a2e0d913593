/*
 * Runs the drop's call-side port against simulated calls and checks when it agrees to act, what it
 * does to the microphone and how its notifications arrive. Each test that needs a call builds its
 * own bench and brings the call up through runningCall, then hands the port a permission callback
 * and, where needed, callbacks for the end of the file and the end of the call. SDK events move
 * when the core is iterated, while the owner's callbacks also need the Qt event loop to turn. The
 * temporary folder is shared by the tests, so each file in it has its own name.
 */
#include "tests/support/SimulatedCallBench.h"

#include "model/voicemail/SdkVoicemailCallPort.h"

#include "sdk/Config.h"
#include "sdk/TestControl.h"
#include "sdk/WavFile.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using Voicemail::SdkVoicemailCallPort;

class TestSdkVoicemailCallPort : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Stops after five iterations at the latest, so the result may be null or a call that is not
    // streaming yet.
    std::shared_ptr<tavrel::Call> runningCall(SimulatedCallBench &bench,
                                              std::shared_ptr<tavrel::CallParams> params = nullptr) {
        bench.answeringParty("bob");
        auto call = bench.callTo("bob", std::move(params));
        for (int i = 0; i < 5 && call && call->getState() != tavrel::Call::State::StreamsRunning; ++i)
            bench.core->iterate();
        return call;
    }

private slots:
    // Each row spoils one condition of a live audio call; only the plain call may take a drop.
    void eligible_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("eligible");
        QTest::newRow("plain call") << QString() << true;
        QTest::newRow("features all, loose case") << u"features: all "_s << true;
        QTest::newRow("features other") << u"features:NONE"_s << false;
        QTest::newRow("record on mute off") << u"disable_record_on_mute"_s << false;
        QTest::newRow("not allowed") << u"refuse"_s << false;
        QTest::newRow("no permission hook") << u"nohook"_s << false;
        QTest::newRow("paused") << u"pause"_s << false;
        QTest::newRow("send only") << u"sendonly"_s << false;
        QTest::newRow("video") << u"video"_s << false;
    }
    // Call parameters must be ready before the call is placed, so the send-only and video rows set
    // them first. The other rows change the configuration, the call or the permission callback
    // once the call is up.
    void eligible() {
        QFETCH(QString, change);
        QFETCH(bool, eligible);
        SimulatedCallBench bench;
        std::shared_ptr<tavrel::CallParams> params;
        if (change == u"sendonly"_s || change == u"video"_s) {
            params = bench.core->createCallParams(nullptr);
            if (change == u"video"_s)
                params->enableVideo(true);
            else
                params->setAudioDirection(tavrel::MediaDirection::SendOnly);
        }
        auto call = runningCall(bench, params);
        QVERIFY(call);
        // The prefix is nine characters long, so "features: all" stores " all" with its leading
        // space, which must still count as all.
        if (change.startsWith(u"features:"_s))
            bench.core->getConfig()->setString("sound", "features", change.mid(9).toStdString());
        if (change == u"disable_record_on_mute"_s)
            bench.core->getConfig()->setBool("sound", "disable_record_on_mute", true);
        if (change == u"pause"_s) {
            call->pause();
            for (int i = 0; i < 5; ++i)
                bench.core->iterate();
        }
        int asked = 0;
        std::function<bool()> allowed = [&] {
            ++asked;
            return change != u"refuse"_s;
        };
        SdkVoicemailCallPort port(call, this, change == u"nohook"_s ? std::function<bool()>() : allowed, {}, {});
        QCOMPARE(port.eligible(), eligible);
        // The port checks eligibility again here: on a refused row isolateMicrophone fails and the
        // microphone stays open.
        QCOMPARE(port.isolateMicrophone(), eligible);
        QCOMPARE(call->getMicrophoneMuted(), eligible);
        if (change.isEmpty())
            QVERIFY(asked >= 2); // the owner is asked every time
    }

    void noCallIsNeverEligible() {
        // Permission is granted, so the refusals come from the null call alone; terminate and
        // close must simply return.
        SdkVoicemailCallPort port(nullptr, this, [] { return true; }, {}, {});
        QVERIFY(!port.eligible());
        QVERIFY(!port.open(u"/x.wav"_s));
        port.terminate();
        port.close();
    }

    void microphoneIsPutBackAsItWas() {
        SimulatedCallBench bench;
        auto call = runningCall(bench);
        call->setMicrophoneMuted(true);
        SdkVoicemailCallPort port(call, this, [] { return true; }, {}, {});
        QVERIFY(port.isolateMicrophone());
        port.restoreMicrophone();
        QVERIFY(call->getMicrophoneMuted()); // it was muted before
        // The test unmutes by hand between the two restores. If the port still held the saved
        // muted state, the second restore would mute the agent again.
        call->setMicrophoneMuted(false);
        port.restoreMicrophone(); // second time: nothing
        QVERIFY(!call->getMicrophoneMuted());
    }

    // The message plays into the call; end of file and the call's end reach the owner queued,
    // never inside the SDK callback, and not at all once the port is gone.
    void playsAndPostsNotifications() {
        SimulatedCallBench bench;
        auto call = runningCall(bench);
        const QString file = m_dir.path() + u"/drop.wav"_s;
        QVERIFY(tavrel::WavFile::writeSilence(file.toStdString(), 800));
        int eofs = 0, ends = 0;
        auto port = std::make_unique<SdkVoicemailCallPort>(
            call, this, [] { return true; }, [&] { ++eofs; }, [&] { ++ends; });
        const QString link = m_dir.path() + u"/link.wav"_s;
        QVERIFY(QFile::link(file, link));
        // The link points at the same file that opens below, so it is the link itself that is
        // refused. A refused open leaves nothing for start to play.
        QVERIFY(!port->open(link));
        QVERIFY(!port->start()); // nothing open
        QVERIFY(port->open(file));
        QVERIFY(port->start());
        // The clock moves by the same 800 the file was written with, so playback ends without a
        // real wait.
        tavrel::TestControl::advanceClock(bench.core, 800);
        bench.core->iterate();
        QCOMPARE(eofs, 0); // posted, not run in the callback
        QTRY_COMPARE(eofs, 1);
        port->close();
        port->terminate();
        bench.core->iterate();
        QTRY_VERIFY(ends >= 1);
        port.reset();
        // Delivers whatever is still queued while the counters the callbacks refer to are alive.
        QCoreApplication::processEvents();
    }

    void destroyedPortPostsNothing() {
        SimulatedCallBench bench;
        auto call = runningCall(bench);
        int ends = 0;
        auto port = std::make_unique<SdkVoicemailCallPort>(call, this, [] { return true; }, [] {}, [&] { ++ends; });
        port.reset();
        // The test holds its own reference, so the call outlives the port and can still end.
        call->terminate();
        bench.core->iterate();
        QCoreApplication::processEvents();
        QCOMPARE(ends, 0);
    }

    void recorderRefusals() {
        SimulatedCallBench bench;
        QVERIFY(!SdkVoicemailCallPort::createRecorder(bench.core, QString()));
        const QString existing = m_dir.path() + u"/existing.wav"_s;
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
        f.close();
        QVERIFY(!SdkVoicemailCallPort::createRecorder(bench.core, existing));
        // The four bytes of "keep" are intact, so the refusal did not truncate the file.
        QCOMPARE(QFileInfo(existing).size(), 4);
        auto call = runningCall(bench);
        const QString fresh = m_dir.path() + u"/fresh.recording.wav"_s;
        QVERIFY(!SdkVoicemailCallPort::createRecorder(bench.core, fresh)); // a call exists
        QVERIFY(!QFileInfo::exists(fresh));
        Voicemail::SdkVoicemailRecorder empty(nullptr, nullptr);
        QCOMPARE(empty.start(), -1);
    }
};

QTEST_GUILESS_MAIN(TestSdkVoicemailCallPort)
#include "tst_SdkVoicemailCallPort.moc"
