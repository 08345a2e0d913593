// The text-to-speech composer over the real client against the simulated platform, with a
// recording engine behind the preview bridge: refusals in their order, voices loaded only when
// available, previews handed to the bridge and their playing state, edits and sign-out
// cancelling stale requests (late answers dropped), synthesis checked for a drop slot, and two
// composers sharing one bridge.
#include "core/tts/HttpTtsApi.h"
#include "core/tts/TtsComposerCore.h"
#include "sim/PlatformSim.h"
#include "sim/SimWav.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The engine side of the bridge: remembers what it was asked; the test answers for it.
class RecordingBridge : public Tts::PreviewBridge {
public:
    QList<QByteArray> played;
    int stops = 0;
    using Tts::PreviewBridge::started;
    using Tts::PreviewBridge::statePublished;

protected:
    void enginePlay(const QByteArray &wav) override { played << wav; }
    void engineStop() override { ++stops; }
};
} // namespace

class TestTtsComposerCore : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    std::unique_ptr<HttpTtsApi> m_api;
    RecordingBridge m_bridge;

    std::unique_ptr<TtsComposerCore> composer(TtsComposerCore::Purpose purpose = TtsComposerCore::Purpose::ForDropMessage) {
        auto c = std::make_unique<TtsComposerCore>(purpose, m_api.get(), &m_bridge);
        c->setAvailable(true);
        c->loadVoices();
        [&] { QTRY_VERIFY(c->voicesLoaded()); }();
        return c;
    }

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        const QByteArray token = m_platform.sessionTokenFor(u"agent1"_s);
        m_api = std::make_unique<HttpTtsApi>(m_platform.httpsUrl(), [token] { return token; },
                                             HttpTtsApi::Options{m_platform.caCertificates()});
    }
    void init() {
        m_platform.script().clear();
        m_platform.clearRequests();
        m_bridge.played.clear();
        m_bridge.stops = 0;
    }

    // The first reason wins: blank text before length, length before placeholders, then voice.
    void refusals_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("voices");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("blank") << u"   "_s << true << u"Type the text first."_s;
        QTest::newRow("601") << QString(601, u'a') << true << u"The text is longer than 600 characters."_s;
        QTest::newRow("601 with placeholder") << QString(595, u'a') + u"{name}"_s << true
                                              << u"The text is longer than 600 characters."_s;
        QTest::newRow("placeholder") << u"Hi from {company}"_s << true << u"Replace {company} with your words."_s;
        QTest::newRow("two placeholders") << u"{name} at {company}"_s << true
                                          << u"Replace {name}, {company} with your words."_s;
        QTest::newRow("no voices") << u"Hello"_s << false << u"Pick a voice first."_s;
        QTest::newRow("600 ready") << QString(600, u'a') << true << QString();
    }
    void refusals() {
        QFETCH(QString, text);
        QFETCH(bool, voices);
        QFETCH(QString, refusal);
        std::unique_ptr<TtsComposerCore> c;
        if (voices) {
            c = composer();
        } else {
            c = std::make_unique<TtsComposerCore>(TtsComposerCore::Purpose::ForDropMessage, m_api.get(), &m_bridge);
            c->setAvailable(true);
        }
        c->setText(text);
        QCOMPARE(c->synthesisRefusal(), refusal);
        QCOMPARE(c->ready(), refusal.isEmpty());
        QCOMPARE(c->remaining(), 600 - int(text.size()));
        QCOMPARE(c->tooLong(), text.size() > 600);
        m_platform.clearRequests();
        if (!refusal.isEmpty()) {
            QVERIFY(!c->preview());
            QCOMPARE(c->error(), refusal);
            QVERIFY(!c->synthesize());
            QCOMPARE(m_platform.requests().size(), 0);
        }
    }

    // No client, or no session: refused with the service's sentences, nothing sent.
    void unavailableRefuses() {
        TtsComposerCore none(TtsComposerCore::Purpose::ForDropMessage, nullptr, &m_bridge);
        none.setText(u"Hello"_s);
        QVERIFY(!none.preview());
        QCOMPARE(none.error(), u"This service is not available."_s);
        auto c = composer();
        c->setText(u"Hello"_s);
        c->setAvailable(false);
        QVERIFY(!c->preview());
        QCOMPARE(c->error(), u"Sign in to use AI voices."_s);
        QVERIFY(TtsComposerCore(TtsComposerCore::Purpose::ForGreeting, m_api.get(), nullptr).synthesize() == false);
    }

    // Voices are asked for only while available; the first language and its first voice are
    // chosen; a voice of another language is refused; a language change picks its voice.
    void voicesFollowAvailability() {
        TtsComposerCore c(TtsComposerCore::Purpose::ForDropMessage, m_api.get(), &m_bridge);
        c.loadVoices();
        QCOMPARE(m_platform.requests().size(), 0);
        QVERIFY(!c.voicesLoading());
        c.setAvailable(true);
        QVERIFY(c.voicesLoading());
        QTRY_VERIFY(c.voicesLoaded());
        QCOMPARE(c.languages(), (QStringList{u"en-US"_s, u"de-DE"_s}));
        QCOMPARE(c.language(), u"en-US"_s);
        QCOMPARE(c.voice(), u"en-us-ava"_s);
        QCOMPARE(c.voices().size(), 2);
        QCOMPARE(c.voices().first().toMap().value(u"label"_s).toString(), u"Ava (en-US)"_s);
        c.setVoice(u"de-de-mia"_s);
        QCOMPARE(c.voice(), u"en-us-ava"_s);
        QSignalSpy voicesChanged(&c, &TtsComposerCore::voicesChanged);
        c.setLanguage(u"de-DE"_s);
        QCOMPARE(c.voice(), u"de-de-mia"_s);
        QCOMPARE(voicesChanged.count(), 1);
        c.setLanguage(u"fr-FR"_s);
        QCOMPARE(c.language(), u"de-DE"_s);
        c.loadVoices(); // loaded: not asked again
        QCOMPARE(m_platform.requestsTo(u"/api/phone/v1/tts/voices"_s).size(), 1);
    }

    // A failed load shows its message; a later good load clears it only while it is still the
    // error shown.
    void failedVoiceLoad() {
        m_platform.script().next("GET", u"/api/phone/v1/tts/voices"_s, sim::SimAnswer::error(503, u"down"_s));
        TtsComposerCore c(TtsComposerCore::Purpose::ForDropMessage, m_api.get(), &m_bridge);
        c.setAvailable(true);
        c.loadVoices();
        QTRY_VERIFY(!c.voicesLoading());
        QVERIFY(!c.voicesLoaded());
        QCOMPARE(c.error(), u"The service has a problem right now. Try again later."_s);
        c.loadVoices();
        QTRY_VERIFY(c.voicesLoaded());
        QVERIFY(c.error().isEmpty());
    }

    // A preview plays through the bridge; the engine's reports drive previewPlaying.
    void previewPlaysThroughBridge() {
        auto c = composer();
        c->setText(u"Thanks for calling"_s);
        QSignalSpy ready(c.get(), &TtsComposerCore::previewReady);
        QVERIFY(c->preview());
        QVERIFY(c->busy());
        QCOMPARE(c->elapsedSeconds(), 0);
        QVERIFY(!c->preview()); // one request at a time
        QTRY_COMPARE(ready.count(), 1);
        QVERIFY(!c->busy());
        QVERIFY(c->previewed());
        QCOMPARE(m_bridge.played.size(), 1);
        QCOMPARE(m_bridge.played.first(), ready.first().first().toByteArray());
        QVERIFY(!c->previewPlaying()); // not before the engine says so
        m_bridge.statePublished(false, QString());
        QVERIFY(!c->previewPlaying());
        m_bridge.started(true, QString());
        QVERIFY(c->previewPlaying());
        m_bridge.statePublished(true, QString());
        m_bridge.statePublished(false, QString());
        QVERIFY(!c->previewPlaying());
        // An edit clears the preview flag; a stop of a preview no longer owned sends nothing.
        c->setText(u"Thanks for calling us"_s);
        QVERIFY(!c->previewed());
        QCOMPARE(m_bridge.stops, 0);
    }

    // A start the engine refuses shows its error.
    void refusedStartShowsError() {
        auto c = composer();
        c->setText(u"Hello"_s);
        QVERIFY(c->preview());
        QTRY_COMPARE(m_bridge.played.size(), 1);
        m_bridge.started(false, u"End all calls before playing a preview."_s);
        QVERIFY(!c->previewPlaying());
        QCOMPARE(c->error(), u"End all calls before playing a preview."_s);
    }

    // Stop pressed while the start is pending: a successful start never shows as playing.
    void stopWhileStartPending() {
        auto c = composer();
        c->setText(u"Hello"_s);
        QVERIFY(c->preview());
        QTRY_COMPARE(m_bridge.played.size(), 1);
        c->stopPreview();
        QCOMPARE(m_bridge.stops, 1);
        // The engine played, then stopped: its reports come in that order.
        m_bridge.statePublished(true, QString());
        QVERIFY(!c->previewPlaying());
        m_bridge.started(true, QString());
        QVERIFY(!c->previewPlaying());
        m_bridge.statePublished(false, QString());
        QVERIFY(!c->previewPlaying());
    }

    // A view handed over stops the preview when it goes, once however often it was handed over:
    // a pending preview is cancelled (its late answer plays nothing), a playing one is stopped.
    void previewStopsWithItsView_data() {
        QTest::addColumn<bool>("playing");
        QTest::newRow("pending") << false;
        QTest::newRow("playing") << true;
    }
    void previewStopsWithItsView() {
        QFETCH(bool, playing);
        auto c = composer();
        c->setText(u"Hello"_s);
        auto view = std::make_unique<QObject>();
        c->stopPreviewWhenGone(view.get());
        c->stopPreviewWhenGone(view.get());
        if (!playing)
            m_platform.script().delay("POST", u"/api/phone/v1/tts/preview"_s, 300);
        QVERIFY(c->preview());
        if (playing) {
            QTRY_COMPARE(m_bridge.played.size(), 1);
            m_bridge.started(true, QString());
            QVERIFY(c->previewPlaying());
        }
        view.reset();
        QVERIFY(!c->busy());
        QCOMPARE(m_bridge.stops, playing ? 1 : 0);
        if (!playing) {
            QTRY_COMPARE(m_platform.requestsTo(u"/api/phone/v1/tts/preview"_s).size(), 1);
            QTest::qWait(600); // past the delayed answer
            QVERIFY(m_bridge.played.isEmpty());
        }
    }

    // Typing during a preview cancels it: notice, and the late answer is dropped.
    void editCancelsPreview() {
        auto c = composer();
        c->setText(u"Hello"_s);
        m_platform.script().delay("POST", u"/api/phone/v1/tts/preview"_s, 300);
        QSignalSpy ready(c.get(), &TtsComposerCore::previewReady);
        QVERIFY(c->preview());
        c->setText(u"Hello again"_s);
        QCOMPARE(c->notice(), u"Text changed. Preview again."_s);
        QVERIFY(!c->busy());
        QTRY_COMPARE(m_platform.requestsTo(u"/api/phone/v1/tts/preview"_s).size(), 1);
        QTest::qWait(600); // past the delayed answer
        QCOMPARE(ready.count(), 0);
        QVERIFY(m_bridge.played.isEmpty());
    }

    // stopPreview leaves a synthesis running; forgetText cancels it and forgets text and voices.
    void synthesisAndSignOut() {
        auto c = composer();
        c->setText(u"Sorry we missed you"_s);
        QSignalSpy wav(c.get(), &TtsComposerCore::wavReady);
        QVERIFY(c->synthesize());
        QVERIFY(!c->preview()); // a synthesis runs: refused, no text changed
        QVERIFY(c->error().isEmpty());
        c->stopPreview();
        QTRY_COMPARE(wav.count(), 1);
        QVERIFY(wav.first().first().toByteArray().startsWith("RIFF"));

        m_platform.script().delay("POST", u"/api/phone/v1/tts/drop-message"_s, 300);
        QVERIFY(c->synthesize());
        c->forgetText();
        QVERIFY(c->text().isEmpty());
        QVERIFY(!c->busy());
        QVERIFY(!c->voicesLoaded()); // the next line loads its own
        QVERIFY(c->voices().isEmpty());
        QTRY_COMPARE(m_platform.requestsTo(u"/api/phone/v1/tts/drop-message"_s).size(), 2);
        QTest::qWait(600);
        QCOMPARE(wav.count(), 1);
    }

    // Synthesised audio that no drop slot takes is refused with its own sentence.
    void synthesisChecked_data() {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("5 s at 16 kHz") << sim::SimWav::tone(440, 5000) << true;
        QTest::newRow("61 s") << sim::SimWav::tone(440, 61000) << false;
        QTest::newRow("22.05 kHz") << sim::SimWav::tone(440, 1000, 22050) << false;
    }
    void synthesisChecked() {
        QFETCH(QByteArray, wav);
        QFETCH(bool, accepted);
        auto c = composer();
        c->setText(u"Hello"_s);
        m_platform.script().next("POST", u"/api/phone/v1/tts/drop-message"_s, sim::SimAnswer::bytes(200, "audio/wav", wav));
        QSignalSpy ready(c.get(), &TtsComposerCore::wavReady);
        QSignalSpy failed(c.get(), &TtsComposerCore::failed);
        QVERIFY(c->synthesize());
        QTRY_VERIFY(!c->busy());
        QCOMPARE(ready.count(), accepted ? 1 : 0);
        QCOMPARE(failed.count(), accepted ? 0 : 1);
        if (!accepted)
            QCOMPARE(c->error(), u"The voice message is not a valid WAV of at most 60 seconds, so it was not saved."_s);
    }

    // Two composers on one bridge: the second preview tells the first its preview stopped.
    void twoComposersShareBridge() {
        auto first = composer();
        auto second = composer(TtsComposerCore::Purpose::ForGreeting);
        first->setText(u"One"_s);
        second->setText(u"Two"_s);
        QVERIFY(first->preview());
        QTRY_COMPARE(m_bridge.played.size(), 1);
        m_bridge.started(true, QString());
        QVERIFY(first->previewPlaying());
        QVERIFY(second->preview());
        QTRY_COMPARE(m_bridge.played.size(), 2);
        QVERIFY(!first->previewPlaying());
        m_bridge.started(true, QString());
        QVERIFY(second->previewPlaying());
        QVERIFY(!first->previewPlaying());
    }

    // The progress clock: 0 at the start, whole seconds while a request runs.
    void progressClock() {
        auto c = composer();
        c->setText(u"Hello"_s);
        m_platform.script().delay("POST", u"/api/phone/v1/tts/preview"_s, 1300);
        QVERIFY(c->preview());
        QCOMPARE(c->elapsedSeconds(), 0);
        QTRY_COMPARE(c->elapsedSeconds(), 1);
        QTRY_VERIFY(!c->busy());
        QCOMPARE(c->elapsedSeconds(), 1); // kept after the end
    }
};

QTEST_GUILESS_MAIN(TestTtsComposerCore)
#include "tst_TtsComposerCore.moc"
