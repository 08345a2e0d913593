// The voicemail screens over their real back-end objects against the simulated platform on
// loopback (HTTPS, its authority handed to each client): the voicemail page in each inbox state,
// its rows, selection and delete confirmation, the call-back latch, privacy masking, playback on a
// PulseAudio null sink of the test's own with speeds and the scrubber; the text-to-speech composer
// and its limit; the greeting pane's deferred load, masking and "Use this greeting". Renders of
// each screen in its main states go to the build folder.
#include "app/App.h"
#include "core/tts/HttpTtsApi.h"
#include "core/tts/TtsComposerCore.h"
#include "core/tts/VoicemailGreetingCore.h"
#include "core/voicemail/HttpVoicemailApi.h"
#include "core/voicemail/QtVoicemailPlayer.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "sim/PlatformSim.h"
#include "tests/support/SceneFrames.h"
#include "tests/support/SoundServer.h"
#include "tool/accessibility/Announcer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using VoicemailInbox::VoicemailInboxCore;

namespace {
const QString ListPath = u"/api/phone/v1/voicemail"_s;

// The page's exported texts, for looking a digit up anywhere on it.
void collectTexts(QQuickItem *item, QStringList &texts) {
    if (!item || !item->isVisible())
        return;
    const QVariant text = item->property("text");
    if (text.isValid())
        texts << text.toString();
    if (QQmlContext *context = qmlContext(item)) {
        QQmlExpression name(context, item, u"Accessible.name"_s);
        const QVariant value = name.evaluate();
        if (!name.hasError())
            texts << value.toString();
    }
    for (QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}
} // namespace

class TestVoicemailScreens : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    SoundServer m_sound;
    sim::PlatformSim m_platform;
    QByteArray m_token;
    std::unique_ptr<VoicemailInboxCore> m_inbox;
    // An inbox of one test; destroyed after the screen in cleanup().
    std::unique_ptr<VoicemailInboxCore> m_own;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_screen = nullptr;

    std::unique_ptr<VoicemailInboxCore> makeInbox() {
        VoicemailInbox::HttpVoicemailApi::Options options;
        options.caCertificates = m_platform.caCertificates();
        return std::make_unique<VoicemailInboxCore>(
            std::make_unique<VoicemailInbox::HttpVoicemailApi>(m_platform.httpsUrl(), [this] { return m_token; }, options),
            nullptr, nullptr, nullptr, [] { return std::make_unique<VoicemailInbox::QtVoicemailPlayer>(); });
    }
    // A screen of the module, alone in the window; the one before is destroyed first.
    QQuickItem *show(const QString &qml, const QVariantMap &properties) {
        closeScreen();
        QQmlComponent component(m_engine.get());
        component.setData(qml.toUtf8(), QUrl(u"qrc:/test/Screen.qml"_s));
        QObject *made = component.createWithInitialProperties(properties);
        if (!made) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        m_screen = qobject_cast<QQuickItem *>(made);
        m_screen->setParentItem(m_window->contentItem());
        return m_screen;
    }
    QQuickItem *showPage(QObject *core) {
        return show(u"import QtQuick\nimport Tavrel\nVoicemailPage { width: 1000; height: 640 }\n"_s,
                    {{u"core"_s, QVariant::fromValue(core)}});
    }
    void closeScreen() {
        delete m_screen;
        m_screen = nullptr;
    }
    static QQuickItem *findItem(QQuickItem *item, const QString &name) {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findItem(child, name))
                return found;
        return nullptr;
    }
    QQuickItem *child(const QString &name) const { return findItem(m_screen, name); }
    bool shown(const QString &name) const {
        QQuickItem *item = child(name);
        return item && item->isVisible();
    }
    QString textOf(const QString &name) const {
        QQuickItem *item = child(name);
        return item ? item->property("text").toString() : u"<missing %1>"_s.arg(name);
    }
    void click(const QString &name) {
        QQuickItem *item = child(name);
        QVERIFY2(item, qPrintable(name));
        QTRY_VERIFY2(item->isVisible() && item->width() > 0, qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    void render(const QString &name) {
        QTRY_VERIFY(m_window->isExposed());
        // Two frames, so that bindings changed just before are drawn.
        m_window->update();
        QTest::qWait(50);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        const QString folder = QStringLiteral(RURU_RENDER_DIR);
        QDir().mkpath(folder);
        QVERIFY(image.save(folder + u"/Voicemail_"_s + name + u".png"_s));
    }
    // The state word of a row, empty while the row has no item.
    QString rowState(const QString &id) const {
        QQuickItem *word = findItem(child(u"voicemailRow_"_s + id), u"voicemailState"_s);
        return word ? word->property("text").toString() : QString();
    }
    sim::PlatformWorld::User *agent() { return m_platform.world().findUser(u"agent1"_s); }
    void bindLine(VoicemailInboxCore *inbox) {
        inbox->setSession(u"line-a"_s);
        QTRY_VERIFY_WITH_TIMEOUT(inbox->state() == u"ready"_s || inbox->state() == u"empty"_s, 20000);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_sound.start(m_dir.filePath(u"pulse"_s), 1000), qPrintable(m_sound.error()));
        // Before the first media object: the player's output goes to the test's own server.
        qputenv("PULSE_SERVER", m_sound.address().toUtf8());
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        m_token = m_platform.sessionTokenFor(u"agent1"_s);

        App::initCppInterfaces();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        App::initQmlEngine(m_engine.get());
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1000, 640);
        m_window->setColor(Qt::black);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_inbox = makeInbox();
        bindLine(m_inbox.get());
    }
    void cleanupTestCase() {
        closeScreen();
        // The pictures the screens showed leave Qt's cache while the window still draws.
        QVERIFY(SceneFrames::dropCachedPictures(m_window.get()));
        m_window.reset();
        m_engine.reset();
        m_inbox.reset();
        m_sound.stop();
    }
    void cleanup() {
        closeScreen();
        m_own.reset();
        agent()->transcription = true;
        m_inbox->select(QString());
        m_platform.script().clear();
    }

    // What the list pane shows in each state of the inbox, each drawn as a user sees it.
    void pageStates_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("hidden");
        const QStringList all{u"voicemailLoading"_s, u"voicemailEmpty"_s, u"voicemailError"_s, u"voicemailRetry"_s,
                              u"voicemailUnavailable"_s, u"voicemailList"_s, u"voicemailRefreshing"_s,
                              u"voicemailStaleNote"_s};
        auto without = [&all](const QStringList &shown) {
            QStringList rest = all;
            for (const QString &s : shown)
                rest.removeAll(s);
            return rest;
        };
        const QStringList none;
        QTest::newRow("no core") << u"nocore"_s << QStringList{u"voicemailUnavailable"_s} << without({u"voicemailUnavailable"_s});
        QTest::newRow("no line") << u"unavailable"_s << QStringList{u"voicemailUnavailable"_s} << without({u"voicemailUnavailable"_s});
        QTest::newRow("loading") << u"loading"_s << QStringList{u"voicemailLoading"_s} << without({u"voicemailLoading"_s});
        QTest::newRow("ready") << u"ready"_s << QStringList{u"voicemailList"_s, u"voicemailRow_vm-1"_s}
                               << without({u"voicemailList"_s});
        QTest::newRow("empty") << u"empty"_s << QStringList{u"voicemailEmpty"_s, u"voicemailEmptyHint"_s}
                               << without({u"voicemailEmpty"_s});
        QTest::newRow("error") << u"error"_s << QStringList{u"voicemailError"_s, u"voicemailRetry"_s}
                               << without({u"voicemailError"_s, u"voicemailRetry"_s});
    }
    void pageStates() {
        QFETCH(QString, state);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, hidden);
        auto &own = m_own;
        QObject *core = m_inbox.get();
        if (state != u"nocore"_s && state != u"ready"_s) {
            own = makeInbox();
            core = own.get();
            if (state == u"loading"_s) {
                sim::SimAnswer slow;
                slow.delayMs = 60000;
                m_platform.script().add("GET", ListPath, slow, 1, true);
            } else if (state == u"error"_s) {
                m_platform.script().next("GET", ListPath, sim::SimAnswer::error(500, u"boom"_s));
            } else if (state == u"empty"_s) {
                m_token = m_platform.sessionTokenFor(u"lead1"_s);
            }
            if (state != u"unavailable"_s) {
                own->setSession(u"line-%1"_s.arg(state));
                QTRY_COMPARE_WITH_TIMEOUT(own->state(), state, 20000);
            }
            m_token = m_platform.sessionTokenFor(u"agent1"_s);
        }
        QVERIFY(showPage(state == u"nocore"_s ? nullptr : core));
        for (const QString &name : visible)
            QTRY_VERIFY2(shown(name), qPrintable(name));
        for (const QString &name : hidden)
            QVERIFY2(!shown(name), qPrintable(name));
        if (state != u"ready"_s)
            QCOMPARE(textOf(u"voicemailPickHint"_s), QString());
        else
            QCOMPARE(textOf(u"voicemailPickHint"_s), u"Choose a message to listen to it."_s);
        render(u"page-"_s + state);

        if (state == u"error"_s) {
            // "Try again" refreshes; the page changes only with the answer.
            const auto before = m_platform.requestsTo(ListPath).size();
            click(u"voicemailRetry"_s);
            QTRY_COMPARE_WITH_TIMEOUT(own->state(), u"ready"_s, 20000);
            QVERIFY(m_platform.requestsTo(ListPath).size() > before);
            QTRY_VERIFY(shown(u"voicemailRow_vm-1"_s));
        }
        closeScreen();
    }

    // A list shown while its refresh fails says so above the rows; transcription off says so too,
    // and a row without a transcript then shows an empty preview but keeps its state and length.
    void notes() {
        m_own = makeInbox();
        auto &own = m_own;
        agent()->transcription = false;
        bindLine(own.get());
        QVERIFY(showPage(own.get()));
        QTRY_VERIFY(shown(u"voicemailTranscriptionOff"_s));
        QVERIFY(!shown(u"voicemailStaleNote"_s));
        m_platform.script().next("GET", ListPath, sim::SimAnswer::error(503, u"down"_s));
        own->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(own->refreshFailed(), 20000);
        QTRY_VERIFY(shown(u"voicemailStaleNote"_s));
        QVERIFY(shown(u"voicemailList"_s));
        QTRY_COMPARE(rowState(u"vm-3"_s), u"New"_s);
        QCOMPARE(findItem(child(u"voicemailRow_vm-3"_s), u"voicemailPreview"_s)->property("text").toString(), QString());
        render(u"page-stale-transcription-off"_s);
        agent()->transcription = true;
        closeScreen();
    }

    // Rows: the heard state, the caller's weight, the accessible name; a click selects, also the
    // row already selected; the confirm-delete closes when another message is chosen.
    void selectionAndConfirmDelete() {
        QVERIFY(showPage(m_inbox.get()));
        QTRY_VERIFY(shown(u"voicemailRow_vm-2"_s));
        QQuickItem *heardRow = child(u"voicemailRow_vm-2"_s);
        QCOMPARE(findItem(heardRow, u"voicemailState"_s)->property("text").toString(), u"Heard"_s);
        QCOMPARE(findItem(heardRow, u"voicemailNewDot"_s)->property("color").value<QColor>().alpha(), 0);
        QVERIFY(!findItem(heardRow, u"voicemailCaller"_s)->property("font").value<QFont>().bold());
        QQmlExpression name(qmlContext(heardRow), heardRow, u"Accessible.name"_s);
        QVERIFY(name.evaluate().toString().startsWith(u"Heard, "_s));

        click(u"voicemailRow_vm-1"_s);
        QTRY_COMPARE(m_inbox->selectedId(), u"vm-1"_s);
        QTRY_VERIFY(shown(u"voicemailDetail"_s));
        QCOMPARE(textOf(u"voicemailTranscript"_s), u"Hello, please call me back about my order."_s);
        QVERIFY(shown(u"voicemailMarkHeard"_s));
        click(u"voicemailRow_vm-1"_s); // the selected row again: nothing changes
        QCOMPARE(m_inbox->selectedId(), u"vm-1"_s);

        click(u"voicemailDelete"_s);
        QTRY_VERIFY(shown(u"voicemailDeleteConfirm"_s));
        QVERIFY(!shown(u"voicemailCallBack"_s));
        render(u"detail-confirm-delete"_s);
        click(u"voicemailRow_vm-3"_s);
        QTRY_COMPARE(m_inbox->selectedId(), u"vm-3"_s);
        QTRY_VERIFY(shown(u"voicemailCallBack"_s));
        QVERIFY(!shown(u"voicemailDeleteConfirm"_s));
        QVERIFY(!m_screen->property("confirmDelete").toBool());
        // No transcript: the fallback sentence in italics.
        QCOMPARE(textOf(u"voicemailTranscript"_s), u"No transcript for this message."_s);
        QVERIFY(child(u"voicemailTranscript"_s)->property("font").value<QFont>().italic());
        // Keep closes the question; a cleared selection also resets it.
        click(u"voicemailDelete"_s);
        click(u"voicemailDeleteCancel"_s);
        QTRY_VERIFY(shown(u"voicemailDelete"_s));
        click(u"voicemailDelete"_s);
        m_inbox->select(QString());
        QTRY_VERIFY(!m_screen->property("confirmDelete").toBool());
        QVERIFY(shown(u"voicemailPickHint"_s));
    }

    // The call-back latch: a double click asks once; callFailed() and the timer free it; a
    // message without digits cannot be called back. The message is paused before the request.
    void callBack_data() {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("release");
        QTest::addColumn<int>("requests");
        QTest::newRow("double click") << 2 << u"none"_s << 1;
        QTest::newRow("callFailed frees") << 2 << u"callFailed"_s << 2;
        QTest::newRow("timer frees") << 2 << u"timer"_s << 2;
    }
    void callBack() {
        QFETCH(int, clicks);
        QFETCH(QString, release);
        QFETCH(int, requests);
        QVERIFY(showPage(m_inbox.get()));
        QSignalSpy asked(m_screen, SIGNAL(callBackRequested(QString)));
        QVERIFY(asked.isValid());
        auto *timer = m_screen->property("callBackUnlatch").value<QObject *>();
        QVERIFY(timer);
        if (release == u"timer"_s)
            timer->setProperty("interval", 200);
        m_inbox->select(u"vm-1"_s);
        QTRY_VERIFY(shown(u"voicemailCallBack"_s));
        for (int i = 0; i < clicks; ++i)
            click(u"voicemailCallBack"_s);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toString(), m_inbox->selected().value(u"dialNumber"_s).toString());
        QVERIFY(!child(u"voicemailCallBack"_s)->isEnabled());
        if (release == u"callFailed"_s)
            QVERIFY(QMetaObject::invokeMethod(m_screen, "callFailed"));
        if (release != u"none"_s)
            QTRY_VERIFY(child(u"voicemailCallBack"_s)->isEnabled());
        if (release == u"none"_s)
            render(u"detail-call-back-latched"_s);
        click(u"voicemailCallBack"_s);
        QCOMPARE(asked.size(), requests);
        // callFailed while not latched leaves it free; the timer expiring after it changes nothing.
        QVERIFY(QMetaObject::invokeMethod(m_screen, "callFailed"));
        QVERIFY(!m_screen->property("callBackLatched").toBool());
    }

    // In privacy mode no caller digit shows anywhere on the page, nor in an accessible name.
    void privacyMasksThePage() {
        QVERIFY(showPage(m_inbox.get()));
        m_inbox->select(u"vm-1"_s);
        QTRY_VERIFY(shown(u"voicemailDetail"_s));
        QStringList texts;
        collectTexts(m_screen, texts);
        // Unmasked, the caller's last digits are on the page (so the check below can see them).
        QVERIFY2(texts.join(u'|').contains(u"0101"_s), qPrintable(texts.join(u'|')));
        m_inbox->setPrivacyMode(true);
        texts.clear();
        QTRY_VERIFY(!textOf(u"voicemailDetailCaller"_s).contains(u"0101"_s));
        collectTexts(m_screen, texts);
        const QString all = texts.join(u'|');
        for (const QString &digits : {u"0101"_s, u"0102"_s, u"0103"_s})
            QVERIFY2(!all.contains(digits), qPrintable(all));
        render(u"page-privacy"_s);
        m_inbox->setPrivacyMode(false);
    }

    // Playback on the null sink: play, pause, speeds, seek; while the scrubber is pressed the
    // position reports do not move it, and on release it shows the inbox's position.
    void playback() {
        QVERIFY(showPage(m_inbox.get()));
        m_inbox->select(u"vm-1"_s); // 6 seconds
        QTRY_VERIFY(shown(u"voicemailPlay"_s));
        QCOMPARE(textOf(u"voicemailDurationClock"_s), u"0:06"_s);
        click(u"voicemailPlay"_s);
        QTRY_VERIFY_WITH_TIMEOUT(m_inbox->playing(), 15000);
        QTRY_COMPARE(textOf(u"voicemailPlay"_s), u"Pause"_s);
        // The elapsed time runs with the knob.
        QTRY_VERIFY_WITH_TIMEOUT(m_inbox->position() >= 2000, 10000);
        QTRY_VERIFY2(textOf(u"voicemailPositionClock"_s) != u"0:00"_s, qPrintable(textOf(u"voicemailPositionClock"_s)));
        render(u"detail-playing"_s);
        {
            // Drawn on the dark card: the part heard in the accent, the rest dark, not white.
            QQuickItem *track = child(u"voicemailScrubber"_s);
            const QRectF at = track->mapRectToScene(QRectF(0, 0, track->width(), track->height()));
            const QImage image = m_window->grabWindow();
            const qreal ratio = image.devicePixelRatio();
            const auto pixel = [&](qreal fraction) {
                return image.pixelColor(QPointF(at.left() + at.width() * fraction, at.center().y()).toPoint() * ratio);
            };
            const QColor accent = m_screen->property("accentColor").value<QColor>();
            const QColor heard = pixel(0.08);
            QVERIFY2(qAbs(heard.green() - accent.green()) < 24 && qAbs(heard.red() - accent.red()) < 24,
                     qPrintable(heard.name()));
            QVERIFY2(pixel(0.95).lightness() < 96, qPrintable(pixel(0.95).name()));
            // At the size of a main window's page on a large screen.
            m_window->resize(1600, 1000);
            m_screen->setSize(QSizeF(1600, 1000));
            render(u"detail-playing-1600"_s);
            m_screen->setSize(QSizeF(1000, 640));
            m_window->resize(1000, 640);
        }

        click(u"voicemailRate15"_s);
        QTRY_COMPARE(m_inbox->rate(), 1.5);
        QTRY_VERIFY(child(u"voicemailRate15"_s)->property("picked").toBool());
        QVERIFY(!child(u"voicemailRate1"_s)->property("picked").toBool());
        click(u"voicemailRate15"_s); // the rate already picked
        QCOMPARE(m_inbox->rate(), 1.5);
        click(u"voicemailRate1"_s);
        QTRY_COMPARE(m_inbox->rate(), 1.0);

        // Press on the scrubber's first quarter: one seek there; the position then moves on while
        // the slider stays where it was pressed.
        QQuickItem *scrubber = child(u"voicemailScrubber"_s);
        const QPoint at = scrubber->mapToScene(QPointF(scrubber->width() * 0.25, scrubber->height() / 2)).toPoint();
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(scrubber->property("pressed").toBool());
        const double pressedValue = scrubber->property("value").toDouble();
        QTRY_VERIFY(qAbs(m_inbox->position() - qint64(pressedValue)) < 400);
        const qint64 seekedTo = m_inbox->position();
        QTRY_VERIFY_WITH_TIMEOUT(m_inbox->position() > seekedTo + 600, 10000);
        QCOMPARE(scrubber->property("value").toDouble(), pressedValue);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(qAbs(scrubber->property("value").toDouble() - double(m_inbox->position())) < 300);

        click(u"voicemailPlay"_s);
        QTRY_VERIFY(!m_inbox->playing());
        QTRY_COMPARE(textOf(u"voicemailPlay"_s), u"Play"_s);
        const qint64 paused = m_inbox->position();
        QVERIFY(paused > 0);
        QCOMPARE(textOf(u"voicemailPositionClock"_s), QString(u"0:0%1"_s.arg(paused / 1000)));
        // Leaving the page pauses: the message never plays out of sight.
        click(u"voicemailPlay"_s);
        QTRY_VERIFY_WITH_TIMEOUT(m_inbox->playing(), 10000);
        closeScreen();
        QTRY_VERIFY(!m_inbox->playing());
    }

    // Mark heard hides its button at once; a confirmed delete takes the row away and the pane
    // returns to the hint; the server receives both.
    void markHeardAndDelete() {
        m_own = makeInbox();
        auto &own = m_own;
        bindLine(own.get());
        QVERIFY(showPage(own.get()));
        own->select(u"vm-3"_s);
        QTRY_VERIFY(shown(u"voicemailMarkHeard"_s));
        click(u"voicemailMarkHeard"_s);
        QTRY_VERIFY(!shown(u"voicemailMarkHeard"_s));
        QTRY_COMPARE(rowState(u"vm-3"_s), u"Heard"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requestsTo(u"/api/phone/v1/voicemail/vm-3/heard"_s).size(), 1, 10000);
        click(u"voicemailDelete"_s);
        click(u"voicemailDeleteConfirm"_s);
        QTRY_VERIFY(!child(u"voicemailRow_vm-3"_s));
        QVERIFY(shown(u"voicemailPickHint"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requestsTo(u"/api/phone/v1/voicemail/vm-3"_s).size(), 1, 10000);
        closeScreen();
    }

    // The composer alone over a real composer core against the simulated service.
    void composerLimit() {
        HttpTtsApi api(m_platform.httpsUrl(), [this] { return m_token; }, HttpTtsApi::Options{m_platform.caCertificates()});
        TtsComposerCore core(TtsComposerCore::Purpose::ForDropMessage, &api, nullptr);
        core.setAvailable(true);
        core.loadVoices();
        QTRY_VERIFY_WITH_TIMEOUT(core.voicesLoaded(), 20000);
        // On the dark ground of its hosts' panes.
        QVERIFY(show(u"import QtQuick\nimport QtQuick.Controls.Basic\nimport Tavrel\n"
                     "Pane { width: 640; padding: 16; property alias composerControl: c\n"
                     "palette.window: '#171b22'; palette.windowText: '#f2f4f8'; palette.button: '#293342'\n"
                     "palette.buttonText: '#f2f4f8'; palette.base: '#171b22'; palette.text: '#f2f4f8'\n"
                     "palette.mid: '#3a4557'; palette.dark: '#5c6878'; palette.light: '#aab4c2'\n"
                     "TtsComposer { id: c; width: 608 } }\n"_s,
                     {}));
        QObject *control = m_screen->property("composerControl").value<QObject *>();
        QVERIFY(control);
        QQuickItem *editor = child(u"ttsText"_s);
        QVERIFY(editor);
        // Without a core: every input off, nothing counted, no busy row.
        for (const QString &name : {u"ttsText"_s, u"ttsLanguage"_s, u"ttsVoice"_s, u"ttsPreviewButton"_s})
            QVERIFY2(!child(name)->isEnabled(), qPrintable(name));
        QCOMPARE(child(u"ttsPreviewButton"_s)->opacity(), 0.5);
        QCOMPARE(textOf(u"ttsCounter"_s), QString());
        QVERIFY(!shown(u"ttsProgress"_s) && !shown(u"ttsStopPreviewButton"_s) && !shown(u"ttsError"_s));
        // A core set later, or replaced, puts its text into the editor at once.
        TtsComposerCore other(TtsComposerCore::Purpose::ForDropMessage, &api, nullptr);
        other.setText(u"From the other core"_s);
        control->setProperty("composer", QVariant::fromValue(static_cast<QObject *>(&other)));
        QCOMPARE(editor->property("text").toString(), u"From the other core"_s);
        control->setProperty("composer", QVariant::fromValue(static_cast<QObject *>(&core)));
        QCOMPARE(editor->property("text").toString(), QString());
        QCOMPARE(other.text(), u"From the other core"_s);
        QCOMPARE(textOf(u"ttsCounter"_s), u"0 / 600"_s);
        render(u"composer-idle"_s);

        // Pasting 650 characters keeps 600, in the editor and the core.
        QGuiApplication::clipboard()->setText(QString(650, u'a'));
        click(u"ttsText"_s);
        QTRY_VERIFY(editor->hasActiveFocus());
        QTest::keyClick(m_window.get(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(core.text().size(), 600);
        QCOMPARE(editor->property("text").toString().size(), 600);
        QCOMPARE(textOf(u"ttsLimitNotice"_s), u"Only the first 600 characters were kept."_s);
        QCOMPARE(textOf(u"ttsCounter"_s), u"600 / 600"_s);
        // A key at the limit is cut again, the notice stays; Backspace removes it.
        QTest::keyClick(m_window.get(), Qt::Key_B);
        QCOMPARE(core.text().size(), 600);
        QVERIFY(shown(u"ttsLimitNotice"_s));
        QTest::keyClick(m_window.get(), Qt::Key_Backspace);
        QTRY_COMPARE(core.text().size(), 599);
        QVERIFY(!shown(u"ttsLimitNotice"_s));
        QCOMPARE(textOf(u"ttsCounter"_s), u"599 / 600"_s);

        // A core text of 700: cut in the editor at once; the core keeps it until the next turn.
        core.setText(QString(700, u'c'));
        QCOMPARE(editor->property("text").toString().size(), 600);
        QCOMPARE(core.text().size(), 700);
        QVERIFY(!child(u"ttsPreviewButton"_s)->isEnabled());
        QCOMPARE(child(u"ttsCounter"_s)->property("color").value<QColor>(), QColor(u"#ffc2bd"_s));
        QTRY_COMPARE(core.text().size(), 600);

        // Placeholders keep Preview off and show the hint.
        core.setText(u"Hi {name} from {company}"_s);
        QTRY_COMPARE(textOf(u"ttsPlaceholderHint"_s), u"Replace {name}, {company} with your words."_s);
        QVERIFY(!child(u"ttsPreviewButton"_s)->isEnabled());

        // Busy during a preview, then the audio arrives; an error set twice is announced once.
        core.setText(u"Thanks for calling, we will be right back."_s);
        QTRY_VERIFY(child(u"ttsPreviewButton"_s)->isEnabled());
        QSignalSpy announced(m_engine->singletonInstance<Announcer *>(qmlTypeId("AnnouncerCpp", 1, 0, "AnnouncerCpp")),
                             &Announcer::announced);
        QVERIFY(announced.isValid());
        sim::SimAnswer slow = sim::SimAnswer::error(500, u"broken"_s);
        slow.delayMs = 1500;
        m_platform.script().next("POST", u"/api/phone/v1/tts/preview"_s, slow);
        click(u"ttsPreviewButton"_s);
        QTRY_VERIFY(shown(u"ttsProgress"_s));
        QVERIFY(!editor->isEnabled());
        QVERIFY(!child(u"ttsLanguage"_s)->isEnabled());
        QTRY_COMPARE(textOf(u"ttsElapsed"_s), u"1 s"_s);
        render(u"composer-busy"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"ttsError"_s), 20000);
        QVERIFY(!shown(u"ttsProgress"_s));
        const QString error = textOf(u"ttsError"_s);
        QCOMPARE(error, u"The service has a problem right now. Try again later."_s);
        render(u"composer-error"_s);
        // The same refusal twice: the line's text does not change, so it is announced once.
        core.setText(QString());
        announced.clear();
        QVERIFY(!core.preview());
        QVERIFY(!core.preview());
        QTRY_COMPARE(textOf(u"ttsError"_s), u"Type the text first."_s);
        QTest::qWait(50);
        int times = 0;
        for (const QList<QVariant> &a : announced)
            times += a.at(1).toString() == u"Type the text first."_s ? 1 : 0;
        QCOMPARE(times, 1);
        QCOMPARE(announced.first().at(2).value<Announcer::Politeness>(), Announcer::Assertive);
        closeScreen();
    }

    // The greeting pane over a real greeting core: no load while signed out, one deferred load
    // when the core becomes usable; the line re-masked at once with the privacy mode; "Use this
    // greeting" only once the core allows it, and the change reaches the console.
    void greetingPane() {
        HttpTtsApi api(m_platform.httpsUrl(), [this] { return m_token; }, HttpTtsApi::Options{m_platform.caCertificates()});
        VoicemailGreetingCore core(nullptr, &api);
        core.setLineNumber(u"+13125550121"_s);
        core.setDisplayName(u"Ana   Agent"_s);
        const QString statePath = u"/api/phone/v1/voicemail/greeting"_s;
        const auto before = m_platform.requestsTo(statePath).size();
        QVERIFY(show(u"import QtQuick\nimport Tavrel\nVoicemailGreetingPane { width: 640 }\n"_s,
                     {{u"core"_s, QVariant::fromValue(static_cast<QObject *>(&core))}}));
        QVERIFY(shown(u"greetingUnavailableHint"_s));
        QVERIFY(!m_screen->property("loadAsked").toBool());
        QVERIFY(!child(u"greetingTypeunavailable"_s)->isEnabled());
        QVERIFY(!child(u"greetingApplyButton"_s)->isEnabled());
        QVERIFY(!shown(u"greetingCheckAgainButton"_s));
        QVERIFY(!shown(u"ttsTemplates"_s));
        QCOMPARE(textOf(u"greetingLine"_s), u"Line +13125550121"_s);
        render(u"greeting-signed-out"_s);

        // Privacy on: masked at once; off again: shown again.
        m_screen->setProperty("privacyMask", true);
        QVERIFY(!textOf(u"greetingLine"_s).contains(u"0100201"_s));
        QVERIFY(textOf(u"greetingLine"_s).startsWith(u"Line "_s));
        m_screen->setProperty("privacyMask", false);
        QCOMPARE(textOf(u"greetingLine"_s), u"Line +13125550121"_s);

        core.setAvailable(true);
        QCOMPARE(m_platform.requestsTo(statePath).size(), before); // deferred to the next turn
        QTRY_VERIFY(m_screen->property("loadAsked").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(core.stateLoaded(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(core.voicesLoaded(), 20000);
        QCOMPARE(m_platform.requestsTo(statePath).size(), before + 1);
        QTRY_COMPARE(textOf(u"greetingActive"_s), u"Active now: default greeting"_s);
        QVERIFY(!shown(u"greetingUnavailableHint"_s));
        QVERIFY(shown(u"ttsTemplate0"_s));

        // A suggested text with {company} left: Preview and "Use this greeting" stay off.
        click(u"ttsTemplate0"_s);
        QTRY_VERIFY(core.text().startsWith(u"Hi, you've reached Ana at {company}"_s));
        QVERIFY(!child(u"ttsPreviewButton"_s)->isEnabled());
        QVERIFY(!child(u"greetingApplyButton"_s)->isEnabled());
        core.setText(u"Hi, you've reached Ana. Please leave a message."_s);
        QTRY_VERIFY(child(u"ttsPreviewButton"_s)->isEnabled());
        QVERIFY(!child(u"greetingApplyButton"_s)->isEnabled()); // not previewed yet
        click(u"ttsPreviewButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(core.canApply(), 20000);
        QTRY_VERIFY(child(u"greetingApplyButton"_s)->isEnabled());
        render(u"greeting-ready"_s);
        click(u"greetingApplyButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(u"ttsNotice"_s), u"Greeting in use."_s, 20000);
        QTRY_VERIFY(textOf(u"greetingActive"_s).startsWith(u"Active now: custom AI voice"_s));
        QTRY_VERIFY(shown(u"greetingRemoveButton"_s));
        render(u"greeting-applied"_s);

        // A reload that fails keeps the state shown, says so after the notice and offers
        // "Check again", whose good answer takes the sentence off again.
        QTRY_VERIFY(!core.checkingState());
        m_platform.script().next("GET", statePath, sim::SimAnswer::error(503, u"down"_s));
        QVERIFY(core.load());
        QTRY_VERIFY_WITH_TIMEOUT(core.staleState(), 20000);
        QTRY_COMPARE(textOf(u"ttsNotice"_s), u"Greeting in use. The latest details could not be loaded."_s);
        QTRY_VERIFY(shown(u"greetingCheckAgainButton"_s));
        QVERIFY(textOf(u"greetingActive"_s).startsWith(u"Active now: custom AI voice"_s));
        render(u"greeting-stale"_s);
        click(u"greetingCheckAgainButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!core.staleState() && !core.checkingState(), 20000);
        QTRY_COMPARE(textOf(u"ttsNotice"_s), u"Greeting in use."_s);
        QTRY_VERIFY(!shown(u"greetingCheckAgainButton"_s));

        // Another type: the state is forgotten until the new one arrives; Apply needs a new preview.
        click(u"greetingTypebusy"_s);
        QCOMPARE(core.type(), u"busy"_s);
        QVERIFY(!child(u"greetingApplyButton"_s)->isEnabled());
        QTRY_VERIFY(child(u"greetingTypebusy"_s)->property("checked").toBool());
        QVERIFY(!child(u"greetingTypeunavailable"_s)->property("checked").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(core.stateLoaded(), 20000);

        // Signing out: the line, the summary and the text go; the sign-in hint shows.
        core.setAvailable(false);
        core.reset();
        QTRY_VERIFY(shown(u"greetingUnavailableHint"_s));
        QCOMPARE(textOf(u"greetingLine"_s), QString());
        QCOMPARE(textOf(u"greetingActive"_s), u"Active greeting: not loaded yet."_s);
        QCOMPARE(child(u"ttsText"_s)->property("text").toString(), QString());
        QVERIFY(!shown(u"greetingRemoveButton"_s) && !shown(u"greetingRestoreButton"_s));
        closeScreen();
    }
};

QTEST_MAIN(TestVoicemailScreens)
#include "tst_VoicemailScreens.moc"
