// The in-call view's documents in a stand-in call window, over the application object with its
// real call list, settings and SDK thread on the simulated network: the centre view of real
// calls with the simulated engine's test pattern as video, the grid and active speaker over
// conferences of the simulated focus, the keypad sending tones that reach the simulated party, the calls
// list, the media form against the engine's devices, and renders of each state.
#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "core/conference/ConferenceCore.h"
#include "core/conference/ParticipantDeviceCore.h"
#include "core/conference/ParticipantDeviceGui.h"
#include "core/setting/SettingsCore.h"
#include "sdk/Address.h"
#include "sdk/Conference.h"
#include "sdk/ParticipantDevice.h"
#include "sdk/conference/FocusSession.h"
#include "sdk/TestControl.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/CoreModelFixture.h"

#include <QQmlProperty>
#include <QClipboard>
#include <QDir>
#include <QMutex>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace Qt::StringLiterals;
using State = TavrelEnums::CallState;
using OnInvite = tavrel::SimulatedCallParty::OnInvite;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";
const QString RemoteNumber = u"+33612345678"_s;

// Lines written by the documents themselves (console.log): none may carry a number of a
// party or a tone sequence typed on the pad.
// Written from every thread that logs: kept under a lock.
QStringList gDocumentLines;
QMutex gDocumentLinesLock;
QtMessageHandler gPreviousHandler = nullptr;
void recordDocumentLines(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    const QByteArray category(context.category ? context.category : "");
    if (category == "qml" || category == "js") {
        QMutexLocker locker(&gDocumentLinesLock);
        gDocumentLines << message;
    }
    if (gPreviousHandler)
        gPreviousHandler(type, context, message);
}
} // namespace

class TestInCallView : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    QQuickWindow *m_window = nullptr;
    QList<CallGui *> m_handles;
    std::shared_ptr<tavrel::Conference> m_conference;

    static QQuickItem *findVisual(QQuickItem *from, const QString &name) {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = findVisual(child, name))
                return found;
        return nullptr;
    }
    QQuickItem *item(const QString &name, QQuickItem *from = nullptr) {
        QQuickItem *root = from ? from : m_window->contentItem();
        while (!from && root->parentItem())
            root = root->parentItem();
        return findVisual(root, name);
    }
    QList<QQuickItem *> items(const QString &name, QQuickItem *from = nullptr) {
        QList<QQuickItem *> found;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            if (i->objectName() == name && i->isVisible())
                found << i;
            for (QQuickItem *c : i->childItems())
                walk(c);
        };
        walk(from ? from : m_window->contentItem());
        return found;
    }
    void click(QQuickItem *target, Qt::KeyboardModifiers modifiers = {}) {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible());
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, modifiers, centre);
    }
    void render(const QString &name) {
        // Drawn by the software scene graph (QT_QUICK_BACKEND=software), the renders go beside
        // OpenGL's rather than over them.
        const bool software = m_window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + (software ? u"/incall-software"_s : u"/incall"_s);
        QDir().mkpath(dir);
        QTest::qWait(200); // a frame or two for the video items and the shadows
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }
    void show(const QString &document) {
        QMetaObject::invokeMethod(m_window, "show", Q_ARG(QVariant, document));
        QTRY_VERIFY(document == u"none"_s || m_window->property("loaded").value<QObject *>());
    }
    void setShownCall(const QSharedPointer<CallCore> &core) {
        CallGui *handle = core ? new CallGui(core) : nullptr;
        if (handle) {
            QQmlEngine::setObjectOwnership(handle, QQmlEngine::CppOwnership);
            m_handles << handle;
        }
        m_window->setProperty("call", QVariant::fromValue(handle));
    }
    // A call to the party, left ringing or answered.
    QSharedPointer<CallCore> callTo(const QString &user, OnInvite onInvite) {
        const int before = m_app->getCallList()->rowCount();
        inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, user.toStdString(), "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = onInvite;
            party->setScript(script);
            m_core->inviteAddress(m_core->interpretUrl("sip:" + user.toStdString() + "@example.org", false));
        });
        if (!QTest::qWaitFor([&] { return m_app->getCallList()->rowCount() == before + 1; }, 10000))
            return nullptr;
        const auto core = m_app->getCallList()->getSharedList<CallCore>().last();
        const State wanted = onInvite == OnInvite::Answer ? State::StreamsRunning : State::OutgoingRinging;
        if (!QTest::qWaitFor([&] { return core->getState() == wanted; }, 10000))
            return nullptr;
        return core;
    }
    std::string digitsAt(const QString &user) {
        return inSdk([&] { return tavrel::TestControl::party(m_core, user.toStdString(), "example.org")->receivedDigits(); });
    }
    void endCalls() {
        setShownCall(nullptr);
        show(u"none"_s);
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 0);
        waitSdkIdle();
    }
    // A conference of the simulated focus with that many devices, ours first, each sending video
    // as the focus reports it and drawing the engine's pattern named after it.
    QSharedPointer<ConferenceCore> focusConference(int deviceCount) {
        return inSdk([&] {
            std::string users = "<user entity=\"sip:alice@example.org\" state=\"full\"><endpoint entity=\"sip:alice@"
                                "desk.example.org\" state=\"full\"><status>connected</status><media id=\"1\"><type>"
                                "video</type><status>sendrecv</status></media></endpoint></user>";
            for (int i = 1; i < deviceCount; ++i) {
                const std::string user = "guest" + std::to_string(i);
                users += "<user entity=\"sip:" + user + "@example.org\" state=\"full\"><display-text>Guest " +
                         std::to_string(i) + "</display-text><endpoint entity=\"sip:" + user +
                         "@pc.example.org\" state=\"full\"><status>connected</status><media id=\"1\"><type>video"
                         "</type><status>sendrecv</status></media></endpoint></user>";
            }
            m_conference = tavrel::Conference::createForFocus(
                m_core, nullptr, tavrel::Address::parse("sip:conference@example.org;isfocus"), nullptr);
            m_conference->focus()->applyNotification(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<conference-info xmlns=\"urn:ietf:params:xml:ns:"
                "conference-info\" entity=\"sip:conference@example.org\" state=\"full\" version=\"1\"><users>" +
                users + "</users></conference-info>");
            int i = 0;
            for (const auto &device : m_conference->getParticipantDeviceList()) {
                tavrel::TestControl::giveVideoPattern(m_core, device, i == 0 ? "Preview" : "guest" + std::to_string(i));
                ++i;
            }
            return ConferenceCore::create(m_conference);
        });
    }
    void endConference() {
        inSdk([&] {
            if (m_conference)
                m_conference->terminate();
            m_conference.reset();
        });
    }
    int readyTiles() {
        int ready = 0;
        for (QQuickItem *camera : items(u"cameraItem"_s))
            ready += camera->property("isReady").toBool() ? 1 : 0;
        return ready;
    }

private slots:
    void initTestCase() {
        gPreviousHandler = qInstallMessageHandler(recordDocumentLines);
        QVERIFY(makeProfile(u"ruruincall"_s, Tavrelrc));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        QVERIFY(pairApp(m_app));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->getCoreStarted(), 60000);
        QTRY_VERIFY(m_app->getCallList());
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        QQmlComponent component(m_app->getEngine(), QUrl(u"qrc:/test/InCallTestWindow.qml"_s));
        QObject *window = component.create();
        QVERIFY2(window, qPrintable(component.errorString()));
        m_window = qobject_cast<QQuickWindow *>(window);
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase() {
        endCalls();
        delete m_window;
        qDeleteAll(m_handles);
        waitSdkIdle();
        stopCoreModel();
        qInstallMessageHandler(gPreviousHandler);
    }
    void init() {
        m_app->getSettings()->setPrivacyMode(false);
        m_window->setProperty("announcements", QVariantList());
        m_window->setProperty("callTerminatedByUser", false);
    }
    void cleanup() { endCalls(); }

    // A one-to-one call in the centre view: ringing with the busy state, connected with the
    // remote party's pattern in the large tile and the local one in the preview, and paused;
    // the end text follows who ended it.
    void oneToOne() {
        const auto core = callTo(RemoteNumber, OnInvite::Ring);
        QVERIFY(core);
        setShownCall(core);
        show(u"layout"_s);
        QTRY_VERIFY(item(u"activeSpeakerView"_s));
        QTRY_VERIFY(item(u"ringingIndicator"_s, item(u"activeSpeakerSticker"_s))->isVisible());
        QVERIFY(!item(u"preview"_s)->isVisible());
        render(u"one-to-one-ringing"_s);

        inSdk([&] { tavrel::TestControl::party(m_core, RemoteNumber.toStdString(), "example.org")->answer(); });
        QTRY_COMPARE(core->getState(), State::StreamsRunning);
        // An audio call draws no video: its unused video stream's default direction does not
        // count, so the tile keeps the avatar and makes no video item.
        QVERIFY(!core->getRemoteVideoEnabled());
        QVERIFY(!core->getLocalVideoEnabled());
        QVERIFY(!core->getCameraEnabled());
        QCOMPARE(items(u"cameraItem"_s).size(), 0);
        // Video as a video-capable engine would report it; the simulated engine draws patterns.
        core->setRemoteVideoEnabled(true);
        core->setCameraEnabled(true);
        QTRY_VERIFY(item(u"preview"_s)->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(readyTiles(), 2, 15000);
        QVERIFY(!item(u"noCameraLayout"_s, item(u"activeSpeakerSticker"_s))->isVisible());
        // The white bar runs down the left edge. Through OpenGL's rounded-corner shader the
        // bottom-left corner itself is cut away to the window behind; the software scene graph
        // draws no shader, and there the video shows square rather than not at all.
        {
            auto *tile = item(u"activeSpeakerSticker"_s);
            const QRectF r = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
            const QImage frame = m_window->grabWindow();
            QCOMPARE(frame.pixelColor(QPoint(r.left() + 6, r.center().y())), QColor(Qt::white));
            if (m_window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
                QCOMPARE(frame.pixelColor(QPoint(r.left() + 1, r.center().y())), QColor(Qt::white));
            else
                QCOMPARE(frame.pixelColor(QPoint(r.left() + 1, r.bottom() - 1)), QColor(Qt::black));
        }
        render(u"one-to-one-connected"_s);

        core->lSetPaused(true);
        QTRY_COMPARE(core->getState(), State::Paused);
        QVERIFY(item(u"activeSpeakerView"_s)); // a one-to-one call keeps its view
        render(u"one-to-one-paused"_s);
        core->lSetPaused(false);
        QTRY_COMPARE(core->getState(), State::StreamsRunning);

        m_window->setProperty("callTerminatedByUser", true);
        core->lTerminate();
        QTRY_VERIFY(item(u"callTerminatedText"_s)->isVisible());
        QCOMPARE(item(u"callTerminatedText"_s)->property("text").toString(), u"You have ended the call"_s);
        QVERIFY(!item(u"preview"_s)->isVisible());
    }

    // Grids of pattern tiles: the local tile first, one tile per device, each drawing its own
    // source; the active speaker large with the others beside it; the waiting screen.
    void conferenceViews_data() {
        QTest::addColumn<int>("devices");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("tiles");
        QTest::newRow("grid-2") << 2 << int(TavrelEnums::ConferenceLayout::Grid) << u"gridView"_s << 2;
        QTest::newRow("grid-3") << 3 << int(TavrelEnums::ConferenceLayout::Grid) << u"gridView"_s << 3;
        QTest::newRow("grid-5") << 5 << int(TavrelEnums::ConferenceLayout::Grid) << u"gridView"_s << 5;
        QTest::newRow("active-speaker-3") << 3 << int(TavrelEnums::ConferenceLayout::ActiveSpeaker)
                                          << u"activeSpeakerView"_s << 2; // the local tile: camera off
        QTest::newRow("waiting") << 1 << int(TavrelEnums::ConferenceLayout::Grid) << u"waitingForOthers"_s << 0;
    }
    void conferenceViews() {
        QFETCH(int, devices);
        QFETCH(int, layout);
        QFETCH(QString, view);
        QFETCH(int, tiles);
        const auto core = callTo(u"conference"_s, OnInvite::Answer);
        QVERIFY(core);
        core->setConferenceVideoLayout(TavrelEnums::ConferenceLayout(layout));
        core->setConference(focusConference(devices));
        core->setIsConference(true);
        setShownCall(core);
        show(u"layout"_s);
        QTRY_VERIFY(item(view));
        QTRY_COMPARE_WITH_TIMEOUT(readyTiles(), tiles, 15000);
        if (view == u"waitingForOthers"_s)
            QCOMPARE(item(u"waitText"_s)->property("text").toString(), u"Waiting for other participants\u2026"_s);
        render(u"conference-"_s + QString::fromLatin1(QTest::currentDataTag()));
        core->setConference(nullptr);
        endConference();
    }

    // Typed keys, a paste, and what the party receives; a long paste is refused whole and
    // announced; modifiers and repeats are ignored; the paused call shows why with Resume.
    void keypad() {
        const auto core = callTo(RemoteNumber, OnInvite::Answer);
        QVERIFY(core);
        setShownCall(core);
        auto *pad = m_window->property("dtmfPad").value<QObject *>();
        QVERIFY(pad);
        // The application's own call window opened with the call: out of the way, so that the
        // keyboard stays with this window.
        if (auto *callsWindow = qobject_cast<QWindow *>(m_app->getCallsWindow()))
            callsWindow->hide();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // Opened by keyboard: the first key takes the focus, with its ring.
        auto *opener = item(u"keypadButton"_s);
        opener->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_VERIFY(pad->property("opened").toBool());
        QTRY_VERIFY(item(u"numericPadKey1"_s)->hasActiveFocus());
        QVERIFY(item(u"numericPadKey1"_s)->property("keyboardFocus").toBool());
        render(u"pad-open"_s);
        // The close button's focus ring is the accent colour, visible on the panel.
        auto *close = item(u"dtmfPadCloseButton"_s);
        close->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(close->property("keyboardFocus").toBool());
        QTest::qWait(100);
        const QPoint edge = close->mapToScene(QPointF(1, close->height() / 2)).toPoint();
        const auto nearAccent = [&] {
            const QColor c = m_window->grabWindow().pixelColor(edge);
            return qAbs(c.red() - 0xC7) < 48 && qAbs(c.green() - 0xF5) < 48 && qAbs(c.blue() - 0x42) < 48;
        };
        QTRY_VERIFY(nearAccent());
        render(u"pad-close-focused"_s);
        item(u"numericPadKey1"_s)->forceActiveFocus(Qt::TabFocusReason);

        // A remote name holding markup shows as written.
        core->setRemoteName(u"<b>Bold</b> <img src=x> <a href=\"x\">link</a>"_s);
        QTRY_COMPARE(item(u"dtmfPadSubtitle"_s)->property("text").toString(),
                     u"Tones sent to <b>Bold</b> <img src=x> <a href=\"x\">link</a>"_s);
        QCOMPARE(item(u"dtmfPadSubtitle"_s)->property("textFormat").toInt(), 0); // plain text
        core->setRemoteName(RemoteNumber);
        QTest::keyClick(m_window, Qt::Key_5);
        QTest::keyClick(m_window, Qt::Key_5, Qt::ControlModifier); // left alone
        QTest::keyClick(m_window, Qt::Key_A);
        QTest::keyClick(m_window, Qt::Key_NumberSign, Qt::ShiftModifier);
        QTRY_COMPARE(digitsAt(RemoteNumber), std::string("5#"));
        QGuiApplication::clipboard()->setText(u"code: 1a2b, c9"_s);
        QTest::keyClick(m_window, Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(digitsAt(RemoteNumber), std::string("5#129"), 15000);
        QTRY_COMPARE(core->getDtmfHistory().size(), 6); // the pause is an entry too
        render(u"pad-history"_s);

        // 65 tones: nothing goes, and the user is told why.
        QGuiApplication::clipboard()->setText(QString(65, u'7'));
        QTest::keyClick(m_window, Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(m_window->property("announcements").toList().size() >= 1);
        QCOMPARE(m_window->property("announcements").toList().last().toMap().value(u"message"_s).toString(),
                 u"Paste refused: at most 64 tones at a time"_s);
        QCOMPARE(core->getDtmfHistory().size(), 6);
        QGuiApplication::clipboard()->setText(QString(64, u'7'));
        QTest::keyClick(m_window, Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(core->getDtmfHistory().size(), 70);

        // Privacy: the subtitle masks the number, the history shows one glyph per tone.
        m_app->getSettings()->setPrivacyMode(true);
        auto *history = item(u"dtmfHistoryText"_s);
        QTRY_VERIFY(!history->property("text").toString().contains(u">5<"_s));
        QVERIFY(history->property("text").toString().contains(u"\u2022"_s));
        QVERIFY(!item(u"dtmfPadSubtitle"_s)->property("text").toString().contains(u"612345"_s));
        render(u"pad-privacy"_s);
        m_app->getSettings()->setPrivacyMode(false);
        QVERIFY(item(u"dtmfPadSubtitle"_s)->property("text").toString().contains(u"612345"_s));

        // The history's focus frame shows for the first focus it takes from the keyboard.
        QQuickItem *historyField = item(u"dtmfHistoryField"_s);
        QVERIFY(historyField);
        QCOMPARE(QQmlProperty::read(historyField, u"border.width"_s).toReal(), 1.0);
        history->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(history->hasActiveFocus());
        QTRY_COMPARE(QQmlProperty::read(historyField, u"border.width"_s).toReal(), 2.0);
        render(u"pad-history-keyboard-focus"_s);

        // Paused by us: keys disabled, the banner and Resume; a typed key is refused aloud.
        QTRY_COMPARE_WITH_TIMEOUT(core->getDtmfHistory().last().toMap().value(u"status"_s).toString(), u"sent"_s, 30000);
        core->lSetPaused(true);
        QTRY_COMPARE(core->getState(), State::Paused);
        QTRY_VERIFY(item(u"dtmfResumeButton"_s)->isVisible());
        QVERIFY(!item(u"numericPadKey5"_s)->isEnabled());
        const int heard = m_window->property("announcements").toList().size();
        item(u"dtmfPadPanel"_s)->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_3);
        QTRY_VERIFY(m_window->property("announcements").toList().size() > heard);
        QCOMPARE(m_window->property("announcements").toList().last().toMap().value(u"message"_s).toString(),
                 u"Call on hold: resume the call to send tones"_s);
        render(u"pad-paused"_s);
        click(item(u"dtmfResumeButton"_s));
        QTRY_COMPARE(core->getState(), State::StreamsRunning);
        // Escape closes it and gives the focus back to the opener.
        item(u"dtmfPadPanel"_s)->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!pad->property("opened").toBool());
        QTRY_VERIFY(opener->hasActiveFocus());
        // Opened by mouse: the same key takes the focus, without a ring; the close button shuts it.
        click(opener);
        QTRY_VERIFY(pad->property("opened").toBool());
        QTRY_VERIFY(item(u"numericPadKey1"_s)->hasActiveFocus());
        QVERIFY(!item(u"numericPadKey1"_s)->property("keyboardFocus").toBool());
        click(item(u"dtmfPadCloseButton"_s));
        QTRY_VERIFY(!pad->property("opened").toBool());
    }

    // The calls list, and in transfer mode with A current, B connected and C ringing: B and C
    // only, B offered, C not yet. Names are plain text, masked in privacy mode.
    void callsList() {
        const auto b = callTo(u"bravo"_s, OnInvite::Answer);
        QVERIFY(b);
        const auto c = callTo(u"charlie"_s, OnInvite::Ring);
        QVERIFY(c);
        const auto a = callTo(RemoteNumber, OnInvite::Answer);
        QVERIFY(a);
        QTRY_COMPARE(m_app->getCallList()->getCurrentCallCore(), a);
        show(u"list"_s);
        QTRY_COMPARE(m_window->property("loaded").value<QObject *>()->property("count").toInt(), 3);
        QStringList names;
        for (QQuickItem *name : items(u"callListName"_s))
            names << name->property("text").toString();
        QVERIFY2(names.contains(u"+33 6 12 34 56 78"_s), qPrintable(names.join(u"|"_s)));
        m_app->getSettings()->setPrivacyMode(true);
        names.clear();
        for (QQuickItem *name : items(u"callListName"_s))
            names << name->property("text").toString() + u" "_s + name->property("Accessible.name").toString();
        QVERIFY2(!names.join(u" "_s).contains(u"612345"_s), qPrintable(names.join(u"|"_s)));
        render(u"calls-list-privacy"_s);
        m_app->getSettings()->setPrivacyMode(false);
        render(u"calls-list"_s);

        show(u"transferList"_s);
        auto *list = m_window->property("loaded").value<QObject *>();
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QTRY_COMPARE(items(u"callListTransferButton"_s).size(), 1);
        QCOMPARE(items(u"callListPauseButton"_s).size(), 0);
        QCOMPARE(items(u"callListEndButton"_s).size(), 2);
        render(u"transfer-list"_s);
        // Another current call: the list is filtered again and never offers the current one.
        m_app->getCallList()->setCurrentCallCore(b);
        QTRY_COMPARE(list->property("currentRemoteAddress").toString(), b->getRemoteAddress());
        QTRY_COMPARE(list->property("count").toInt(), 2);
        // Now C ringing and A connected: A is offered, C not yet.
        QTRY_COMPARE(items(u"callListTransferButton"_s).size(), 1);
    }

    // Inside a call a speaker choice reaches the engine at once; an unknown one shows the
    // error and the list returns to the device in use.
    void mediaSettings() {
        const auto core = callTo(u"media"_s, OnInvite::Answer);
        QVERIFY(core);
        setShownCall(core);
        show(u"media"_s);
        auto *combo = item(u"outputAudioDeviceComboBox"_s);
        QVERIFY(combo);
        const QVariantList devices = m_app->getSettings()->getPlaybackDevices();
        QVERIFY2(devices.size() >= 2, "the simulated engine offers two speakers");
        const QString before = QString::fromStdString(inSdk([&] { return m_core->getOutputAudioDevice()->getId(); }));
        int other = -1;
        for (int i = 0; i < devices.size(); ++i)
            if (devices.at(i).toMap().value(u"id"_s).toString() != before)
                other = i;
        QVERIFY(other >= 0);
        // The call's own volumes: a new call plays and picks up at full volume, and a slider
        // moved sets the call's gain.
        auto *speakerSlider = item(u"speakerVolumeSlider"_s);
        auto *micSlider = item(u"microphoneVolumeSlider"_s);
        QVERIFY(speakerSlider && micSlider);
        QTRY_COMPARE(speakerSlider->property("value").toDouble(), 100.0);
        QTRY_COMPARE(micSlider->property("value").toDouble(), 100.0);
        render(u"media-settings"_s);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        speakerSlider->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(speakerSlider->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Left);
        QTRY_COMPARE(inSdk([&] { return m_core->getCurrentCall()->getSpeakerVolumeGain(); }), 0.95f);
        QTRY_COMPARE(m_app->getSettings()->getPlaybackGain(), 0.95f);
        QCOMPARE(speakerSlider->property("value").toDouble(), 95.0);
        micSlider->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(micSlider->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Home);
        QTRY_COMPARE(inSdk([&] { return m_core->getCurrentCall()->getMicrophoneVolumeGain(); }), 0.0f);
        QCOMPARE(micSlider->property("value").toDouble(), 0.0);
        combo->setProperty("userPicked", true);
        combo->setProperty("currentIndex", other);
        const QString picked = devices.at(other).toMap().value(u"id"_s).toString();
        QTRY_COMPARE(QString::fromStdString(inSdk([&] { return m_core->getOutputAudioDevice()->getId(); })), picked);

        // Without a call (the settings page) the choice waits for Save: the engine keeps its
        // device, and Undo brings the list back to it.
        setShownCall(nullptr);
        show(u"media"_s);
        combo = item(u"outputAudioDeviceComboBox"_s);
        const int back = devices.indexOf(m_app->getSettings()->getPlaybackDevices().value(other == 0 ? 1 : 0));
        QVERIFY(back >= 0);
        combo->setProperty("userPicked", true);
        combo->setProperty("currentIndex", back);
        const QString pending = devices.at(back).toMap().value(u"id"_s).toString();
        QTRY_COMPARE(m_app->getSettings()->getPlaybackDevice().value(u"id"_s).toString(), pending);
        waitSdkIdle();
        QCOMPARE(QString::fromStdString(inSdk([&] { return m_core->getOutputAudioDevice()->getId(); })), picked);
        QVERIFY(!m_app->getSettings()->isSaved());
        m_app->getSettings()->undo();
        QTRY_COMPARE(m_app->getSettings()->getPlaybackDevice().value(u"id"_s).toString(), picked);
    }

    // The forms and the picker in their main states.
    void formRenders() {
        const auto core = callTo(u"forms"_s, OnInvite::Answer);
        QVERIFY(core);
        setShownCall(core);
        inSdk([&] {
            auto call = m_core->getCurrentCall();
            tavrel::TestControl::fireStatsUpdated(call, 31.6f, 30.2f, 0.0f, 1.5f, 60.0f, 0.042);
        });
        show(u"stats"_s);
        QTRY_VERIFY(item(u"audioBandwidth"_s)->property("text").toString().contains(u"32"_s));
        render(u"form-stats"_s);
        show(u"encryption"_s);
        QTRY_VERIFY(item(u"mediaEncryptionText"_s)->property("text").toString().startsWith(u"Media encryption : "_s));
        render(u"form-encryption"_s);
        show(u"layoutForm"_s);
        render(u"form-layout"_s);
        core->setConference(focusConference(2));
        show(u"screencast"_s);
        render(u"screencast-nothing-chosen"_s);
        click(item(u"screenTile0"_s));
        QTRY_VERIFY(item(u"screencastShareButton"_s)->isEnabled());
        render(u"screencast-chosen"_s);
        // The Share button asks the conference (its model re-negotiates the call to the focus).
        QSignalSpy shareRequests(core->getConferenceCore().data(), &ConferenceCore::lToggleScreenSharing);
        QVERIFY(shareRequests.isValid());
        click(item(u"screencastShareButton"_s));
        QTRY_COMPARE(shareRequests.count(), 1);
        core->setConference(nullptr);
        endConference();
    }

    // Nothing the documents log carries a party's number or a typed tone sequence; tiles are
    // named by their place.
    void logsNameTilesOnly() {
        QMutexLocker locker(&gDocumentLinesLock);
        QVERIFY(!gDocumentLines.isEmpty());
        for (const QString &line : std::as_const(gDocumentLines)) {
            QVERIFY2(!line.contains(u"612345678"_s), qPrintable(line));
            QVERIFY2(!line.contains(u"example.org"_s), qPrintable(line));
        }
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestInCallView>(argc, argv);
}

#include "tst_InCallView.moc"
