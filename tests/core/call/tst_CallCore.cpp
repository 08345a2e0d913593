/*
 * Exercises CallCore without a running call: tests set values or emit its request signals, then
 * compare getters and the number of signals seen by spies. The conversions for quality, round trip
 * and stream statistics are static and are fed tables of edge values directly. Every test that
 * needs a core builds a fresh one with wiredCore(), so no state passes between tests or data rows.
 * Requests and reports run in the test's own thread, so most results can be checked at once; only
 * the later DTMF keys need the event loop to turn.
 */
#include "core/call/CallCore.h"
#include "core/conference/ConferenceCore.h"

#include "sdk/CallStats.h"
#include "sdk/PayloadType.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using State = TavrelEnums::CallState;

namespace {
// A core over no SDK call, wired to its model in this one thread: requests reach the model and
// its reports come back at once.
QSharedPointer<CallCore> wiredCore() {
    // With deleteLater as the deleter, dropping the last reference only schedules the deletion, so
    // the object is not destroyed in the middle of one of its own signals.
    QSharedPointer<CallCore> core(new CallCore(nullptr), &QObject::deleteLater);
    // Takes the shared pointer itself, so it can run only once the constructor has returned and
    // the pointer exists.
    core->setSelf(core);
    return core;
}

// Flattens the history to "<id><key>:<status>" so that a whole list fits one comparison. Entry 1
// for key "1" that failed reads "11:failed", and entry 3 for "#" still waiting reads "3#:pending".
QStringList statuses(const CallCore &core) {
    QStringList list;
    for (const auto &entry : core.getDtmfHistory()) {
        const auto map = entry.toMap();
        list << u"%1%2:%3"_s.arg(map.value(u"id"_s).toInt()).arg(map.value(u"key"_s).toString(),
                                                               map.value(u"status"_s).toString());
    }
    return list;
}
} // namespace

// The call core's own rules: setters that signal only on change, the statistics texts, the
// DTMF history and the security text. The SDK-side wiring is covered with real calls elsewhere.
class TestCallCore : public QObject {
    Q_OBJECT

private slots:
    void qualityLevel_data() {
        QTest::addColumn<float>("quality");
        QTest::addColumn<int>("level");
        // The lower bounds belong to their level: 3.5 is already level 2 and 2.0 already level 1,
        // while 3.49 and 1.99 stay one below.
        QTest::newRow("3.5") << 3.5f << 2;
        QTest::newRow("3.49") << 3.49f << 1;
        QTest::newRow("2.0") << 2.0f << 1;
        QTest::newRow("1.99") << 1.99f << 0;
        // NaN must land in a defined level, the lowest.
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
    }
    void qualityLevel() {
        QFETCH(float, quality);
        QFETCH(int, level);
        QCOMPARE(CallCore::qualityLevelFor(quality), level);
    }

    void qualitySignals() {
        auto core = wiredCore();
        QSignalSpy quality(core.data(), &CallCore::qualityChanged);
        QSignalSpy level(core.data(), &CallCore::qualityLevelChanged);
        core->setCurrentQuality(3.6f);
        QCOMPARE(quality.count(), 1);
        QCOMPARE(level.count(), 1);
        core->setCurrentQuality(4.2f); // same level
        QCOMPARE(quality.count(), 2);
        QCOMPARE(level.count(), 1);
        // From 4.2 to 1.0 the level drops from 2 to 0, and the level signal carries the new value.
        core->setCurrentQuality(1.0f); // across levels: quality first, then the level
        QCOMPARE(quality.count(), 3);
        QCOMPARE(level.count(), 2);
        QCOMPARE(level.last().at(0).toInt(), 0);
        QCOMPARE(core->getQuality(), 1);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // NaN is unequal even to itself, so the second identical write still differs from the
        // stored value and the count goes from 3 to 5.
        core->setCurrentQuality(nan);
        core->setCurrentQuality(nan);
        QCOMPARE(quality.count(), 5); // NaN is a change every time
    }

    void roundTrip_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("ms");
        // Seconds become whole milliseconds, rounded to the nearest: 42.1 gives 42, and 42.6 in
        // the next row gives 43.
        QTest::newRow("0.0421") << 0.0421 << 42;
        QTest::newRow("0.0426") << 0.0426 << 43;
        QTest::newRow("0.0123") << 0.0123 << 12;
        // Exactly half a millisecond rounds up to 1, so it is not mistaken for a missing value.
        QTest::newRow("half") << 0.0005 << 1;
        // Zero counts as "not measured" and gives -1, the same as negative and non-finite input.
        QTest::newRow("zero") << 0.0 << -1;
        QTest::newRow("negative") << -0.2 << -1;
        QTest::newRow("NaN") << std::nan("") << -1;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << -1;
        // This is 2147483647.5 ms, which would round past the largest 32-bit int, so it is turned
        // down instead of overflowing.
        QTest::newRow("too large") << 2147483.6475 << -1;
    }
    void roundTrip() {
        QFETCH(double, seconds);
        QFETCH(int, ms);
        QCOMPARE(CallCore::roundTripMs(seconds), ms);
    }

    // The round-trip time freezes at -1 once the call ended; the end empties the DTMF history.
    void endStateFreezes() {
        auto core = wiredCore();
        core->setState(State::StreamsRunning);
        core->setMediaRttMs(40);
        QCOMPARE(core->getMediaRttMs(), 40);
        // One request with three keys makes three history entries, which gives the end state
        // something to clear.
        emit core->lSendDtmf(u"123"_s);
        QCOMPARE(core->getDtmfHistory().size(), 3);
        // The spies start here so that they count only what the end state causes, not the setup
        // above.
        QSignalSpy history(core.data(), &CallCore::dtmfHistoryChanged);
        QSignalSpy state(core.data(), &CallCore::stateChanged);
        QSignalSpy rtt(core.data(), &CallCore::mediaRttMsChanged);
        core->setState(State::End);
        QCOMPARE(core->getMediaRttMs(), -1);
        QVERIFY(core->getDtmfHistory().isEmpty());
        QCOMPARE(history.count(), 1);
        QCOMPARE(state.count(), 1);
        QCOMPARE(rtt.count(), 1);
        // A late report must not bring a value back after the end: the getter stays at -1 and no
        // signal follows.
        core->setMediaRttMs(40);
        QCOMPARE(core->getMediaRttMs(), -1);
        QCOMPARE(rtt.count(), 1);
        // Setting the same state again is silent.
        core->setState(State::End);
        QCOMPARE(state.count(), 1);
    }

    void remoteTokens() {
        auto core = wiredCore();
        QSignalSpy spy(core.data(), &CallCore::remoteTokensChanged);
        core->setRemoteTokens({u"ab"_s, u"cd"_s});
        core->setRemoteTokens({u"ab"_s, u"cd"_s});
        QCOMPARE(spy.count(), 1);
        // The order is part of the value: the same two tokens swapped count as a change.
        core->setRemoteTokens({u"cd"_s, u"ab"_s});
        QCOMPARE(spy.count(), 2);
    }

    // "Post quantum" only when the key agreement in use says so; a conference call names the
    // encryption of its own media, never SRTP for an unencrypted leg.
    void encryptionText_data() {
        QTest::addColumn<int>("encryption");
        QTest::addColumn<bool>("postQuantum");
        QTest::addColumn<bool>("conference");
        QTest::addColumn<QString>("text");
        // What getEncryption() must return. It equals the value set in every row, with or without
        // a conference, so joining one may not alter it.
        QTest::addColumn<int>("reported");
        QTest::newRow("none") << 0 << false << false << u"None"_s << 0;
        QTest::newRow("srtp") << 1 << false << false << u"SRTP"_s << 1;
        // ZRTP by itself does not earn the "Post quantum" prefix; the next row differs only in the
        // flag.
        QTest::newRow("zrtp classic") << 2 << false << false << u"ZRTP"_s << 2;
        QTest::newRow("zrtp post quantum") << 2 << true << false << u"Post quantum ZRTP"_s << 2;
        QTest::newRow("zrtp in conference") << 2 << true << true << u"Post quantum ZRTP"_s << 2;
        QTest::newRow("none in conference") << 0 << false << true << u"None"_s << 0;
        QTest::newRow("dtls in conference") << 3 << false << true << u"DTLS"_s << 3;
        QTest::newRow("dtls") << 3 << false << false << u"DTLS"_s << 3;
    }
    void encryptionText() {
        QFETCH(int, encryption);
        QFETCH(bool, postQuantum);
        QFETCH(bool, conference);
        QFETCH(QString, text);
        QFETCH(int, reported);
        auto core = wiredCore();
        QSignalSpy security(core.data(), &CallCore::securityUpdated);
        core->setEncryption(TavrelEnums::MediaEncryption(encryption));
        ZrtpStats zrtp;
        zrtp.isPostQuantum = postQuantum;
        // The algorithm name is chosen together with the flag, so the statistics never contradict
        // themselves.
        zrtp.keyAgreementAlgo = postQuantum ? u"MLK1"_s : u"X255"_s;
        core->setZrtpStats(zrtp);
        if (conference)
            core->setConference(ConferenceCore::create(nullptr));
        // Read after the conference is set, so that the conference rows test the text as it stands
        // once the call has joined.
        QCOMPARE(core->getEncryptionString(), text);
        QCOMPARE(int(core->getEncryption()), reported);
        // Only a lower bound: how many of the setters signal is left open.
        QVERIFY(security.count() >= 1);
    }

    void statsTexts_data() {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<int>("clock");
        QTest::addColumn<float>("up");
        QTest::addColumn<float>("down");
        QTest::addColumn<float>("senderLoss");
        QTest::addColumn<float>("receiverLoss");
        QTest::addColumn<float>("jitter");
        QTest::addColumn<QStringList>("texts");
        // Bandwidth is rounded to whole kbits/s (31.5 to 32, 30.4 to 30), whereas loss rates keep
        // their fraction (1.25%). The clock rate is given in Hz and shown in kHz.
        QTest::newRow("opus") << u"opus"_s << 48000 << 31.5f << 30.4f << 0.0f << 1.25f << 60.0f
                              << QStringList{u"Codec: opus / 48 kHz"_s, u"Bandwidth : \u2191 32 kbits/s \u2193 30 kbits/s"_s,
                                             u"Loss rate: 0% 1.25%"_s, u"Jitter buffer : 60 ms"_s};
        // Loss rates are cut to six significant digits, so 12.345678 reads 12.3457, and the jitter
        // buffer keeps its half millisecond.
        QTest::newRow("pcmu") << u"PCMU"_s << 8000 << 64.0f << 63.5f << 12.345678f << 0.5f << 42.5f
                              << QStringList{u"Codec: PCMU / 8 kHz"_s, u"Bandwidth : \u2191 64 kbits/s \u2193 64 kbits/s"_s,
                                             u"Loss rate: 12.3457% 0.5%"_s, u"Jitter buffer : 42.5 ms"_s};
    }
    void statsTexts() {
        QFETCH(QString, mime);
        QFETCH(int, clock);
        QFETCH(float, up);
        QFETCH(float, down);
        QFETCH(float, senderLoss);
        QFETCH(float, receiverLoss);
        QFETCH(float, jitter);
        QFETCH(QStringList, texts);
        const auto payload = tavrel::PayloadType::create(mime.toStdString(), clock, 1, true);
        const auto stats = tavrel::CallStats::create(tavrel::CallStats::Type::Audio);
        stats->setBandwidth(up, down);
        stats->setLossRates(senderLoss, receiverLoss);
        stats->setJitterBufferSizeMs(jitter);
        const AudioStats audio = CallCore::audioStatsOf(payload, stats);
        // The fields are listed in the order of the table's texts; the video checks below pick
        // from the same list by index, 1 for bandwidth and 2 for loss rate.
        QCOMPARE((QStringList{audio.codec, audio.bandwidth, audio.lossRate, audio.jitterBufferSize}), texts);
        // A stream without codec or statistics leaves those texts empty.
        QCOMPARE(CallCore::audioStatsOf(nullptr, stats).codec, QString());
        // The two inputs are independent: a missing codec or missing statistics must not be
        // dereferenced, and only the texts built from them stay empty.
        QCOMPARE(CallCore::audioStatsOf(payload, nullptr).bandwidth, QString());
        // Video without current parameters: no codec, definition or frame-rate text.
        const VideoStats video = CallCore::videoStatsOf(nullptr, stats);
        // Bandwidth and loss rate are worded alike for audio and video, so the audio expectations
        // serve here too.
        QCOMPARE(video.bandwidth, texts.at(1));
        QCOMPARE(video.lossRate, texts.at(2));
        QCOMPARE((QStringList{video.codec, video.resolution, video.fps}), (QStringList{{}, {}, {}}));
    }

    void statsSignalOnlyOnChange() {
        auto core = wiredCore();
        QSignalSpy spy(core.data(), &CallCore::audioStatsChanged);
        AudioStats stats;
        stats.codec = u"Codec: opus / 48 kHz"_s;
        core->setAudioStats(stats);
        core->setAudioStats(stats);
        QCOMPARE(spy.count(), 1);
        // A difference in any single field has to be noticed; here the codec stays the same and
        // only the jitter text changes.
        stats.jitterBufferSize = u"x"_s;
        core->setAudioStats(stats);
        QCOMPARE(spy.count(), 2);
        QSignalSpy zrtp(core.data(), &CallCore::zrtpStatsChanged);
        // A default value equals what a new core already holds, so even the first write is silent.
        core->setZrtpStats(ZrtpStats());
        QCOMPARE(zrtp.count(), 0);
    }

    // Accepted keys are numbered and recorded once per text; the model's reports set them
    // "sent" or "failed" (here: failed, there is no SDK call behind this model).
    void dtmfHistory() {
        auto core = wiredCore();
        QSignalSpy history(core.data(), &CallCore::dtmfHistoryChanged);
        QSignalSpy processed(core.data(), &CallCore::dtmfProcessed);
        // None of these characters is an accepted key, so the request leaves no entry and no
        // signal.
        emit core->lSendDtmf(u"ab c"_s);
        QCOMPARE(history.count(), 0);
        QVERIFY(core->getDtmfHistory().isEmpty());
        // The "a" is skipped and uses up no number, so "#" becomes entry 3 and not 4.
        emit core->lSendDtmf(u"12a#"_s);
        // One change for the text, then the first key's report at once (the queue was idle).
        QCOMPARE(statuses(*core), (QStringList{u"11:failed"_s, u"22:pending"_s, u"3#:pending"_s}));
        QCOMPARE(history.count(), 2);
        QCOMPARE(processed.count(), 1);
        // The report carries the key and whether it was sent.
        QCOMPARE(processed.at(0), (QVariantList{u"1"_s, false}));
        // Clearing keeps the pending keys in order and signals once.
        core->clearDtmfHistory();
        // Only settled entries are removed: key 1 had failed and goes, while 2 and 3 keep their
        // numbers, so their later reports still find them.
        QCOMPARE(statuses(*core), (QStringList{u"22:pending"_s, u"3#:pending"_s}));
        QCOMPARE(history.count(), 3);
        // Nothing settled is left to remove, so this clear changes nothing and must not signal.
        core->clearDtmfHistory();
        QCOMPARE(history.count(), 3);
        // The remaining keys are worked off later, from the event loop, which this macro keeps
        // running while it waits.
        QTRY_COMPARE(processed.count(), 3);
        QCOMPARE(statuses(*core), (QStringList{u"22:failed"_s, u"3#:failed"_s}));
        // Both keys have now failed, so this clear empties the list and the comma below stands
        // alone in it.
        core->clearDtmfHistory();
        emit core->lSendDtmf(u","_s);
        // A comma is reported sent without being sent; numbering goes on after a clear.
        QTRY_COMPARE(statuses(*core), QStringList{u"4,:sent"_s});
    }

    void voicemailEligible() {
        auto core = wiredCore();
        QSignalSpy spy(core.data(), &CallCore::voicemailChanged);
        core->setState(State::StreamsRunning);
        QVERIFY(core->getVoicemailEligible());
        QCOMPARE(spy.count(), 1); // re-read on the state change
        // A running drop makes the call ineligible for another one; repeating the same state below
        // does not signal again.
        core->setVoicemailState(true, u"Dropping voicemail"_s);
        QVERIFY(!core->getVoicemailEligible());
        core->setVoicemailState(true, u"Dropping voicemail"_s);
        QCOMPARE(spy.count(), 2);
        // The drop is ended first, so that the refusal checked next can come only from the
        // conference.
        core->setVoicemailState(false, QString());
        core->setConference(ConferenceCore::create(nullptr));
        QVERIFY(!core->getVoicemailEligible());
        QVERIFY(core->isConference());
    }

    // A write from QML to a property owned by the SDK only asks; the value follows the model.
    void sdkOwnedWritesOnlyAsk() {
        auto core = wiredCore();
        QSignalSpy request(core.data(), &CallCore::lSetMicrophoneMuted);
        QSignalSpy changed(core.data(), &CallCore::microphoneMutedChanged);
        // Goes through the property system, as a QML binding would; true means only that the
        // property accepted the write, not that the microphone is muted.
        QVERIFY(core->setProperty("microphoneMuted", true));
        QCOMPARE(request.count(), 1);
        QCOMPARE(changed.count(), 0);
        // No SDK call stands behind the model to confirm the request, so the old value has to
        // remain.
        QVERIFY(!core->getMicrophoneMuted());
    }

    void durationStartsTheCall() {
        auto core = wiredCore();
        QSignalSpy started(core.data(), &CallCore::isStartedChanged);
        // A duration of zero does not mean the call has started; the first positive one does, and
        // later ticks must not announce it again.
        core->setDuration(0);
        QVERIFY(!core->getIsStarted());
        core->setDuration(2);
        core->setDuration(3);
        QVERIFY(core->getIsStarted());
        QCOMPARE(started.count(), 1);
    }

    void dtmfSendable_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("sendable");
        // States are given by enum value. The call list tests show 9, 10 and 11 in the local hold
        // and resume path and 15 in the remote one, so a held call takes no keys.
        for (int s : {9, 10, 11, 15, 5, 1})
            QTest::newRow(qPrintable(u"state %1"_s.arg(s))) << s << false;
        for (int s : {8, 17, 6, 7, 16, 18, 20, 21})
            QTest::newRow(qPrintable(u"state %1"_s.arg(s))) << s << true;
    }
    void dtmfSendable() {
        QFETCH(int, state);
        QFETCH(bool, sendable);
        auto core = wiredCore();
        // The state is set directly on a new core, so the answer depends on that state alone and
        // not on the ones a real call would pass through first.
        core->setState(State(state));
        QCOMPARE(core->isDtmfSendable(), sendable);
    }
};

QTEST_GUILESS_MAIN(TestCallCore)
#include "tst_CallCore.moc"
