// Drives the calls tab of the calls-tab tests: the real page in the real main layout, over the
// application object with its real singletons, SDK thread and simulated network, in a test window
// with a stand-in for the call window's side panel; items found by object name, clicks, keys,
// the INVITEs at the simulated parties, toasts, questions and renders; test thread.
#pragma once

#include "app/App.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountList.h"
#include "core/call/CallList.h"
#include "core/predial/DialLatch.h"
#include "core/predial/PreDialCore.h"
#include "core/setting/SettingsCore.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedCallParty.h"
#include "tests/app/ScriptedGate.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/SignedInAppFixture.h"
#include "tests/support/SdkGate.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QtTest>
#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";
using Decision = PreDialGate::Decision;
// A rebuild of a large history under the sanitizers takes seconds, minutes on loaded cores.
constexpr int kRebuildWaitMs = 300000;

// A gate whose own failure is an exception: the dispatch must not take it for a yes.
class ThrowingGate : public PreDialGate {
public:
    Decision decide(const QString &) const override { throw std::runtime_error("gate unavailable"); }
};
} // namespace

class CallsTabDriver : protected SignedInAppFixture {
protected:
    QSharedPointer<App> m_app;
    QQuickWindow *m_window = nullptr;
    QObject *m_layout = nullptr;
    std::shared_ptr<ScriptedGate> m_gate = std::make_shared<ScriptedGate>();
    PreDialCore *m_preDial = nullptr;
    PreDialCore *m_throwingPreDial = nullptr;

    SettingsCore *settings() { return m_app->getSettings().data(); }

    // The first item of that name in the visual tree, a shown one before a hidden one.
    static QQuickItem *findVisual(QQuickItem *from, const QString &name) {
        QQuickItem *hidden = nullptr;
        QQuickItem *found = findIn(from, name, &hidden);
        return found ? found : hidden;
    }
    static QQuickItem *findIn(QQuickItem *from, const QString &name, QQuickItem **hidden) {
        if (!from)
            return nullptr;
        if (from->objectName() == name) {
            if (from->isVisible())
                return from;
            if (!*hidden)
                *hidden = from;
        }
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = findIn(child, name, hidden))
                return found;
        }
        return nullptr;
    }
    // The shown history row of the number.
    QQuickItem *rowFor(const QString &number) {
        QList<QQuickItem *> all;
        collect(qobject_cast<QQuickItem *>(historyList()), all);
        for (QQuickItem *it : std::as_const(all)) {
            if (it->objectName() != u"callHistoryEntry"_s)
                continue;
            auto *core = it->property("historyCore").value<QObject *>();
            if (core && core->property("remoteAddress").toString().contains(number))
                return it;
        }
        return nullptr;
    }
    QQuickItem *item(const QString &name) {
        QQuickItem *root = m_window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        return findVisual(root, name);
    }
    static void collect(QQuickItem *from, QList<QQuickItem *> &out) {
        if (!from || !from->isVisible())
            return;
        out << from;
        for (QQuickItem *child : from->childItems())
            collect(child, out);
    }
    bool shown(const QString &name) {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    QQuickItem *page() { return item(u"callsPage"_s); }
    QString rightPane() {
        auto *stack = page() ? page()->property("rightPanelStackView").value<QQuickItem *>() : nullptr;
        auto *top = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
        return top ? top->objectName() : QString();
    }
    QObject *historyList() {
        QVariant list;
        QMetaObject::invokeMethod(page(), "historyListView", Q_RETURN_ARG(QVariant, list));
        return list.value<QObject *>();
    }
    bool activate() {
        m_window->requestActivate();
        return QTest::qWaitForWindowActive(m_window);
    }
    // The item may go while it is awaited (a row's delegate made anew as its call changes):
    // that fails the step instead of touching a deleted item.
    void click(QQuickItem *target) {
        const QPointer<QQuickItem> kept(target);
        QVERIFY(kept);
        QTRY_VERIFY(!kept || kept->isVisible());
        QTRY_VERIFY(!kept || kept->isEnabled());
        QVERIFY2(kept, "the item went while it was awaited");
        const QPoint centre = kept->mapToScene(QPointF(kept->width() / 2, kept->height() / 2)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
    }
    // By name, looked up again until it shows and takes clicks, whatever replaced it meanwhile.
    void click(const QString &name) {
        const auto ready = [&] {
            QQuickItem *target = item(name);
            return target && target->isVisible() && target->isEnabled();
        };
        QTRY_VERIFY2(ready(), qPrintable(u"no item "_s + name + u" to click"_s));
        click(item(name));
    }
    void key(Qt::Key k) { QTest::keyClick(m_window, k); }
    void typeInto(const QString &field, const QString &text) {
        QQuickItem *input = item(field);
        QVERIFY2(input, qPrintable(field));
        typeIntoInput(m_window, input, text);
        QCOMPARE(input->property("text").toString(), text);
    }
    int toastCount() {
        QVariant count;
        QMetaObject::invokeMethod(m_window, "toastCount", Q_RETURN_ARG(QVariant, count));
        return count.toInt();
    }
    QVariantMap lastToast() {
        QVariant toast;
        QMetaObject::invokeMethod(m_window, "lastToast", Q_RETURN_ARG(QVariant, toast));
        return toast.toMap();
    }
    QObject *confirmDialog() { return page()->property("preDialConfirmDialog").value<QObject *>(); }
    DialLatch *latch() { return m_layout->property("callBackLatch").value<DialLatch *>(); }
    QString lastInviteHeader(const QString &user, const char *name) {
        auto p = party(user);
        return inSdk([&] {
            const auto all = p->invites();
            return all.empty() ? QString() : QString::fromStdString(all.back().header(name));
        });
    }
    void settle() {
        waitSdkIdle();
        QTest::qWait(300);
        waitSdkIdle();
    }
    void endCalls() {
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE_WITH_TIMEOUT(callsNb(), 0, 20000);
        waitSdkIdle();
        latch()->release();
    }
    void render(const QString &name) {
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/callstab"_s;
        QDir().mkpath(dir);
        QTest::qWait(200);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }
    void seed(const QString &uri, tavrel::Call::Dir dir, tavrel::Call::Status status, int secondsAgo, int code = 0) {
        inSdk([&] {
            // A call that was never answered lasted nothing.
            const int duration = status == tavrel::Call::Status::Success ? 65 : 0;
            tavrel::TestControl::addCallLog(m_core, dir, uri.toStdString(), status, time(nullptr) - secondsAgo, duration, code);
        });
    }
    // The history rows that pass the view's filters, shown or not yet.
    static int matches(QObject *model) {
        auto *paged = qobject_cast<QSortFilterProxyModel *>(model);
        return paged && paged->sourceModel() ? paged->sourceModel()->rowCount() : -1;
    }
    // Answered incoming calls from 7000000, 7000001, ..., the newest first, a minute apart.
    bool seedAnsweredCalls(int calls) {
        return inSdk([&] {
            const time_t now = time(nullptr);
            std::vector<tavrel::TestControl::SeededCallLog> seeds;
            for (int i = 0; i < calls; ++i)
                seeds.push_back({tavrel::Call::Dir::Incoming, "sip:" + std::to_string(7000000 + i) + "@example.org",
                                 tavrel::Call::Status::Success, now - 1000 - i * 60, 30});
            return tavrel::TestControl::addCallLogs(m_core, seeds);
        });
    }
    void clearHistory() {
        inSdk([&] { m_core->clearCallLogs(); });
    }
    void reloadHistory() {
        QObject *list = historyList();
        QVERIFY(list);
        auto *model = list->property("model").value<QObject *>();
        QVERIFY(model);
        QVERIFY(QMetaObject::invokeMethod(model, "reload"));
        // A whole large history is read again: more than the macros' default wait.
        QTRY_VERIFY_WITH_TIMEOUT(!list->property("loading").toBool(), 60000);
    }
    void backToCalls() {
        // Whatever a failed step left open goes first: questions, panels, calls.
        if (page()) {
            QObject *dialog = confirmDialog();
            if (dialog && dialog->property("visible").toBool())
                QMetaObject::invokeMethod(dialog, "close");
        }
        const QVariantList dialogs = m_window->property("dialogs").toList();
        for (const QVariant &entry : dialogs)
            if (QObject *dialog = entry.value<QObject *>())
                QMetaObject::invokeMethod(dialog, "close");
        item(u"callSidePanel"_s)->setProperty("visible", false);
        if (callsNb() > 0)
            endCalls();
        settings()->setPrivacyMode(false);
        settings()->setIsSaved(true);
        m_layout->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));
        item(u"mainTabBar"_s)->setProperty("currentIndex", 1);
        QTRY_VERIFY(!page());
        item(u"mainTabBar"_s)->setProperty("currentIndex", 0);
        QTRY_VERIFY(page());
        QTRY_COMPARE(rightPane(), u"alwaysReadyDialer"_s);
        m_window->setProperty("toasts", QVariantList());
        QTRY_VERIFY(historyList());
    }
    void setAnswer(const QString &answer) {
        if (answer == u"none"_s) {
            m_layout->setProperty("preDial", QVariant::fromValue<QObject *>(nullptr));
            return;
        }
        if (answer == u"throws"_s) {
            m_layout->setProperty("preDial", QVariant::fromValue<QObject *>(m_throwingPreDial));
            return;
        }
        m_layout->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));
        m_gate->decision = answer == u"confirm"_s       ? Decision::Confirm
                           : answer == u"block-dnc"_s   ? Decision::BlockDnc
                           : answer == u"block-hours"_s ? Decision::BlockHours
                                                        : Decision::Allow;
    }
    // Seeds a call with the number and opens its details, its row current in the list.
    void showEntry(const QString &number) {
        seed(u"sip:"_s + number + u"@example.org"_s, tavrel::Call::Dir::Incoming, tavrel::Call::Status::Success, 60);
        reloadHistory();
        QTRY_VERIFY(item(u"callHistoryCallButton"_s));
        bool found = false;
        QVERIFY(QMetaObject::invokeMethod(page(), "selectCallByAddress", Q_RETURN_ARG(bool, found),
                                          Q_ARG(QString, u"sip:"_s + number + u"@example.org"_s)));
        QTRY_COMPARE(rightPane(), u"callHistoryDetail"_s);
    }
    // Presses the dial of one path for the number: the dialer's button, Return or pad; the
    // history search's Enter; a row's call-back; the details' Call; the new-call form.
    void press(const QString &path, const QString &number) {
        // An earlier call's window may have taken the activation meanwhile.
        QVERIFY(activate());
        if (path == u"dialer"_s || path == u"dialer-return"_s) {
            typeInto(u"dialerNumberInput"_s, number);
            if (path == u"dialer"_s)
                click(u"dialerCallButton"_s);
            else
                key(Qt::Key_Return);
        } else if (path == u"pad"_s) {
            QObject *pad = page()->property("numericPadPopup").value<QObject *>();
            QVERIFY(QMetaObject::invokeMethod(pad, "open"));
            QTRY_VERIFY(pad->property("visible").toBool());
            auto *content = pad->property("contentItem").value<QQuickItem *>();
            QTRY_VERIFY(content && content->isVisible());
            // The popup's own keys, not the dialer's embedded pad of the same names.
            for (const QChar c : number)
                click(findVisual(content, u"numericPadKey"_s + c));
            QTRY_COMPARE(item(u"dialerNumberInput"_s)->property("text").toString(), number);
            click(findVisual(content, u"numericPadCallButton"_s));
            QMetaObject::invokeMethod(pad, "close");
        } else if (path == u"search"_s) {
            typeInto(u"historySearchBarInput"_s, number);
            key(Qt::Key_Return);
        } else if (path == u"row"_s || path == u"details"_s || path == u"row-click"_s) {
            if (path != u"row-click"_s)
                showEntry(number);
            if (path != u"details"_s) {
                QQuickItem *row = rowFor(number);
                QVERIFY(row);
                click(findVisual(row, u"callHistoryCallButton"_s));
            } else {
                click(u"callDetailCallButton"_s);
            }
        } else if (path == u"form"_s) {
            QQuickItem *panel = item(u"callSidePanel"_s);
            panel->setProperty("visible", true);
            QTRY_VERIFY(item(u"newCallSearchBarInput"_s));
            typeInto(u"newCallSearchBarInput"_s, number);
            QQuickItem *form = item(u"newCallPanel"_s);
            // The form dials its search text, which follows the typing after a pause.
            QTRY_COMPARE(form->property("searchBar").value<QObject *>()->property("text").toString(), number);
            bool placed = false;
            QVERIFY(QMetaObject::invokeMethod(form, "launchCallOrRedial", Q_RETURN_ARG(bool, placed)));
            panel->setProperty("visible", false);
        } else {
            QFAIL(qPrintable(u"unknown path "_s + path));
        }
    }

    // Signs the application in on a profile of the given name and shows the test window; the
    // pre-dial objects belong to the owner (the test object).
    void startCallsTab(const QString &profile, QObject *owner) {
        startSignedInApp(m_app, profile, Tavrelrc);
        if (QTest::currentTestFailed())
            return;
        clearHistory();

        QQmlComponent component(m_app->getEngine(), QUrl(u"qrc:/test/CallsTabTestWindow.qml"_s));
        QObject *window = component.create();
        QVERIFY2(window, qPrintable(component.errorString()));
        m_window = qobject_cast<QQuickWindow *>(window);
        QVERIFY(m_window);
        m_app->setMainWindow(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_layout = item(u"mainPage"_s);
        QVERIFY(m_layout);
        m_preDial = new PreDialCore(m_gate, nullptr, owner);
        // The calls below the screens ask the same gate.
        PreDialGate::setShared(m_gate);
        m_throwingPreDial = new PreDialCore(std::make_shared<ThrowingGate>(), nullptr, owner);
        backToCalls();
    }

    void stopCallsTab() {
        delete m_window;
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        waitSdkIdle();
        stopCoreModel();
    }

    // The allowing gate and the calls tab as a new user finds it.
    void resetCallsTab() {
        m_gate->decision = Decision::Allow;
        backToCalls();
    }
};
