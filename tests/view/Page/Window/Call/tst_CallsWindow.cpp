// The call window as the application opens it, over the signed-in application on the simulated
// network: driven by its controls' objectNames and keys, checked by what the simulated parties
// receive (invites, tones, holds, REFERs, hang-ups), by the calls' states and by the pages and
// texts the user sees; each main state is rendered for a person to look at.
#include "core/voicemaildrop/VoicemailDropCore.h"
#include "model/voicemail/Service.h"
#include "tests/view/Page/Window/Call/CallsWindowDriver.h"

#include <QPointer>
#include <QScopeGuard>

class TestCallsWindow : public QObject, private CallsWindowDriver {
    Q_OBJECT

    // The object names of the shown texts of the window whose digits hold these, in tree order.
    QStringList shownTextsWith(const QString &digitsWanted) {
        QStringList names;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
            if (!at->isVisible() || at->opacity() == 0)
                return;
            const QVariant value = at->property("text");
            if (value.isValid() && digits(value.toString()).contains(digitsWanted))
                names << at->objectName();
            for (QQuickItem *child : at->childItems())
                walk(child);
        };
        walk(window()->contentItem());
        return names;
    }

private slots:
    void initTestCase() { startCallsWindowApp(this, u"rurucallswindow"_s); }
    void cleanupTestCase() { stopCallsWindowApp(); }
    void init() { resetBeforeTest(); }
    void cleanup() { endAll(); }

    // An outgoing call through its states as the user sees them: ringing out, connected with
    // the party's name and the timer, held and resumed with the hold control (the party sees
    // the hold), tones from the pad and typed, two quick clicks on End sending one hang-up, and
    // the window closing itself after the user ended the call.
    void outgoingCallThroughItsStates() {
        const auto core = callOut(Remote);
        QVERIFY(core);
        QCOMPARE(window()->objectName(), u"callsWindow"_s);
        QTRY_COMPARE(text(u"callStatusText"_s), u"Outgoing call"_s);
        QVERIFY(!shown(u"acceptCallButton"_s));
        QVERIFY(shown(u"endCallButton"_s));
        QVERIFY(!shown(u"connectedCallButtons"_s));
        QVERIFY(!shown(u"callTimer"_s));
        QVERIFY(!shown(u"securityStateLayout"_s));
        QVERIFY(shown(u"dtmfPadButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"activeSpeakerView"_s), 10000); // the centre, built asynchronously
        render(u"ringing-out"_s);

        answer(Remote, core);
        QTRY_VERIFY(shown(u"connectedCallButtons"_s));
        QVERIFY2(digits(text(u"callStatusText"_s)).contains(u"33612345678"_s), qPrintable(text(u"callStatusText"_s)));
        QVERIFY(window()->title().contains(u"Call with"_s));
        QVERIFY(shown(u"callTimer"_s));
        QVERIFY(shown(u"securityStateLayout"_s));
        QVERIFY(shown(u"callCenterStrip"_s));
        // A party known only by its number: named in the header and once on its tile.
        QCOMPARE(shownTextsWith(u"33612345678"_s), (QStringList{u"callStatusText"_s, u"remotePartyCaptionName"_s}));
        render(u"connected"_s);

        click(u"pauseButton"_s);
        QTRY_COMPARE(core->getState(), State::Paused);
        auto p = party(Remote);
        QTRY_VERIFY(inSdk([&] { return p->heldByClient(); }));
        QTRY_COMPARE(text(u"callStatusText"_s), u"Call paused"_s);
        QCOMPARE(text(u"pauseButtonCaption"_s), u"Resume"_s);
        QVERIFY(!shown(u"callTimer"_s));
        render(u"on-hold"_s);
        // Typed on hold: nothing is sent.
        activate();
        QTest::keyClick(window(), Qt::Key_5);
        click(u"pauseButton"_s);
        QTRY_COMPARE(core->getState(), State::StreamsRunning);
        QTRY_VERIFY(!inSdk([&] { return p->heldByClient(); }));

        // The pad, and typed tones: a digit is sent, Ctrl+digit and letters are not, AltGr "#" is.
        click(u"dtmfPadButton"_s);
        QTRY_VERIFY(eval(u"callControlDock.dtmfPadPopup.opened"_s).toBool());
        render(u"pad"_s);
        click(u"numericPadKey1"_s);
        QTRY_COMPARE(QString::fromStdString(inSdk([&] { return p->receivedDigits(); })), u"1"_s);
        click(u"dtmfPadButton"_s);
        QTRY_VERIFY(!eval(u"callControlDock.dtmfPadPopup.visible"_s).toBool());
        activate();
        item(u"endCallButton"_s)->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_7, Qt::ControlModifier);
        QTest::keyClick(window(), 'a');
        QTest::keyClick(window(), Qt::Key_4);
        QTest::keyClick(window(), Qt::Key_NumberSign, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(QString::fromStdString(inSdk([&] { return p->receivedDigits(); })), u"14#"_s);

        QSignalSpy terminates(core.data(), &CallCore::lTerminate);
        QVERIFY(terminates.isValid());
        QQuickItem *end = item(u"endCallButton"_s);
        const QPoint centre = end->mapToScene(QPointF(end->width() / 2, end->height() / 2)).toPoint();
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre);
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 0);
        QCOMPARE(terminates.count(), 1);
        QCOMPARE(eval(u"callTerminatedByUser"_s).toBool(), true);
        // The list's haveCall reaches the window one turn later; then the close is on its way.
        QTRY_VERIFY(eval(u"autoCloseWindow.running"_s).toBool());
        QCOMPARE(eval(u"autoCloseWindow.interval"_s).toInt(), 1500);
        QVERIFY(!item(u"endCallButton"_s)->isEnabled()); // the dock waits for the close, disabled
        QTRY_COMPARE(text(u"callStatusText"_s), u"Call ended"_s);
        render(u"ended"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->getCallsWindow(), 5000);
    }

    // A call from the party, accepted in the call window: two quick clicks send one accept,
    // the call connects; the remote party's hang-up closes the window after the longer delay.
    void incomingCallAccepted() {
        auto p = party(u"bob"_s);
        inSdk([&] { p->call("alice", "example.org"); });
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 1);
        const auto core = coreAt(0);
        QTRY_COMPARE(core->getState(), State::IncomingReceived);
        QVERIFY(!m_app->getCallsWindow() || !window()->isVisible()); // ringing opens no window
        Utils::openCallsWindow(new CallGui(core));
        QTRY_VERIFY(window() && window()->isVisible());
        QTRY_VERIFY(shown(u"acceptCallButton"_s));
        QCOMPARE(text(u"callStatusText"_s), u"Incoming call"_s);
        QVERIFY(!shown(u"dtmfPadButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"activeSpeakerView"_s), 10000);
        render(u"incoming"_s);

        QSignalSpy accepts(core.data(), &CallCore::lAccept);
        QVERIFY(accepts.isValid());
        QQuickItem *accept = item(u"acceptCallButton"_s);
        const QPoint centre = accept->mapToScene(QPointF(accept->width() / 2, accept->height() / 2)).toPoint();
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre);
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(core->getState(), State::StreamsRunning);
        QCOMPARE(accepts.count(), 1);
        QCOMPARE(accepts.first().first().toBool(), false);
        QVERIFY(inSdk([&] { return p->inCall(); }));

        inSdk([&] { p->hangUp(); });
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 0);
        QTRY_VERIFY(eval(u"autoCloseWindow.running"_s).toBool());
        QCOMPARE(eval(u"autoCloseWindow.interval"_s).toInt(), 2500);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->getCallsWindow(), 6000);
    }

    // A call the application hands over stays shown once the handle the window showed before
    // (its own current call, written in QML) is deleted, as the collector does when nothing else
    // holds that handle: the window keeps its call while the call goes on.
    void handedOverCallOutlivesTheHandleShownBefore() {
        const auto core = callOut(u"bob"_s);
        QVERIFY(core);
        // The window's own current call, written in QML as the window does when it follows the list.
        QTRY_VERIFY(eval(u"callsModel.currentCall !== null"_s).toBool());
        QVERIFY(eval(u"(call = callsModel.currentCall) !== null"_s).toBool());
        const QPointer<QObject> shownBefore = window()->property("call").value<QObject *>();
        QVERIFY(shownBefore && !shownBefore->parent());
        auto *handedOver = new CallGui(core);
        QCOMPARE(m_app->getOrCreateCallsWindow(QVariant::fromValue(handedOver)), window());
        QCOMPARE(window()->property("call").value<QObject *>(), handedOver);
        delete shownBefore.data();
        QCOMPARE(window()->property("call").value<QObject *>(), handedOver);
        QVERIFY(eval(u"callCore !== null && callCore.state === TavrelEnums.CallState.OutgoingRinging"_s).toBool());
    }
    // The latches' releases that do not wait for an answer: an accept that is never answered
    // frees Accept again after its time-out, and another handle of the shown call frees both.
    void latchesReleaseThemselves() {
        auto p = party(u"carol"_s);
        inSdk([&] { p->call("alice", "example.org"); });
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 1);
        const auto core = coreAt(0);
        QTRY_COMPARE(core->getState(), State::IncomingReceived);
        Utils::openCallsWindow(new CallGui(core));
        QTRY_VERIFY(window() && window()->isVisible());
        shortLatches();
        // A lost accept: the request goes nowhere, the call keeps ringing.
        eval(u"acceptingCall = call"_s);
        QTRY_VERIFY(!item(u"acceptCallButton"_s)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(item(u"acceptCallButton"_s)->isEnabled(), 3000);
        // Another handle of the same call counts as another call.
        eval(u"terminatingCall = call"_s);
        QVERIFY(!item(u"endCallButton"_s)->isEnabled());
        auto *handle = new CallGui(core);
        QQmlEngine::setObjectOwnership(handle, QQmlEngine::CppOwnership);
        window()->setProperty("call", QVariant::fromValue(handle));
        QTRY_VERIFY(item(u"endCallButton"_s)->isEnabled());
        // End on a ringing call sends the hang-up, never a decline.
        QSignalSpy terminates(core.data(), &CallCore::lTerminate);
        QSignalSpy declines(core.data(), &CallCore::lDecline);
        click(u"endCallButton"_s);
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 0);
        QCOMPARE(terminates.count(), 1);
        QCOMPARE(declines.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->getCallsWindow(), 5000);
        delete handle;
    }

    // A second call opens the call list; the shown call ending leaves the window on the call
    // that remains, live; closing the window over calls asks first, Cancel keeps them and
    // Confirm ends every call.
    void secondCallAndClosing() {
        const auto first = callOut(u"dave"_s);
        QVERIFY(first);
        answer(u"dave"_s, first);
        const auto second = callOut(u"erin"_s);
        QVERIFY(second);
        QTRY_COMPARE(eval(u"callCount"_s).toInt(), 2);
        QTRY_COMPARE(loadedPage(), u"callListPanel"_s);
        QVERIFY(item(u"callListButton"_s)->property("checked").toBool());
        QCOMPARE(text(u"sidePanelTitle"_s), u"Call list"_s);
        render(u"page-call-list"_s);

        // The shown (second) call ends: the window stays and shows the first call, live.
        second->lTerminate();
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 1);
        QTRY_VERIFY(eval(u"call && call.core === callsModel.currentCall.core"_s).toBool());
        QVERIFY(window()->isVisible());
        QVERIFY(item(u"endCallButton"_s)->isEnabled());

        // Closing asks first.
        window()->close();
        QTRY_VERIFY(eval(u"terminateAllCallsDialog.opened"_s).toBool());
        QCOMPARE(eval(u"terminateAllCallsDialog.title"_s).toString(), u"End all current calls ?"_s);
        render(u"close-confirmation"_s);
        eval(u"terminateAllCallsDialog.secondButton.clicked()"_s);
        QTRY_VERIFY(!eval(u"terminateAllCallsDialog.visible"_s).toBool());
        QVERIFY(window()->isVisible());
        QCOMPARE(m_app->getCallList()->rowCount(), 1);
        window()->close();
        QTRY_VERIFY(eval(u"terminateAllCallsDialog.opened"_s).toBool());
        eval(u"terminateAllCallsDialog.firstButton.clicked()"_s);
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->getCallsWindow(), 5000);
    }

    // The main window closed during a call, with no tray to close to: the close is refused and
    // the Quit question shows over it, saying that quitting ends the call, with buttons that say
    // what they do and the focus on the one that keeps the call; it keeps the call and the
    // window. The tray menu's Quit asks the same. With no call left the question is the plain
    // one again.
    void mainWindowClosedDuringACallAsks() {
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        auto *main = qobject_cast<QQuickWindow *>(m_app->getMainWindow());
        QVERIFY(main);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        const auto question = [&] { return evalMain(u"!!quitQuestion && quitQuestion.visible"_s).toBool(); };
        QVERIFY(!question());
        main->close();
        QTRY_VERIFY(question());
        QVERIFY(main->isVisible());
        QCOMPARE(evalMain(u"quitQuestion ? quitQuestion.text : ''"_s).toString(), u"A call is in progress: quitting ends it"_s);
        QCOMPARE(evalMain(u"quitQuestion.firstButton.text"_s).toString(), u"End call and quit"_s);
        QCOMPARE(evalMain(u"quitQuestion.secondButton.text"_s).toString(), u"Keep the call"_s);
        // Enter by habit presses the button that keeps the call.
        QTRY_VERIFY(evalMain(u"quitQuestion.secondButton.focus && !quitQuestion.firstButton.focus"_s).toBool());
        QCOMPARE(core->getState(), State::StreamsRunning);
        // A second close while it asks adds no second question.
        QObject *asked = evalMain(u"quitQuestion"_s).value<QObject *>();
        main->close();
        QTest::qWait(300);
        QCOMPARE(evalMain(u"quitQuestion"_s).value<QObject *>(), asked);
        QVERIFY(main->isVisible());
        evalMain(u"quitQuestion.secondButton.clicked()"_s);
        QTRY_VERIFY(!question());
        QVERIFY(main->isVisible());
        QCOMPARE(core->getState(), State::StreamsRunning);
        QCOMPARE(m_app->getCallList()->rowCount(), 1);

        // The tray menu's Quit asks the same question in the main window and ends nothing. (Its
        // handler, called as the menu's entry calls it: a tray icon made here would outlive the
        // fixture, which never shuts the application down.)
        m_app->quitFromTray();
        QTRY_VERIFY(question());
        QCOMPARE(evalMain(u"quitQuestion.text"_s).toString(), u"A call is in progress: quitting ends it"_s);
        QVERIFY(main->isVisible());
        evalMain(u"quitQuestion.secondButton.clicked()"_s);
        QTRY_VERIFY(!question());
        QCOMPARE(core->getState(), State::StreamsRunning);
        QCOMPARE(m_app->getCallList()->rowCount(), 1);

        // No call left: the options menu's plain question, with the dialog's own buttons.
        core->lTerminate();
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 0);
        evalMain(u"askToQuit()"_s);
        QTRY_VERIFY(question());
        QCOMPARE(evalMain(u"quitQuestion.text"_s).toString(), u"Quit RururarEzov?"_s);
        QCOMPARE(evalMain(u"quitQuestion.firstButton.text"_s).toString(), u"Confirm"_s);
        QCOMPARE(evalMain(u"quitQuestion.secondButton.text"_s).toString(), u"Cancel"_s);
        evalMain(u"quitQuestion.secondButton.clicked()"_s);
        QTRY_VERIFY(!question());
        QVERIFY(main->isVisible());
    }

    // The security line and the check of a ZRTP call whose code is not verified yet, and the
    // banner of a recording made by the other party: its name masked in privacy mode, no stop.
    void securityAndRecordingBanners() {
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        QTRY_COMPARE(text(u"encryptionStatusText"_s), u"Encrypted connection"_s);
        QVERIFY(shown(u"encryptedEdgeBadge"_s));
        const auto sdkCall = inSdk([&] { return m_core->getCalls().front(); });
        inSdk([&] { tavrel::TestControl::fireEncryptionChanged(sdkCall, tavrel::MediaEncryption::ZRTP, "4d2a", {"a1b2", "4d2a", "9f00"}, "4d2a", false); });
        QTRY_COMPARE(text(u"encryptionStatusText"_s), u"Validation required"_s);
        QVERIFY(!shown(u"encryptedEdgeBadge"_s)); // the edge badge is for SRTP only
        QTRY_VERIFY(eval(u"zrtpValidation.opened"_s).toBool());
        render(u"zrtp-check"_s);
        eval(u"zrtpValidation.close()"_s);
        QTRY_VERIFY(!eval(u"zrtpValidation.visible"_s).toBool());

        QVERIFY(!shown(u"screenSharingOrRecordBanner"_s));
        inSdk([&] { tavrel::TestControl::fireRemoteRecording(sdkCall, true); });
        QTRY_VERIFY(shown(u"screenSharingOrRecordBanner"_s));
        QVERIFY2(text(u"recordBannerText"_s).endsWith(u" records the call"_s), qPrintable(text(u"recordBannerText"_s)));
        QVERIFY(digits(text(u"recordBannerText"_s)).contains(u"33612345678"_s));
        QVERIFY(!shown(u"stopRecordingButton"_s));
        QVERIFY(!shown(u"recordingIndicator"_s)); // the strip marks this side's recording only
        m_app->getSettings()->setPrivacyMode(true);
        QTRY_VERIFY(!digits(text(u"recordBannerText"_s)).contains(u"3361234"_s));
        render(u"remote-recording"_s);
        inSdk([&] { tavrel::TestControl::fireRemoteRecording(sdkCall, false); });
        QTRY_VERIFY(!shown(u"screenSharingOrRecordBanner"_s));
    }

    // The security line says what the call's media has, not what was asked: on the simulated
    // engine the media runs as the offer and the answer agree, so an encryption answered in the
    // clear leaves the call unencrypted, and it never reads as an unverified ZRTP call nor shows
    // the edge badge.
    void securityLineFollowsTheMedia_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("answeredInClear");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("badge");
        using E = tavrel::MediaEncryption;
        QTest::newRow("none asked") << int(E::None) << false << u"Unencrypted call"_s << false;
        QTest::newRow("SRTP agreed") << int(E::SRTP) << false << u"Encrypted connection"_s << true;
        QTest::newRow("SRTP answered in the clear") << int(E::SRTP) << true << u"Unencrypted call"_s << false;
        QTest::newRow("ZRTP agreed, not verified") << int(E::ZRTP) << false << u"Validation required"_s << false;
        QTest::newRow("ZRTP answered in the clear") << int(E::ZRTP) << true << u"Unencrypted call"_s << false;
    }
    void securityLineFollowsTheMedia() {
        QFETCH(int, asked);
        QFETCH(bool, answeredInClear);
        QFETCH(QString, line);
        QFETCH(bool, badge);
        // Not mandatory: a call answered in the clear goes on, unencrypted (a mandatory one is
        // refused with 488, another story).
        const auto before = inSdk([&] { return m_core->getMediaEncryption(); });
        const bool mandatory = inSdk([&] { return m_core->isMediaEncryptionMandatory(); });
        const auto restore = qScopeGuard([&] {
            inSdk([&] {
                m_core->setMediaEncryption(before);
                m_core->setMediaEncryptionMandatory(mandatory);
            });
        });
        inSdk([&] {
            m_core->setMediaEncryption(tavrel::MediaEncryption(asked));
            m_core->setMediaEncryptionMandatory(false);
        });
        const QString user = u"media%1%2"_s.arg(asked).arg(answeredInClear);
        const auto core = callOut(user);
        QVERIFY(core);
        auto p = party(user);
        if (answeredInClear) {
            // The party's answer to this very offer, without its keys or hash: plain RTP.
            const std::string offer = inSdk([&] { return p->invites().back().body(); });
            QString plain;
            for (const QString &sdpLine : QString::fromStdString(offer).split(u"\r\n"_s)) {
                if (sdpLine.startsWith(u"a=crypto"_s) || sdpLine.startsWith(u"a=zrtp"_s) || sdpLine.startsWith(u"a=fingerprint"_s) ||
                    sdpLine.startsWith(u"a=setup"_s))
                    continue;
                QString kept = sdpLine;
                kept.replace(u"RTP/SAVP"_s, u"RTP/AVP"_s);
                plain += kept.isEmpty() ? QString() : kept + u"\r\n"_s;
            }
            inSdk([&] {
                auto script = p->script();
                script.answerSdp = plain.toStdString();
                p->setScript(script);
            });
        }
        answer(user, core);
        QTRY_VERIFY(shown(u"securityStateLayout"_s));
        QTRY_COMPARE(text(u"encryptionStatusText"_s), line);
        // Settled: the same a while on, and the badge only on a live SRTP call.
        QTest::qWait(500);
        QCOMPARE(text(u"encryptionStatusText"_s), line);
        QCOMPARE(shown(u"encryptedEdgeBadge"_s), badge);
        render(u"security-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u','));
        if (!badge)
            eval(u"zrtpValidation.close()"_s);
    }

    // The small things of the window a user notices: no red "poor" mark before the call has been
    // rated (ringing, on hold), one "Encrypted connection" in the header, the keypad named as
    // its caption, and no tooltip laid over the big timer.
    void detailsOfTheScreens() {
        const auto core = callOut(Remote);
        QVERIFY(core);
        const auto noPoorMark = [&]() -> bool {
            const QColor tint = item(u"openStatisticPanelButton"_s)->property("contentImageColor").value<QColor>();
            return !shown(u"callQualityIndicator"_s) && tint != QColor(eval(u"DefaultStyle.danger_500_main"_s).value<QColor>());
        };
        QTRY_VERIFY(shown(u"callCenterStrip"_s));
        QVERIFY2(noPoorMark(), "ringing");
        answer(Remote, core);
        QTRY_VERIFY(shown(u"connectedCallButtons"_s));
        QTRY_COMPARE(text(u"encryptionStatusText"_s), u"Encrypted connection"_s);
        QTRY_VERIFY(shown(u"encryptedEdgeBadge"_s));
        QList<QQuickItem *> all;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            if (!i->isVisible())
                return;
            all << i;
            for (QQuickItem *c : i->childItems())
                walk(c);
        };
        walk(item(u"headerItem"_s));
        int encrypted = 0;
        for (QQuickItem *i : std::as_const(all))
            encrypted += i->property("text").toString() == u"Encrypted connection"_s ? 1 : 0;
        QCOMPARE(encrypted, 1);
        QCOMPARE(item(u"dtmfPadButton"_s)->property("toolTipText").toString(), u"Keypad"_s);

        // Each tooltip under the pointer stays off the big timer.
        activate();
        const auto rectOf = [](QQuickItem *i) { return QRectF(i->mapToScene(QPointF(0, 0)), i->size()); };
        const QRectF timer = rectOf(item(u"bigCallTimer"_s));
        for (const QString &hovered : {u"audioMicrophoneButton"_s, u"dtmfPadButton"_s, u"audioDevicesButton"_s,
                                       u"pauseButton"_s, u"transferCallButton"_s, u"endCallButton"_s, u"callQualityIndicator"_s}) {
            QQuickItem *target = item(hovered);
            QVERIFY2(target && target->isVisible(), qPrintable(hovered));
            QTest::mouseMove(window(), target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
            // The tooltip shown for the control, where it is drawn (its background in the overlay).
            const auto shownTip = [&]() -> QRectF {
                for (QObject *child : target->findChildren<QObject *>()) {
                    if (!child->inherits("QQuickToolTip") || !child->property("opened").toBool())
                        continue;
                    auto *drawn = child->property("background").value<QQuickItem *>();
                    if (drawn && drawn->width() > 0)
                        return rectOf(drawn);
                }
                return {};
            };
            QTRY_VERIFY2_WITH_TIMEOUT(!shownTip().isNull(), qPrintable(hovered), 3000);
            QTest::qWait(100); // placed once its size is known
            QVERIFY2(!shownTip().intersects(timer), qPrintable(hovered));
            if (hovered == u"callQualityIndicator"_s)
                render(u"quality-tooltip"_s);
            QTest::mouseMove(window(), QPoint(5, window()->height() / 2));
            QTRY_VERIFY(shownTip().isNull());
        }

        click(u"pauseButton"_s);
        QTRY_COMPARE(core->getState(), State::Paused);
        QTRY_VERIFY2(noPoorMark(), "on hold");
        render(u"details-on-hold"_s);
    }

    // Each opener toggles its page with its title; a second opener swaps the page and unchecks
    // the first opener, and the page comes back as tall as before; Escape closes and gives the
    // focus back to the opener; Tab stays inside.
    void sidePanelPages_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("transfer") << u"transferCallButton"_s << u"callTransferPanel"_s << u"Transfer %1 to\u2026"_s;
        QTest::newRow("new call") << u"newCallButton"_s << u"newCallPanel"_s << u"New call"_s;
        QTest::newRow("call list") << u"callListButton"_s << u"callListPanel"_s << u"Call list"_s;
        QTest::newRow("audio") << u"audioDevicesButton"_s << u"settingsPanel"_s << u"Settings"_s;
        QTest::newRow("statistics") << u"openStatisticPanelButton"_s << u"statsPanel"_s << u"Statistics"_s;
        QTest::newRow("encryption") << u"encryptionStatusText"_s << u"encryptionPanel"_s << u"Encryption"_s;
        QTest::newRow("agent mode") << u"agentModeButton"_s << u"agentModePanel"_s << u"Agent mode"_s;
    }
    void sidePanelPages() {
        QFETCH(QString, opener);
        QFETCH(QString, page);
        QFETCH(QString, title);
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        QTRY_VERIFY(shown(u"connectedCallButtons"_s));
        activate();
        click(opener);
        QTRY_COMPARE(loadedPage(), page);
        QVERIFY(panelVisible());
        QTRY_VERIFY(shown(u"sidePanelTitle"_s) || title.isEmpty());
        if (title.contains(u"%1"_s))
            QVERIFY2(text(u"sidePanelTitle"_s).startsWith(u"Transfer "_s), qPrintable(text(u"sidePanelTitle"_s)));
        else
            QCOMPARE(text(u"sidePanelTitle"_s), title);
        // Focus went into the page, and Tab keeps it there.
        QTRY_VERIFY(eval(u"rightPanel.isInside(activeFocusItem)"_s).toBool());
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(window(), Qt::Key_Tab);
            QVERIFY2(eval(u"rightPanel.isInside(activeFocusItem)"_s).toBool(), "Tab left the side panel");
        }
        render(u"page-"_s + page);
        const qreal height = eval(u"rightPanel.contentLoader.item.height"_s).toReal();
        QVERIFY(height > 0);
        // Another opener swaps the page and unchecks the dock toggle.
        click(u"newCallButton"_s == opener ? u"callListButton"_s : u"newCallButton"_s);
        QTRY_VERIFY(loadedPage() != page);
        if (item(opener)->property("checkable").toBool())
            QVERIFY(!item(opener)->property("checked").toBool());
        click(opener);
        QTRY_COMPARE(loadedPage(), page);
        // Loaded again, the page is as tall as the first time.
        QTRY_COMPARE(eval(u"rightPanel.contentLoader.item.height"_s).toReal(), height);
        // Escape: closed, page gone, every toggle unchecked, focus back on the opener.
        QTRY_VERIFY(eval(u"rightPanel.isInside(activeFocusItem)"_s).toBool());
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!panelVisible());
        QCOMPARE(loadedPage(), QString());
        for (const QString &toggle : {u"transferCallButton"_s, u"newCallButton"_s, u"callListButton"_s, u"audioDevicesButton"_s,
                                      u"agentModeButton"_s})
            QVERIFY2(!item(toggle)->property("checked").toBool(), qPrintable(toggle));
        // A button opener has the focus back; the encryption line is a text a click does not focus.
        if (opener != u"encryptionStatusText"_s)
            QTRY_VERIFY(item(opener)->hasActiveFocus());
    }

    // The new-call page's keypad opens from the search bar's dialer button each time the page
    // is opened: after the page was closed, and after a call placed from the keypad closed it.
    void newCallPageKeypadEachTime() {
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        useGate();
        QTRY_VERIFY(shown(u"connectedCallButtons"_s));
        activate();
        const QString second = u"0698765432"_s;
        party(second);
        // The page's keypad popup that is open, if any.
        const auto openPad = [&]() -> QObject * {
            for (QObject *pad : window()->findChildren<QObject *>(u"newCallNumericPad"_s))
                if (pad->property("opened").toBool())
                    return pad;
            return nullptr;
        };
        // The page opened from the dock (in place of the panel's page, if any), then its keypad
        // from the search bar's dialer button.
        const auto openKeypad = [&]() -> QString {
            click(u"newCallButton"_s);
            if (!QTest::qWaitFor([&] { return loadedPage() == u"newCallPanel"_s; }, kWait))
                return u"no new-call page"_s;
            click(u"newCallSearchBarDialerButton"_s);
            if (!QTest::qWaitFor([&] { return openPad() && shown(u"numericPadCallButton"_s); }, kWait))
                return u"the keypad did not open"_s;
            if (!item(u"newCallSearchBarDialerButton"_s)->property("checked").toBool())
                return u"the dialer button is not checked"_s;
            return {};
        };

        QCOMPARE(openKeypad(), QString());
        render(u"page-newCallPanel-keypad"_s);
        // The dock's toggle closes the page with its keypad open.
        click(u"newCallButton"_s);
        QTRY_VERIFY(!panelVisible());
        QTRY_VERIFY(!shown(u"numericPadCallButton"_s));

        // Opened anew after the page was closed.
        QCOMPARE(openKeypad(), QString());
        for (const QChar c : second)
            click(u"numericPadKey"_s + c);
        QTRY_COMPARE(eval(u"rightPanel.contentLoader.item.contentItem.searchBar.text"_s).toString(), second);
        click(u"numericPadCallButton"_s);
        QTRY_COMPARE(invites(second), 1);
        // The second call's list takes the page's place; answered, the call holds the first.
        QTRY_COMPARE(loadedPage(), u"callListPanel"_s);
        QTRY_VERIFY(!openPad());
        QTRY_VERIFY(coreAt(1));
        answer(second, coreAt(1));
        QTRY_VERIFY(shown(u"connectedCallButtons"_s));

        // And after a call placed from the keypad closed the page.
        QCOMPARE(openKeypad(), QString());
        for (const QChar c : u"12"_s)
            click(u"numericPadKey"_s + c);
        QTRY_COMPARE(eval(u"rightPanel.contentLoader.item.contentItem.searchBar.text"_s).toString(), u"12"_s);
        render(u"page-newCallPanel-keypad-again"_s);
    }

    // The new-call page dials whom its field names, as the transfer page reads it: a number by
    // Return, an extension and a contact (by its number) by the Call button, each through the
    // window's gate, which stops a blocked number; a word nobody matches calls nobody.
    void newCallPageDialsWhatIsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<int>("decision");
        QTest::addColumn<QString>("called"); // empty: nobody is invited
        QTest::newRow("number by Return") << u"0698765431"_s << true << int(Decision::Allow) << u"0698765431"_s;
        QTest::newRow("extension by the Call button") << u"agent2"_s << false << int(Decision::Allow) << u"agent2"_s;
        QTest::newRow("extension by Return") << u"agent2"_s << true << int(Decision::Allow) << u"agent2"_s;
        QTest::newRow("contact by name") << u"Erin"_s << false << int(Decision::Allow) << u"1004"_s;
        QTest::newRow("blocked number") << u"0698765431"_s << true << int(Decision::BlockDnc) << QString();
        QTest::newRow("nobody") << u"hello world!!"_s << true << int(Decision::Allow) << QString();
    }
    void newCallPageDialsWhatIsTyped() {
        QFETCH(QString, typed);
        QFETCH(bool, byReturn);
        QFETCH(int, decision);
        QFETCH(QString, called);
        clearContacts();
        storeContact(u"Erin Field"_s, u"sip:erin@example.org"_s, u"1004"_s);
        for (const QString &user : {u"0698765431"_s, u"agent2"_s, u"1004"_s})
            party(user);
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        useGate();
        m_gate->decision = Decision(decision);
        QTRY_VERIFY(shown(u"connectedCallButtons"_s));
        click(u"newCallButton"_s);
        QTRY_COMPARE(loadedPage(), u"newCallPanel"_s);
        typeInto(u"newCallSearchBarInput"_s, typed);
        const int before = called.isEmpty() ? 0 : invites(called);
        QVERIFY2(shown(u"newCallSearchBarCallButton"_s), "the page has no Call button");
        if (typed == u"hello world!!"_s) {
            QTRY_VERIFY(eval(u"rightPanel.contentLoader.item.contentItem.typed.contactSearchSettled"_s).toBool());
            QVERIFY(!item(u"newCallSearchBarCallButton"_s)->isEnabled());
        } else {
            QTRY_VERIFY(item(u"newCallSearchBarCallButton"_s)->isEnabled());
        }
        if (QTest::currentDataTag() == QByteArray("extension by the Call button"))
            render(u"page-newCallPanel-typed"_s);
        if (byReturn)
            QTest::keyClick(window(), Qt::Key_Return);
        else
            click(u"newCallSearchBarCallButton"_s);
        if (called.isEmpty()) {
            QTest::qWait(500);
            QCOMPARE(m_app->getCallList()->rowCount(), 1);
            return;
        }
        QTRY_COMPARE(invites(called), before + 1);
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 2);
    }

    // The statistics page opened with the mouse draws no focus frame around its first line;
    // a line reached with Tab shows its frame.
    void statisticsFocusFrameFromTheKeyboardOnly() {
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        QTRY_VERIFY(shown(u"connectedCallButtons"_s));
        inSdk([&] { tavrel::TestControl::fireStatsUpdated(m_core->getCurrentCall(), 31.6f, 30.2f, 0.0f, 1.5f, 60.0f, 0.042); });
        const auto frameShown = [&](const QString &line) {
            QQuickItem *text = item(line);
            if (!text || text->childItems().isEmpty())
                return false;
            return text->childItems().constFirst()->isVisible();
        };
        activate();
        click(u"openStatisticPanelButton"_s);
        QTRY_COMPARE(loadedPage(), u"statsPanel"_s);
        QTRY_VERIFY(!text(u"audioCodec"_s).isEmpty());
        // Opened again with its lines filled: the host hands the first line the focus.
        click(u"openStatisticPanelButton"_s);
        QTRY_VERIFY(!panelVisible());
        click(u"openStatisticPanelButton"_s);
        QTRY_COMPARE(loadedPage(), u"statsPanel"_s);
        QTRY_VERIFY2(item(u"audioCodec"_s)->hasActiveFocus(),
                     qPrintable(window()->activeFocusItem() ? window()->activeFocusItem()->objectName() : u"none"_s));
        QVERIFY(!frameShown(u"audioCodec"_s));
        render(u"page-statsPanel-lines"_s);
        QTest::keyClick(window(), Qt::Key_Tab);
        QTRY_VERIFY(item(u"audioBandwidth"_s)->hasActiveFocus());
        QVERIFY(frameShown(u"audioBandwidth"_s));
        QVERIFY(!frameShown(u"audioCodec"_s));
    }

    // The agent-mode page over the application's agent-mode client for the shown call: its
    // button asks again to close it, another page unchecks the button, and a conference has no
    // button at all.
    void agentModePage() {
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        QTRY_VERIFY(shown(u"agentModeButton"_s));
        QVERIFY(eval(u"!!AppCpp.agentModeClient"_s).toBool());
        click(u"agentModeButton"_s);
        QTRY_COMPARE(loadedPage(), u"agentModePanel"_s);
        QVERIFY(item(u"agentModeButton"_s)->property("checked").toBool());
        QCOMPARE(eval(u"rightPanel.contentLoader.item.callId"_s).toString(), core->getCallId());
        QVERIFY(eval(u"rightPanel.contentLoader.item.client === AppCpp.agentModeClient"_s).toBool());
        QCOMPARE(eval(u"rightPanel.contentLoader.item.width"_s).toReal(), eval(u"rightPanel.contentLoader.width"_s).toReal());
        QCOMPARE(eval(u"rightPanel.contentLoader.item.availableHeight"_s).toReal(), eval(u"rightPanel.contentItemHeight"_s).toReal());
        QTRY_VERIFY(eval(u"rightPanel.contentLoader.item.availableHeight > 0"_s).toBool());
        render(u"page-agentModePanel-open"_s);
        // Asked again: the panel closes and the button is no longer checked.
        click(u"agentModeButton"_s);
        QTRY_VERIFY(!panelVisible());
        QVERIFY(!item(u"agentModeButton"_s)->property("checked").toBool());
        // Another page while it shows: the button unchecks, and asking again brings it back.
        click(u"agentModeButton"_s);
        QTRY_COMPARE(loadedPage(), u"agentModePanel"_s);
        click(u"openStatisticPanelButton"_s);
        QTRY_COMPARE(loadedPage(), u"statsPanel"_s);
        QVERIFY(!item(u"agentModeButton"_s)->property("checked").toBool());
        click(u"agentModeButton"_s);
        QTRY_COMPARE(loadedPage(), u"agentModePanel"_s);
        QVERIFY(panelVisible());
        // The panel's close button: nothing stays checked.
        eval(u"rightPanel.visible = false"_s);
        QVERIFY(!item(u"agentModeButton"_s)->property("checked").toBool());
        // In a conference the button goes.
        window()->setProperty("isConference", true);
        QTRY_VERIFY(!shown(u"agentModeButton"_s));
        window()->setProperty("isConference", false);
        QTRY_VERIFY(shown(u"agentModeButton"_s));
    }

    // The supervision bar shows on the supervision leg only (the session active with that call's
    // id), with the session's controller, and the DTMF pad goes on that call; a session for
    // another call, one with no call id, or none leave the call as it was.
    void supervisionBarOnTheSupervisionLeg() {
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        QTRY_VERIFY(shown(u"dtmfPadButton"_s));
        auto p = party(Remote);
        const std::string digitsBefore = inSdk([&] { return p->receivedDigits(); });
        SupervisorCallSession *session = m_app->getSupervisor()->session();
        struct Case {
            const char *name;
            bool bound;
            QString callId;
            bool barShown;
        };
        const QList<Case> cases{{"none", false, QString(), false},
                                {"another call", true, u"some-other-call"_s, false},
                                {"no call id", true, QString(), false},
                                {"the shown call", true, core->getCallId(), true}};
        for (const Case &c : cases) {
            ScriptedDtmfPort port;
            port.id = c.callId;
            if (c.bound)
                QVERIFY2(session->bind(&port), c.name);
            QTRY_VERIFY2(shown(u"supervisorModeBar"_s) == c.barShown, c.name);
            QVERIFY2(shown(u"dtmfPadButton"_s) == !c.barShown, c.name);
            QCOMPARE(eval(u"supervisorModeBar.controller === (SupervisorCpp.session.active && supervisorModeBar.visible"
                          " ? SupervisorCpp.session.controller : null)"_s)
                         .toBool(),
                     true);
            if (c.barShown) {
                QVERIFY(eval(u"supervisorModeBar.controller === SupervisorCpp.session.controller"_s).toBool());
                QVERIFY(shown(u"supervisorListen"_s));
                render(u"supervision-leg"_s);
                QQuickItem *bar = item(u"supervisorModeBar"_s);
                QQuickItem *strip = item(u"callCenterStrip"_s);
                QQuickItem *column = bar->parentItem();
                const qreal wanted = eval(u"supervisorModeBar.Layout.preferredWidth"_s).toReal();
                QVERIFY2(wanted > 0 && wanted < column->width(), qPrintable(QString::number(wanted)));
                QCOMPARE(bar->width(), wanted);
                // Centred in the main column, between the centre area and the in-call strip.
                const qreal barCentre = bar->x() + bar->width() / 2;
                QVERIFY2(qAbs(barCentre - column->width() / 2) <= 1,
                         qPrintable(u"bar %1+%2 in %3"_s.arg(bar->x()).arg(bar->width()).arg(column->width())));
                QVERIFY(bar->y() + bar->height() <= strip->y());
                // A typed digit goes nowhere on the supervision leg.
                activate();
                QTest::keyClick(window(), Qt::Key_4);
            }
            session->unbind();
            QTRY_VERIFY2(!shown(u"supervisorModeBar"_s), c.name);
            QTRY_VERIFY(shown(u"dtmfPadButton"_s));
        }
        QCOMPARE(inSdk([&] { return p->receivedDigits(); }), digitsBefore);
    }

    // In full screen, Escape and Return leave it and still reach the focused control: Escape
    // closes the side page, Return in the transfer field transfers.
    void fullScreenKeysGoOn() {
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        party(u"1002"_s);
        click(u"audioDevicesButton"_s);
        QTRY_COMPARE(loadedPage(), u"settingsPanel"_s);
        window()->showFullScreen();
        QTRY_COMPARE(window()->visibility(), QWindow::FullScreen);
        activate();
        QTRY_VERIFY(eval(u"rightPanel.isInside(activeFocusItem)"_s).toBool());
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(window()->visibility() != QWindow::FullScreen);
        QTRY_VERIFY(!panelVisible());

        click(u"transferCallButton"_s);
        QTRY_COMPARE(loadedPage(), u"callTransferPanel"_s);
        typeInto(u"transferTargetInput"_s, u"1002"_s);
        QTRY_VERIFY(item(u"blindTransferNowButton"_s)->isEnabled());
        window()->showFullScreen();
        QTRY_COMPARE(window()->visibility(), QWindow::FullScreen);
        activate();
        QTRY_VERIFY(item(u"transferTargetInput"_s)->hasActiveFocus());
        auto p = party(Remote);
        const size_t refersBefore = inSdk([&] { return p->referTargets().size(); });
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(window()->visibility() != QWindow::FullScreen);
        QTRY_COMPARE(inSdk([&] { return p->referTargets().size(); }), refersBefore + 1);
        QVERIFY(QString::fromStdString(inSdk([&] { return p->referTargets().back(); })).contains(u"1002"_s));
    }

    // A call the far end refuses says why, in the window and in the history's words, and the
    // window keeps the reason in view longer than a normal end; the history row gives the same
    // reason, and the "Not connected" tab counts and lists it.
    // The voicemail drop stands beside a call we placed, above the call's timer and never over
    // it, its line's one campaign chosen already; an incoming call has none.
    void voicemailDropAboveTheTimer() {
        inSdk([&] {
            auto config = m_core->getConfig();
            config->setBool("voicemail_drop", "enabled", true);
            config->setString("voicemail_drop", "organization_id", "org");
            config->setString("voicemail_drop", "campaign_ids", "c1");
            config->setString("voicemail_drop", "management", "agents");
        });
        const auto restore = qScopeGuard([&] {
            inSdk([&] {
                auto config = m_core->getConfig();
                config->setBool("voicemail_drop", "enabled", false);
                config->setString("voicemail_drop", "campaign_ids", "");
            });
        });
        VoicemailDropCore *drop = m_app->voicemail();
        QVERIFY(drop);
        drop->setRole(inSdk([&] { return Voicemail::Service::accountKey(m_core->getDefaultAccount()); }), u"agent"_s, true);
        QTRY_COMPARE(drop->state().value(u"campaign"_s).toString(), u"c1"_s);
        const auto call = callOut(u"henry"_s);
        QVERIFY(call);
        QTRY_VERIFY(shown(u"voicemailControls"_s));
        answer(u"henry"_s, call);
        QQuickItem *pane = item(u"voicemailControls"_s);
        QQuickItem *timer = item(u"bigCallTimer"_s);
        QVERIFY(pane && timer);
        QTRY_VERIFY(pane->isVisible() && timer->isVisible() && pane->height() > 0);
        const auto areas = [&] {
            return std::make_pair(pane->mapRectToScene(QRectF(0, 0, pane->width(), pane->height())),
                                  timer->mapRectToScene(QRectF(0, 0, timer->width(), timer->height())));
        };
        QTRY_VERIFY2(!areas().first.intersects(areas().second),
                     qPrintable(u"the drop at %1-%2, the timer at %3-%4"_s.arg(areas().first.top()).arg(areas().first.bottom())
                                    .arg(areas().second.top()).arg(areas().second.bottom())));
        render(u"voicemail-drop-above-the-timer"_s);
        endAll();

        auto ivan = party(u"ivan"_s);
        inSdk([&] { ivan->call("alice", "example.org"); });
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 1);
        const auto incoming = coreAt(0);
        QTRY_COMPARE(incoming->getState(), State::IncomingReceived);
        Utils::openCallsWindow(new CallGui(incoming));
        QTRY_VERIFY(window() && window()->isVisible());
        QTRY_VERIFY(shown(u"acceptCallButton"_s));
        QTest::qWait(200);
        QVERIFY(!shown(u"voicemailControls"_s));
    }

    void failedCallGivesItsReason_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("busy") << 486 << u"Busy"_s;
        QTest::newRow("declined") << 603 << u"Rejected"_s;
        QTest::newRow("not found") << 404 << u"Not found"_s;
    }
    void failedCallGivesItsReason() {
        QFETCH(int, code);
        QFETCH(QString, reason);
        const QString user = u"+3361000%1"_s.arg(code);
        auto p = party(user);
        inSdk([&] {
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Refuse;
            script.refuseCode = code;
            script.delayMs = 1500;
            p->setScript(script);
        });
        // The window made ahead, with its reason kept in view until the test has looked: on a
        // loaded machine the first window of a run is built slower than the refusal comes.
        QVERIFY(m_app->getOrCreateCallsWindow(QVariant()));
        const int closeMs = eval(u"failedCallCloseMs"_s).toInt();
        window()->setProperty("failedCallCloseMs", 120000);
        // Placed below the screens, as a click-to-call would.
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl("sip:" + user.toStdString() + "@example.org", false)); });
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 0, kWait);
        QVERIFY(window());
        // The centre is built asynchronously, slowly on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(text(u"callTerminatedText"_s), reason, kWait);
        QCOMPARE(text(u"callStatusText"_s), u"Call failed"_s);
        QTRY_VERIFY(eval(u"autoCloseWindow.running"_s).toBool());
        // The failure's delay, which by default is longer than a normal end's 2.5 s.
        QCOMPARE(eval(u"autoCloseWindow.interval"_s).toInt(), 120000);
        QVERIFY2(closeMs > 2500, qPrintable(QString::number(closeMs)));
        if (code == 486)
            render(u"failed-busy"_s);
        // The same timer closes it, sooner here. The window hears of the end twice (the call's
        // state, then the list without the call) and each restarts the timer with the failure's
        // delay; the second may come after this line, so the delay itself is shortened too.
        window()->setProperty("failedCallCloseMs", 200);
        eval(u"autoCloseWindow.interval = 200"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->getCallsWindow(), kWait);

        // The history, on the calls tab of the main window: the row's reason and the tab.
        evalMain(u"mainWindow.mainPage().tabbar.currentIndex = 0"_s);
        QTRY_VERIFY_WITH_TIMEOUT(mainItem(u"historyNotConnectedTab"_s), kWait);
        QTRY_VERIFY2_WITH_TIMEOUT(mainOutcomes().filter(QRegularExpression(u"^"_s + reason)).size() > 0,
                                  qPrintable(mainOutcomes().join(u" | "_s)), kWait);
        const QString tab = mainItem(u"historyNotConnectedTab"_s)->property("text").toString();
        QVERIFY2(!tab.endsWith(u"(0)"_s), qPrintable(tab));
        QQuickItem *notConnected = mainItem(u"historyNotConnectedTab"_s);
        const QPoint centre = notConnected->mapToScene(QPointF(notConnected->width() / 2, notConnected->height() / 2)).toPoint();
        QTest::mouseClick(qobject_cast<QQuickWindow *>(m_app->getMainWindow()), Qt::LeftButton, {}, centre);
        QTRY_VERIFY2_WITH_TIMEOUT(mainOutcomes().filter(QRegularExpression(u"^"_s + reason)).size() > 0,
                                  qPrintable(mainOutcomes().join(u" | "_s)), kWait);
        if (code == 404) {
            auto *main = qobject_cast<QQuickWindow *>(m_app->getMainWindow());
            const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/callswindow"_s;
            QTest::qWait(150);
            QVERIFY(main->grabWindow().save(dir + u"/history-not-connected.png"_s));
        }
        evalMain(u"mainWindow.mainPage().tabbar.currentIndex = 0"_s);
    }

    // Privacy mode masks the party on the title, the header and the transfer page's title, and
    // follows a live switch; a name with markup is drawn as written.
    void maskingAndPlainText() {
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        click(u"transferCallButton"_s);
        QTRY_COMPARE(loadedPage(), u"callTransferPanel"_s);
        const QString number = u"33612345678"_s;
        QTRY_VERIFY2(digits(window()->title()).contains(number), qPrintable(window()->title()));
        QVERIFY(digits(text(u"sidePanelTitle"_s)).contains(number));
        m_app->getSettings()->setPrivacyMode(true);
        QTRY_VERIFY2(!digits(window()->title()).contains(u"3361234"_s), qPrintable(window()->title()));
        QVERIFY2(!digits(text(u"callStatusText"_s)).contains(u"3361234"_s), qPrintable(text(u"callStatusText"_s)));
        QVERIFY2(!digits(text(u"sidePanelTitle"_s)).contains(u"3361234"_s), qPrintable(text(u"sidePanelTitle"_s)));
        QVERIFY(digits(text(u"callStatusText"_s)).endsWith(u"678"_s)); // the last three stay
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"activeSpeakerView"_s), 10000);
        render(u"privacy"_s);
        m_app->getSettings()->setPrivacyMode(false);
        QTRY_VERIFY(digits(window()->title()).contains(number));
        core->setRemoteName(u"<b>Eve</b>"_s);
        // The name held since the connection changes at the next connection; the title at once.
        QTRY_VERIFY(window()->title().contains(u"<b>Eve</b>"_s));
        QCOMPARE(item(u"callStatusText"_s)->property("textFormat").toInt(), int(Qt::PlainText));
    }

    // The more-options menu outside a conference: full screen, speaker, settings (recordings off
    // by default); the speaker entry sends one request per click; settings opens the page.
    void moreOptionsMenu() {
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        click(u"callMoreOptionsButton"_s);
        QTRY_VERIFY(shown(u"settingsEntry"_s));
        QVERIFY(shown(u"fullScreenEntry"_s));
        QVERIFY(shown(u"speakerEntry"_s));
        QVERIFY(!shown(u"recordEntry"_s));
        QVERIFY(!shown(u"changeLayoutEntry"_s));
        render(u"more-options"_s);
        click(u"speakerEntry"_s);
        QTRY_VERIFY(core->getSpeakerMuted());
        QCOMPARE(text(u"speakerEntry"_s), u"Activate speaker"_s);
        QVERIFY(shown(u"speakerEntry"_s)); // the menu stays open
        click(u"speakerEntry"_s);
        QTRY_VERIFY(!core->getSpeakerMuted());
        click(u"settingsEntry"_s);
        QTRY_COMPARE(loadedPage(), u"settingsPanel"_s);
        QTRY_VERIFY(!shown(u"settingsEntry"_s));
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestCallsWindow>(argc, argv);
}

#include "tst_CallsWindow.moc"
