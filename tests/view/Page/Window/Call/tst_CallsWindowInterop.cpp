// The call window over real peers: the core owner with its own policy (TLS line at kamailio,
// mandatory SRTP), the demo's number (sipp) called and the demo's caller (sipp) calling in,
// checked by the messages sipp traced.
#include "tests/view/Page/Window/Call/CallsWindowDriver.h"

class TestCallsWindowInterop : public QObject, private CallsWindowDriver {
    Q_OBJECT

private slots:
    void initTestCase() { startCallsWindowApp(this, u"rurucallswindowinterop"_s); }
    void cleanupTestCase() { stopCallsWindowApp(); }
    void init() { resetBeforeTest(); }
    void cleanup() { endAll(); }

    // A number that rings until the caller gives up: the ringing window, then End, which
    // cancels the call at the far end. The window's first opening can take a loaded machine
    // longer than any ring a number would give before answering.
    void ringingWindowCancels() {
        SippPeer ringer;
        callDemoPeer(ringer, u"demo-ringer.xml"_s, {});
        if (QTest::currentTestFailed())
            return;
        const auto core = coreAt(0);
        QTRY_COMPARE_WITH_TIMEOUT(core->getState(), State::OutgoingRinging, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(text(u"callStatusText"_s), u"Outgoing call"_s, kWait);
        QVERIFY(shown(u"endCallButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"activeSpeakerView"_s), kWait); // the centre, built asynchronously
        render(u"interop-ringing-out"_s);
        click(u"endCallButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 0, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(received(ringer.messages(), u"CANCEL"_s), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(received(ringer.messages(), u"ACK"_s), 1, kWait); // the 487's
    }

    // The demo's number called from the line and driven in the window: connected after its
    // ring, held and resumed (sipp sees the re-INVITEs), tones from the pad and typed (INFOs at
    // sipp), a transfer through the gate that the number reports done ("Call forwarded"), the
    // hang-up.
    void callToTheDemoNumber() {
        SippPeer number;
        callDemoPeer(number, u"demo-number.xml"_s, rtpEchoArguments(freeSippMediaPorts()));
        if (QTest::currentTestFailed())
            return;
        const auto core = coreAt(0);
        useGate();
        QTRY_COMPARE_WITH_TIMEOUT(core->getState(), State::StreamsRunning, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"connectedCallButtons"_s), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(text(u"encryptionStatusText"_s), u"Encrypted connection"_s, kWait);
        render(u"interop-connected"_s);

        click(u"pauseButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(core->getState(), State::Paused, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(text(u"callStatusText"_s), u"Call paused"_s, kWait);
        render(u"interop-on-hold"_s);
        click(u"pauseButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(core->getState(), State::StreamsRunning, kWait);
        // The first INVITE, the hold (sendonly) and the resume.
        QTRY_VERIFY_WITH_TIMEOUT(received(number.messages(), u"INVITE"_s) >= 3, kWait);
        QVERIFY2(number.messages().contains(u"a=sendonly"_s), qPrintable(number.messages()));

        click(u"dtmfPadButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(eval(u"callControlDock.dtmfPadPopup.opened"_s).toBool(), kWait);
        click(u"numericPadKey1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(received(number.messages(), u"INFO"_s), 1, kWait);
        click(u"dtmfPadButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!eval(u"callControlDock.dtmfPadPopup.visible"_s).toBool(), kWait);
        activate();
        item(u"endCallButton"_s)->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_4);
        QTest::keyClick(window(), Qt::Key_NumberSign, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(received(number.messages(), u"INFO"_s), 3, kWait);
        const QString trace = number.messages();
        for (const QString &signal : {u"Signal=1"_s, u"Signal=4"_s, u"Signal=#"_s})
            QVERIFY2(trace.contains(signal), qPrintable(signal));

        click(u"transferCallButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(loadedPage(), u"callTransferPanel"_s, kWait);
        typeInto(u"transferTargetInput"_s, u"1002"_s);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"blindTransferNowButton"_s)->isEnabled(), kWait);
        click(u"blindTransferNowButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(received(number.messages(), u"REFER"_s), 1, kWait);
        QVERIFY(QRegularExpression(u"Refer-To: *<?sips?:1002@"_s).match(number.messages()).hasMatch());
        auto *mainWindow = qobject_cast<QQuickWindow *>(m_app->getMainWindow());
        QVERIFY(mainWindow);
        QTRY_VERIFY_WITH_TIMEOUT(QQmlExpression(qmlContext(mainWindow), mainWindow,
                                                u"popupLayout.popupList.some(p => p.title === \"Call forwarded\")"_s)
                                     .evaluate()
                                     .toBool(),
                                 kWait);

        if (m_app->getCallList()->rowCount() > 0 && window() && item(u"endCallButton"_s)->isEnabled())
            click(u"endCallButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 0, kWait);
        QVERIFY2(number.finishedWithSuccess(), qPrintable(number.output()));
        QCOMPARE(received(number.messages(), u"BYE"_s), 1);
    }

    // A far party behind kamailio that refuses with 486: the window gives the reason that
    // answer carried, in the history's words, and keeps it in view.
    void refusedCallGivesItsReason() {
        const QString folder = m_dir.filePath(u"refusing"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString scenario = uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="busy">
  <recv request="INVITE" crlf="true"/>
  <send><![CDATA[
SIP/2.0 180 Ringing
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:far@[local_ip]:[local_port]>
Content-Length: 0

]]></send>
  <pause milliseconds="1500"/>
  <send><![CDATA[
SIP/2.0 486 Busy Here
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
  <recv request="ACK"/>
</scenario>
)"_s;
        SippPeer far;
        QVERIFY2(far.start(folder, scenario, {}, {}), qPrintable(far.error()));
        const std::string address = RealLineWorld::farAddress(far.port()).toStdString();
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl(address, false)); });
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(text(u"callTerminatedText"_s), u"Busy"_s, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(text(u"callStatusText"_s), u"Call failed"_s, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(eval(u"autoCloseWindow.running"_s).toBool(), kWait);
        QCOMPARE(eval(u"autoCloseWindow.interval"_s).toInt(), eval(u"failedCallCloseMs"_s).toInt());
        render(u"interop-failed-busy"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 0, kWait);
        QVERIFY2(far.finishedWithSuccess(), qPrintable(far.output()));
    }

    // The demo's caller calling the line: the call is accepted in the window, connects with its
    // SRTP, and End in the window hangs up (sipp's call ends with success).
    void callFromTheDemoCaller() {
        const QString folder = m_dir.filePath(u"caller"_s);
        QVERIFY(QDir().mkpath(folder));
        SippPeer caller;
        const QString scenario = demoScenario(u"demo-caller.xml"_s);
        QVERIFY(!scenario.isEmpty());
        QVERIFY2(caller.start(folder, scenario, m_world.kamailioUdpAddress(),
                              m_world.callerArguments() + rtpEchoArguments(freeSippMediaPorts())),
                 qPrintable(caller.error()));
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 1, kWait);
        const auto core = coreAt(0);
        QTRY_COMPARE_WITH_TIMEOUT(core->getState(), State::IncomingReceived, kWait);
        Utils::openCallsWindow(new CallGui(core));
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"acceptCallButton"_s), kWait);
        QCOMPARE(text(u"callStatusText"_s), u"Incoming call"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"activeSpeakerView"_s), kWait);
        render(u"interop-incoming"_s);
        click(u"acceptCallButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(core->getState(), State::StreamsRunning, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"connectedCallButtons"_s), kWait);
        render(u"interop-incoming-connected"_s);
        click(u"endCallButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 0, kWait);
        QVERIFY2(caller.finishedWithSuccess(), qPrintable(caller.output()));
        const QString trace = caller.messages();
        QVERIFY2(QRegularExpression(u"SIP/2.0 200 OK[\\s\\S]*a=crypto:"_s).match(trace).hasMatch(), qPrintable(trace));
        QCOMPARE(received(trace, u"BYE"_s), 1);
    }

private:
    // A demo SIP peer started as the service "bob" with that scenario, called from the line, its
    // call's window shown.
    void callDemoPeer(SippPeer &peer, const QString &scenarioFile, const QStringList &arguments) {
        const QString folder = m_dir.filePath(QFileInfo(scenarioFile).completeBaseName());
        QVERIFY(QDir().mkpath(folder));
        const QString scenario = demoScenario(scenarioFile);
        QVERIFY(!scenario.isEmpty());
        QVERIFY2(peer.start(folder, scenario, {}, QStringList{u"-s"_s, u"bob"_s} + arguments), qPrintable(peer.error()));
        const std::string far = RealLineWorld::farAddress(peer.port()).toStdString();
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl(far, false)); });
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), kWait);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestCallsWindowInterop>(argc, argv);
}

#include "tst_CallsWindowInterop.moc"
