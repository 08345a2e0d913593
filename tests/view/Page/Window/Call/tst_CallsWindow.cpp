// The call window as the application opens it, over the signed-in application on the simulated
// network: driven by its controls' objectNames and keys, checked by what the simulated parties
// receive (invites, tones, holds, REFERs, hang-ups), by the calls' states and by the pages and
// texts the user sees; each main state is rendered for a person to look at.
// Built with RURU_REAL_ENGINE (labelled interop), the same window runs over real peers instead:
// the core owner with its own policy (TLS line at kamailio, mandatory SRTP), the demo's number
// (sipp) called and the demo's caller (sipp) calling in, checked by the messages sipp traced.
#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "core/predial/PreDialCore.h"
#include "core/setting/SettingsCore.h"
#include "core/supervisor/SupervisorCore.h"
#include "model/tool/ToolModel.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedCallParty.h"
#include "tests/app/ScriptedGate.h"
#include "tests/core/supervisor/ScriptedDtmfPort.h"
#include "tests/support/AppOnPrivateBus.h"
#ifdef RURU_REAL_ENGINE
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/RealLineWorld.h"
#include "tests/support/SippPeer.h"
#endif
#include "tests/support/RoleForTests.h"
#include "tests/support/SignedInAppFixture.h"
#include "tool/Utils.h"

#include <QDir>
#include <functional>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace Qt::StringLiterals;
using State = TavrelEnums::CallState;
using Decision = PreDialGate::Decision;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";
const QString Remote = u"+33612345678"_s;
#ifdef RURU_REAL_ENGINE
// Real peers while the rest of the suite runs beside them: long waits, each over as soon as its
// condition holds.
constexpr int kWait = 30000;
#else
constexpr int kWait = 10000;
#endif
} // namespace

class TestCallsWindow : public QObject, private SignedInAppFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    std::shared_ptr<ScriptedGate> m_gate = std::make_shared<ScriptedGate>();
    PreDialCore *m_preDial = nullptr;
#ifdef RURU_REAL_ENGINE
    QTemporaryDir m_dir;
    RealLineWorld m_world;

    // A scenario of the demo's SIP peers, as the demo runs them.
    static QString demoScenario(const QString &file) {
        QFile scenario(QFileInfo(RealLineWorld::callerScenarioFile()).dir().filePath(file));
        return scenario.open(QIODevice::ReadOnly) ? QString::fromUtf8(scenario.readAll()) : QString();
    }
    // The requests of that method in sipp's trace of what it received.
    static int received(const QString &messages, const QString &method) {
        const QRegularExpression request(u"message received[^\\n]*\\n+"_s + method + u" sip:"_s);
        int count = 0;
        for (auto it = request.globalMatch(messages); it.hasNext(); it.next())
            ++count;
        return count;
    }
#endif

    QQuickWindow *window() { return qobject_cast<QQuickWindow *>(m_app->getCallsWindow()); }
    static QQuickItem *findIn(QQuickItem *from, const QString &name, QQuickItem **hidden) {
        if (!from)
            return nullptr;
        if (from->objectName() == name) {
            if (from->isVisible())
                return from;
            if (!*hidden)
                *hidden = from;
        }
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = findIn(child, name, hidden))
                return found;
        return nullptr;
    }
    // The shown item of that name, else a hidden one; popups included (they sit in the overlay).
    QQuickItem *item(const QString &name) {
        QQuickWindow *w = window();
        if (!w)
            return nullptr;
        QQuickItem *root = w->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        QQuickItem *hidden = nullptr;
        QQuickItem *found = findIn(root, name, &hidden);
        return found ? found : hidden;
    }
    bool shown(const QString &name) {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    QVariant eval(const QString &expression) {
        if (!window())
            return {};
        QQmlExpression e(qmlContext(window()), window(), expression);
        const QVariant value = e.evaluate();
        if (e.hasError())
            qWarning() << e.error().toString();
        return value;
    }
    QString text(const QString &name) {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    // The shown item of that name in the main window, else a hidden one.
    QQuickItem *mainItem(const QString &name) {
        auto *main = qobject_cast<QQuickWindow *>(m_app->getMainWindow());
        if (!main)
            return nullptr;
        QQuickItem *root = main->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        QQuickItem *hidden = nullptr;
        QQuickItem *found = findIn(root, name, &hidden);
        return found ? found : hidden;
    }
    // The reason lines of the history rows shown in the main window.
    QStringList mainOutcomes() {
        QStringList texts;
        auto *main = qobject_cast<QQuickWindow *>(m_app->getMainWindow());
        if (!main)
            return texts;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
            if (at->objectName() == u"historyOutcome"_s && at->isVisible())
                texts << at->property("text").toString();
            for (QQuickItem *child : at->childItems())
                walk(child);
        };
        walk(main->contentItem());
        return texts;
    }
    QVariant evalMain(const QString &expression) {
        auto *main = qobject_cast<QQuickWindow *>(m_app->getMainWindow());
        QQmlExpression e(qmlContext(main), main, expression);
        const QVariant value = e.evaluate();
        if (e.hasError())
            qWarning() << e.error().toString();
        return value;
    }
    int toasts() { return eval(u"popupLayout.popupList.length"_s).toInt(); }
    static QString digits(const QString &text) {
        QString only;
        for (const QChar c : text)
            if (c.isDigit())
                only += c;
        return only;
    }
    QString loadedPage() { return eval(u"rightPanel.loadedPageName()"_s).toString(); }
    bool panelVisible() { return eval(u"rightPanel.visible"_s).toBool(); }
    void click(const QString &name) {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(u"no item "_s + name));
        QTRY_VERIFY2_WITH_TIMEOUT(target->isVisible() && target->isEnabled(), qPrintable(name), kWait);
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre);
    }
    void activate() {
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }
    void typeInto(const QString &field, const QString &typed) {
        activate();
        QQuickItem *input = item(field);
        QVERIFY2(input, qPrintable(field));
        input->forceActiveFocus(Qt::MouseFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(input->hasActiveFocus(), kWait);
        for (const QChar c : typed)
            QTest::keyClick(window(), c.toLatin1());
        QTRY_COMPARE_WITH_TIMEOUT(input->property("text").toString(), typed, kWait);
    }
    void render(const QString &name) {
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/callswindow"_s;
        QDir().mkpath(dir);
        QTest::qWait(150); // a frame for the icons and the layout
        QVERIFY(window());
        const QImage image = window()->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }
    QSharedPointer<CallCore> coreAt(int index) {
        const auto list = m_app->getCallList()->getSharedList<CallCore>();
        return index < list.size() ? list.at(index) : nullptr;
    }
    // An outgoing call to the party placed below the screens, as a click-to-call would: the
    // application opens the call window with it.
    QSharedPointer<CallCore> callOut(const QString &user) {
        party(user);
        const int before = m_app->getCallList()->rowCount();
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl("sip:" + user.toStdString() + "@example.org", false)); });
        if (!QTest::qWaitFor([&] { return m_app->getCallList()->rowCount() == before + 1; }, 10000))
            return nullptr;
        const auto core = m_app->getCallList()->getSharedList<CallCore>().last();
        if (!QTest::qWaitFor([&] { return core->getState() == State::OutgoingRinging && window() && window()->isVisible(); }, 10000))
            return nullptr;
        return core;
    }
    void answer(const QString &user, const QSharedPointer<CallCore> &core) {
        auto p = party(user);
        inSdk([&] { p->answer(); });
        QTRY_COMPARE_WITH_TIMEOUT(core->getState(), State::StreamsRunning, kWait);
    }
    void endAll() {
        if (m_app->getCallList()->rowCount() > 0) {
            inSdk([&] { m_core->terminateAllCalls(); });
            QTRY_COMPARE_WITH_TIMEOUT(callsNb(), 0, kWait);
            QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 0, kWait);
        }
        // The window closes itself once the list is empty.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->getCallsWindow(), kWait);
        waitSdkIdle();
    }
    // The window's latch times, short for the tests that wait them out.
    void shortLatches() {
        for (const char *name : {"terminateLatchTimeoutMs", "acceptLatchTimeoutMs", "transferLatchTimeoutMs", "mergeLatchTimeoutMs"})
            window()->setProperty(name, 400);
        window()->setProperty("pendingActionNoticeMs", 600);
    }
    void useGate() { window()->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial)); }
    void clearContacts() {
        inSdk([&] {
            const auto contacts = ToolModel::getAppFriendList()->getFriends();
            for (const auto &contact : contacts)
                contact->remove();
        });
    }
    // Opens the transfer page on a connected call to Remote and types the text into its field.
    QSharedPointer<CallCore> transferPageWith(const QString &typed) {
        const auto core = callOut(Remote);
        if (!core)
            return nullptr;
        answer(Remote, core);
        useGate();
        click(u"transferCallButton"_s);
        if (!QTest::qWaitFor([&] { return loadedPage() == u"callTransferPanel"_s; }, kWait))
            return nullptr;
        typeInto(u"transferTargetInput"_s, typed);
        return core;
    }

private slots:
    void initTestCase() {
#ifdef RURU_REAL_ENGINE
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_world.start(m_dir.path()), qPrintable(m_world.error()));
        QVERIFY(makeProfile(u"rurucallswindowinterop"_s, RealLineWorld::tavrelrc()));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        QVERIFY(pairApp(m_app));
        QTRY_VERIFY(m_app->getCoreStarted());
        QVERIFY(inSdk([&] { return m_world.addLine(*m_core) != nullptr; }));
        // Tones leave by SIP INFO as well (the demo's number takes them so): sipp's trace counts them.
        inSdk([&] { m_core->setUseInfoForDtmf(true); });
        QTRY_VERIFY_WITH_TIMEOUT(m_app->getMainWindow(), 60000);
        QTRY_VERIFY(m_app->getCallList());
        QTRY_COMPARE_WITH_TIMEOUT(defaultAccountState(), tavrel::RegistrationState::Ok, 30000);
#else
        startSignedInApp(m_app, u"rurucallswindow"_s, Tavrelrc);
        if (QTest::currentTestFailed())
            return;
#endif
        m_preDial = new PreDialCore(m_gate, nullptr, this);
        PreDialGate::setShared(m_gate);
        // A supervisor with every call-centre feature: the agent-mode button and the
        // supervision bar's three modes can show.
        QVERIFY(RoleForTests::showRole(u"supervisor"_s, QJsonObject{{u"listen"_s, true}, {u"whisper"_s, true},
                                                                     {u"barge"_s, true}, {u"agentPanel"_s, true}}));
    }
    void cleanupTestCase() {
        if (m_app && m_app->getCallList())
            endAll();
        stopCoreModel();
#ifdef RURU_REAL_ENGINE
        m_world.stop();
#endif
    }
    void init() {
        m_gate->decision = Decision::Allow;
        m_app->getSettings()->setPrivacyMode(false);
    }
    void cleanup() { endAll(); }

#ifdef RURU_REAL_ENGINE
    // The demo's number called from the line and driven in the window: ringing, connected, held
    // and resumed (sipp sees the re-INVITEs), tones from the pad and typed (INFOs at sipp), a
    // transfer through the gate that the number reports done ("Call forwarded"), the hang-up.
    void callToTheDemoNumber() {
        const QString folder = m_dir.filePath(u"number"_s);
        QVERIFY(QDir().mkpath(folder));
        SippPeer number;
        QString scenario = demoScenario(u"demo-number.xml"_s);
        QVERIFY(!scenario.isEmpty());
        // The number answers after a ring of 1.5 s, less than a loaded machine may take to open
        // the window: here it rings long enough for the ringing window to be seen.
        const QString demoRing = u"<pause milliseconds=\"1500\"/>"_s;
        QVERIFY(scenario.contains(demoRing));
        scenario.replace(demoRing, u"<pause milliseconds=\"8000\"/>"_s);
        QVERIFY2(number.start(folder, scenario, {}, QStringList{u"-s"_s, u"bob"_s} + rtpEchoArguments(freeUdpPort())),
                 qPrintable(number.error()));
        const std::string far = RealLineWorld::farAddress(number.port()).toStdString();
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl(far, false)); });
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 1, kWait);
        const auto core = coreAt(0);
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), kWait);
        useGate();
        QTRY_COMPARE_WITH_TIMEOUT(core->getState(), State::OutgoingRinging, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(text(u"callStatusText"_s), u"Outgoing call"_s, kWait);
        QVERIFY(shown(u"endCallButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"activeSpeakerView"_s), kWait); // the centre, built asynchronously
        render(u"interop-ringing-out"_s);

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
                              m_world.callerArguments() + rtpEchoArguments(freeUdpPort())),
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
#else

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

    // A meeting joined through the waiting room with an empty address: the error names it and no
    // call starts; closing the window from the waiting room with no call is accepted and brings
    // the in-call view back for the next showing.
    void meetingWithEmptyAddress() {
        QObject *created = m_app->getOrCreateCallsWindow();
        QVERIFY(created);
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QCOMPARE(eval(u"middleItemStackView.currentItem.objectName"_s).toString(), u"inCallItem"_s);
        eval(u"setupConference(null)"_s);
        QTRY_COMPARE(eval(u"middleItemStackView.currentItem.objectName"_s).toString(), u"waitingRoom"_s);
        QVERIFY(!shown(u"callControlDock"_s));
        QVERIFY(!shown(u"callCenterStrip"_s));
        const int before = toasts();
        eval(u"joinConference(\"\", { \"microEnabled\": true, \"localVideoEnabled\": false })"_s);
        QTRY_COMPARE(toasts(), before + 1);
        QCOMPARE(eval(u"popupLayout.popupList[popupLayout.popupList.length - 1].description"_s).toString(),
                 u"Meeting could not start: its address is empty."_s);
        QCOMPARE(eval(u"popupLayout.popupList[popupLayout.popupList.length - 1].isSuccess"_s).toBool(), false);
        QTest::qWait(200);
        QCOMPARE(m_app->getCallList()->rowCount(), 0);
        window()->close();
        QTRY_COMPARE(eval(u"middleItemStackView.currentItem.objectName"_s).toString(), u"inCallItem"_s);
        QVERIFY(!eval(u"terminateAllCallsDialog.visible"_s).toBool());
        m_app->closeCallsWindow();
    }

    // Two connected calls merged from the call list: one merge request, the conference closes the
    // call list and frees the merge; End in that conference ends its calls one by one and no
    // other: the request to end every call is not sent.
    void mergeThenEndConference() {
        const auto first = callOut(u"frank"_s);
        QVERIFY(first);
        answer(u"frank"_s, first);
        const auto second = callOut(u"grace"_s);
        QVERIFY(second);
        answer(u"grace"_s, second);
        QTRY_COMPARE(loadedPage(), u"callListPanel"_s);
        QTRY_VERIFY(eval(u"callsConnected"_s).toBool());
        QTRY_VERIFY(shown(u"mergeCallsButton"_s));
        QSignalSpy merges(eval(u"callsModel"_s).value<QObject *>(), SIGNAL(lMergeAll()));
        QVERIFY(merges.isValid());
        click(u"mergeCallsButton"_s);
        QVERIFY(!eval(u"initiateMergeCalls()"_s).toBool()); // a second click while in flight
        QCOMPARE(merges.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(eval(u"conference !== null && conference !== undefined"_s).toBool(), 10000);
        QTRY_VERIFY(!panelVisible());
        QVERIFY(!eval(u"mergeInFlight"_s).toBool());
        QVERIFY(eval(u"isLocalConference"_s).toBool());
        QVERIFY(!shown(u"transferCallButton"_s));
        QVERIFY(!shown(u"pauseButton"_s));
        render(u"local-conference"_s);
        QSignalSpy allEnded(first.data(), &CallCore::lTerminateAllCalls);
        QSignalSpy allEndedSecond(second.data(), &CallCore::lTerminateAllCalls);
        click(u"endCallButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 0, 10000);
        QCOMPARE(allEnded.count() + allEndedSecond.count(), 0);
    }

    // The conference's participants page with the real picker: a contact picked there is invited
    // through the pre-dial gate; while the gate refuses the number (do-not-call) nobody is called.
    void inviteFromTheParticipantsPage() {
        // A number: the gate judges numbers.
        const QString hank = u"+33655507777"_s;
        storeContact(u"Hank Hill"_s, u"sip:"_s + hank + u"@example.org"_s);
        party(hank);
        const auto first = callOut(u"frank"_s);
        QVERIFY(first);
        answer(u"frank"_s, first);
        const auto second = callOut(u"grace"_s);
        QVERIFY(second);
        answer(u"grace"_s, second);
        QTRY_VERIFY(shown(u"mergeCallsButton"_s));
        click(u"mergeCallsButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(eval(u"conference !== null && conference !== undefined"_s).toBool(), 10000);
        useGate();
        activate();
        // The picker's row of that name, once the contact search has shown it.
        const auto hankRow = [&]() -> QQuickItem * {
            QQuickItem *form = item(u"callAddParticipantsForm"_s);
            if (!form || !form->isVisible())
                return nullptr;
            std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *at) -> QQuickItem * {
                if (at->objectName() == u"contactPresentationName"_s && at->isVisible() && at->property("text").toString() == u"Hank Hill"_s)
                    return at;
                for (QQuickItem *child : at->childItems())
                    if (QQuickItem *found = find(child))
                        return found;
                return nullptr;
            };
            return find(form);
        };
        // The pointer area of the row that shows the name.
        const auto rowAreaOf = [](QQuickItem *name) -> QQuickItem * {
            for (QQuickItem *at = name; at; at = at->parentItem())
                for (QQuickItem *child : at->childItems())
                    if (child->objectName() == u"contactRow"_s)
                        return child;
            return nullptr;
        };
        // Picked by a click on the row, or by keys: Down from the search field to the first
        // row, Return on it.
        const auto pickAndInvite = [&](bool byKeys) {
            eval(u"rightPanel.visible = true, rightPanel.replace(participantListPanel)"_s);
            QTRY_COMPARE(loadedPage(), u"participantListPanel"_s);
            click(u"addParticipantsButton"_s);
            QTRY_VERIFY(shown(u"callAddParticipantsForm"_s));
            QQuickItem *name = nullptr;
            QTRY_VERIFY((name = hankRow()));
            render(byKeys ? u"participants-picker-keys"_s : u"participants-picker-open"_s);
            // The whole name fits its row at the window's own width.
            QTRY_VERIFY2(!name->property("truncated").toBool()
                             && name->property("implicitWidth").toDouble() <= name->width() + 0.5,
                         qPrintable(u"%1 of %2"_s.arg(name->width()).arg(name->property("implicitWidth").toDouble())));
            activate();
            if (byKeys) {
                QQuickItem *search = item(u"participantSearchBar"_s);
                QVERIFY(search);
                search->forceActiveFocus(Qt::TabFocusReason);
                QTRY_VERIFY(window()->activeFocusItem() && (window()->activeFocusItem() == search || search->isAncestorOf(window()->activeFocusItem())));
                // Down goes to the contact list, then through its section's heading to the row.
                QQuickItem *area = rowAreaOf(name);
                QVERIFY(area);
                for (int press = 0; press < 3 && !area->hasActiveFocus(); ++press) {
                    QQuickItem *focused = window()->activeFocusItem();
                    QTest::keyClick(window(), Qt::Key_Down);
                    QTRY_VERIFY(window()->activeFocusItem() != focused);
                }
                QTRY_VERIFY(area->hasActiveFocus());
                QTest::keyClick(window(), Qt::Key_Return);
            } else {
                QQuickItem *area = rowAreaOf(name);
                QVERIFY(area);
                QTest::qWait(100); // the section's scroll animation
                const QPoint centre = area->mapToScene(QPointF(area->width() / 2, area->height() / 2)).toPoint();
                QTest::mouseClick(window(), Qt::LeftButton, {}, centre);
            }
            QTRY_COMPARE(eval(u"rightPanel.headerSubtitleText"_s).toString(), u"1 selected participant"_s);
            QTRY_COMPARE(item(u"callAddParticipantsForm"_s)->property("selectedParticipants").toStringList(),
                         QStringList{u"sip:"_s + hank + u"@example.org"_s});
            render(u"participants-picker"_s);
            click(u"sidePanelValidateButton"_s);
        };

        m_gate->decision = Decision::BlockDnc;
        const int toastsBefore = toasts();
        pickAndInvite(false);
        QTRY_VERIFY(toasts() > toastsBefore);
        waitSdkIdle();
        QCOMPARE(invites(hank), 0);

        m_gate->decision = Decision::Allow;
        pickAndInvite(true);
        QTRY_COMPARE_WITH_TIMEOUT(invites(hank), 1, kWait);
        clearContacts();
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

    // The transfer page: "Transfer now" through the gate sends a REFER with the typed target,
    // a block sends nothing; Return does the same; "Call first" places the consult call through
    // the gate and is held back for that target until the call is seen; a consult call turns the
    // page into the call list.
    void transferPanel_data() {
        QTest::addColumn<int>("decision");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<QString>("referred");
        QTest::newRow("allowed button") << int(Decision::Allow) << u"(10) 02"_s << false << u"1002"_s;
        QTest::newRow("allowed return") << int(Decision::Allow) << u"1002"_s << true << u"1002"_s;
        QTest::newRow("do not call") << int(Decision::BlockDnc) << u"1002"_s << false << QString();
        QTest::newRow("outside hours") << int(Decision::BlockHours) << u"1002"_s << true << QString();
    }
    void transferPanel() {
        QFETCH(int, decision);
        QFETCH(QString, typed);
        QFETCH(bool, byReturn);
        QFETCH(QString, referred);
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        useGate();
        m_gate->decision = Decision(decision);
        party(u"1002"_s);
        click(u"transferCallButton"_s);
        QTRY_COMPARE(loadedPage(), u"callTransferPanel"_s);
        QTRY_VERIFY(item(u"transferTargetInput"_s)->hasActiveFocus());
        typeInto(u"transferTargetInput"_s, typed);
        QTRY_VERIFY(item(u"blindTransferNowButton"_s)->isEnabled());
        if (QTest::currentDataTag() == QByteArray("allowed button"))
            render(u"page-transfer-typed"_s);
        auto p = party(Remote);
        const size_t refersBefore = inSdk([&] { return p->referTargets().size(); });
        const int toastsBefore = toasts();
        if (byReturn)
            QTest::keyClick(window(), Qt::Key_Return);
        else
            click(u"blindTransferNowButton"_s);
        if (referred.isEmpty()) {
            // Refused: an error toast, nothing on the wire, the controls still usable.
            QTRY_VERIFY(toasts() > toastsBefore);
            QTest::qWait(300);
            QCOMPARE(inSdk([&] { return p->referTargets().size(); }), refersBefore);
            QVERIFY(item(u"blindTransferNowButton"_s)->isEnabled());
            return;
        }
        QTRY_COMPARE(inSdk([&] { return p->referTargets().size(); }), refersBefore + 1);
        const QString target = QString::fromStdString(inSdk([&] { return p->referTargets().back(); }));
        QVERIFY2(target.contains(referred), qPrintable(target));
        QTRY_VERIFY(core->getTransferState() == State::Connected || m_app->getCallList()->rowCount() == 0);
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
        // The same timer closes it, sooner here.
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

    // Beside a number, the transfer page reaches what the other dials reach: an extension of the
    // line, an address, and a contact (by its number, else by its address); each through the
    // gate, as the blocked number shows. Text that reaches nobody says so and sends nothing.
    void transferToExtensionAddressOrContact_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pickContact"); // click the contact's row instead of Return
        QTest::addColumn<int>("decision");
        QTest::addColumn<QString>("referred"); // empty: nothing is sent
        QTest::newRow("extension") << u"agent2"_s << false << int(Decision::Allow) << u"sip:agent2@example.org"_s;
        QTest::newRow("address") << u"agent2@example.org"_s << false << int(Decision::Allow) << u"sip:agent2@example.org"_s;
        QTest::newRow("contact by name, address only") << u"Dana"_s << false << int(Decision::Allow)
                                                       << u"sip:dana.desk@example.org"_s;
        QTest::newRow("contact picked, address only") << u"Dana"_s << true << int(Decision::Allow)
                                                      << u"sip:dana.desk@example.org"_s;
        QTest::newRow("contact picked, number") << u"Erin"_s << true << int(Decision::Allow) << u"1004"_s;
        QTest::newRow("contact's number blocked") << u"Erin"_s << true << int(Decision::BlockDnc) << QString();
        QTest::newRow("number at the line's host blocked") << u"1002@example.org"_s << false << int(Decision::BlockDnc)
                                                           << QString();
        QTest::newRow("nobody") << u"hello world!!"_s << false << int(Decision::Allow) << QString();
    }
    void transferToExtensionAddressOrContact() {
        QFETCH(QString, typed);
        QFETCH(bool, pickContact);
        QFETCH(int, decision);
        QFETCH(QString, referred);
        clearContacts();
        storeContact(u"Dana Desk"_s, u"sip:dana.desk@example.org"_s);
        storeContact(u"Erin Field"_s, u"sip:erin@example.org"_s, u"1004"_s);
        for (const QString &user : {u"agent2"_s, u"dana.desk"_s, u"1004"_s, u"1002"_s})
            party(user);
        const auto core = transferPageWith(typed);
        QVERIFY(core);
        m_gate->decision = Decision(decision);
        auto p = party(Remote);
        const size_t refersBefore = inSdk([&] { return p->referTargets().size(); });
        const int toastsBefore = toasts();
        if (typed == u"hello world!!"_s) {
            // Said where the user looks, and nothing to press.
            QTRY_VERIFY(text(u"transferHint"_s).startsWith(u"No number, extension or contact matches"_s));
            QVERIFY(!item(u"blindTransferNowButton"_s)->isEnabled());
            QVERIFY(!item(u"attendedCallFirstButton"_s)->isEnabled());
            render(u"page-transfer-nobody"_s);
            QTest::keyClick(window(), Qt::Key_Return);
            QTest::qWait(300);
            QCOMPARE(inSdk([&] { return p->referTargets().size(); }), refersBefore);
            return;
        }
        if (pickContact) {
            // The one contact found, clicked: its number or address fills the field.
            QTRY_VERIFY(eval(u"rightPanel.contentLoader.item.contactSearchSettled"
                             " && rightPanel.contentLoader.item.contactTarget !== \"\""_s).toBool());
            QTRY_VERIFY(shown(u"contactPresentationName"_s));
            click(u"contactPresentationName"_s);
            QTRY_VERIFY(!text(u"transferTargetInput"_s).contains(u"Dana"_s) && !text(u"transferTargetInput"_s).contains(u"Erin"_s));
        }
        QTRY_VERIFY(item(u"blindTransferNowButton"_s)->isEnabled());
        QVERIFY(item(u"attendedCallFirstButton"_s)->isEnabled());
        if (QTest::currentDataTag() == QByteArray("extension"))
            render(u"page-transfer-extension"_s);
        if (pickContact)
            click(u"blindTransferNowButton"_s);
        else
            QTest::keyClick(window(), Qt::Key_Return);
        if (referred.isEmpty()) {
            QTRY_VERIFY(toasts() > toastsBefore);
            QTest::qWait(300);
            QCOMPARE(inSdk([&] { return p->referTargets().size(); }), refersBefore);
            return;
        }
        QTRY_COMPARE(inSdk([&] { return p->referTargets().size(); }), refersBefore + 1);
        const QString target = QString::fromStdString(inSdk([&] { return p->referTargets().back(); }));
        QVERIFY2(target.contains(referred), qPrintable(target));
        QTRY_VERIFY(core->getTransferState() == State::Connected || m_app->getCallList()->rowCount() == 0);
    }

    // "Call first" to a number that does not answer: the window says why, and the first call
    // stays on hold, shown, and is resumed by the user's own click.
    void consultCallNotAnswered() {
        auto target = party(u"1006"_s);
        inSdk([&] {
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Refuse;
            script.refuseCode = 480;
            script.delayMs = 4000;
            target->setScript(script);
        });
        const auto core = transferPageWith(u"1006"_s);
        QVERIFY(core);
        QTRY_VERIFY(item(u"attendedCallFirstButton"_s)->isEnabled());
        const int toastsBefore = toasts();
        click(u"attendedCallFirstButton"_s);
        QTRY_COMPARE(invites(u"1006"_s), 1);
        // Held while the consult call rings: its party does not hear it.
        QTRY_COMPARE(core->getState(), State::Paused);
        QTRY_VERIFY(inSdk([&] { return party(Remote)->heldByClient(); }));
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 1, kWait);
        // Told why, on the window that stays open with the first call.
        QTRY_VERIFY(toasts() > toastsBefore);
        const QString told = eval(u"popupLayout.popupList[popupLayout.popupList.length - 1].description"_s).toString();
        QVERIFY2(told.contains(u"No answer"_s) && told.contains(u"still on hold"_s), qPrintable(told));
        // In words: the reason, then whom the call was to; never the number before a colon,
        // which reads as a failure's code.
        QVERIFY2(told.startsWith(u"No answer"_s) && told.contains(u"the call to 1006 "_s), qPrintable(told));
        QVERIFY2(!told.contains(QRegularExpression(u"\\d+: "_s)), qPrintable(told));
        QTRY_COMPARE(eval(u"callCore ? callCore.callId : \"\""_s).toString(), core->getCallId());
        QCOMPARE(core->getState(), State::Paused);
        QTest::qWait(1000); // nothing resumes it behind the user's back
        QCOMPARE(core->getState(), State::Paused);
        QVERIFY(window()->isVisible());
        QTRY_COMPARE(text(u"pauseButtonCaption"_s), u"Resume"_s);
        render(u"consult-not-answered"_s);
        click(u"pauseButton"_s);
        QTRY_COMPARE(core->getState(), State::StreamsRunning);
    }

    void consultCallFirst() {
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        useGate();
        party(u"1003"_s);
        click(u"transferCallButton"_s);
        QTRY_COMPARE(loadedPage(), u"callTransferPanel"_s);
        typeInto(u"transferTargetInput"_s, u"1003"_s);
        QTRY_VERIFY(item(u"attendedCallFirstButton"_s)->isEnabled());
        // A block places nothing.
        m_gate->decision = Decision::BlockDnc;
        const int toastsBefore = toasts();
        click(u"attendedCallFirstButton"_s);
        QTRY_VERIFY(toasts() > toastsBefore);
        QTest::qWait(300);
        QCOMPARE(invites(u"1003"_s), 0);
        m_gate->decision = Decision::Allow;
        click(u"attendedCallFirstButton"_s);
        // Held for that target until the call is seen, and the second call brings the list.
        QTRY_COMPARE(invites(u"1003"_s), 1);
        QTRY_COMPARE(loadedPage(), u"callListPanel"_s);
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 2);
        // The consulted party answers; the transfer page lists the first call, held, and
        // "Complete transfer" asks it to call the consulted party in our place.
        const auto consult = coreAt(1);
        answer(u"1003"_s, consult);
        click(u"transferCallButton"_s);
        QTRY_COMPARE(loadedPage(), u"callTransferPanel"_s);
        QTRY_VERIFY(shown(u"completeTransferSection"_s));
        QTRY_VERIFY(shown(u"completeTransferButton"_s));
        render(u"page-transfer-other-calls"_s);
        QTest::qWait(100);
        click(u"completeTransferButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(inSdk([&] { return !party(Remote)->referTargets().empty() || !party(u"1003"_s)->referTargets().empty(); }), 10000);
    }

    // A transfer with no answer: the controls come back after the latch's time-out, but the call
    // keeps its unresolved transfer and the next click only explains why.
    void unresolvedTransferExplained() {
        const auto core = callOut(Remote);
        QVERIFY(core);
        answer(Remote, core);
        shortLatches();
        // The request leaves, its answer is lost: the model sees nothing.
        eval(u"transferRequestedCall = call; transferCall = call"_s);
        QTRY_VERIFY(!item(u"transferCallButton"_s)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(item(u"transferCallButton"_s)->isEnabled(), 3000);
        QSignalSpy transfers(core.data(), &CallCore::lTransferCall);
        QVERIFY(!eval(u"initiateBlindTransfer(call, \"1002\")"_s).toBool());
        QCOMPARE(transfers.count(), 0);
        QTRY_VERIFY(shown(u"pendingActionNotice"_s));
        QCOMPARE(text(u"pendingActionNoticeText"_s), u"Transfer still pending, wait for the result or end the call"_s);
        render(u"pending-notice"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"pendingActionNotice"_s), 3000);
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
#endif
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestCallsWindow>(argc, argv);
}

#include "tst_CallsWindow.moc"
