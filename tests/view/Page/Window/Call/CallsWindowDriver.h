// Drives the call window as the application opens it for the window's tests, over the signed-in
// application on the simulated network or, built with RURU_REAL_ENGINE, over real peers (the
// core owner with its own policy: TLS line at kamailio, mandatory SRTP, the demo's sipp number
// and caller). Items found by object name, clicks, keys, renders, the calls and what the
// parties received; test thread.
#pragma once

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

class CallsWindowDriver : protected SignedInAppFixture {
protected:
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

    // The signed-in application (or, over real peers, the line at kamailio) with the shared gate
    // and a supervisor's role, for the program's first case.
    void startCallsWindowApp(QObject *owner, const QString &applicationName) {
#ifdef RURU_REAL_ENGINE
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_world.start(m_dir.path()), qPrintable(m_world.error()));
        QVERIFY(makeProfile(applicationName, RealLineWorld::tavrelrc()));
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
        startSignedInApp(m_app, applicationName, Tavrelrc);
        if (QTest::currentTestFailed())
            return;
#endif
        m_preDial = new PreDialCore(m_gate, nullptr, owner);
        PreDialGate::setShared(m_gate);
        // A supervisor with every call-centre feature: the agent-mode button and the
        // supervision bar's three modes can show.
        QVERIFY(RoleForTests::showRole(u"supervisor"_s, QJsonObject{{u"listen"_s, true}, {u"whisper"_s, true},
                                                                     {u"barge"_s, true}, {u"agentPanel"_s, true}}));
    }
    void stopCallsWindowApp() {
        if (m_app && m_app->getCallList())
            endAll();
        stopCoreModel();
#ifdef RURU_REAL_ENGINE
        m_world.stop();
#endif
    }
    void resetBeforeTest() {
        m_gate->decision = Decision::Allow;
        m_app->getSettings()->setPrivacyMode(false);
    }
};
