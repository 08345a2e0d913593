// The calls tab, the real page in the real main layout, over the application object with its real
// singletons, SDK thread and simulated network: driven by object names, mouse and keys; checked
// by the INVITEs that reach the simulated parties, the panes shown, the toasts and questions,
// the clipboard, and renders. A stand-in for the call window's side panel holds the new-call form.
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

// A gate whose own failure is an exception: the dispatch must not take it for a yes.
class ThrowingGate : public PreDialGate {
public:
    Decision decide(const QString &) const override { throw std::runtime_error("gate unavailable"); }
};
} // namespace

class TestCallsTab : public QObject, private SignedInAppFixture {
    Q_OBJECT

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
    void click(QQuickItem *target) {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible());
        QTRY_VERIFY(target->isEnabled());
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
    }
    void click(const QString &name) {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(u"no item "_s + name));
        click(target);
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

private slots:
    void initTestCase() {
        startSignedInApp(m_app, u"rurucallstab"_s, Tavrelrc);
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
        m_preDial = new PreDialCore(m_gate, nullptr, this);
        // The calls below the screens ask the same gate.
        PreDialGate::setShared(m_gate);
        m_throwingPreDial = new PreDialCore(std::make_shared<ThrowingGate>(), nullptr, this);
        backToCalls();
    }

    void cleanupTestCase() {
        delete m_window;
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        waitSdkIdle();
        stopCoreModel();
    }

    void init() {
        m_gate->decision = Decision::Allow;
        backToCalls();
    }

    // Every dial path of the tab meets every answer of the gate, counted as INVITEs. The
    // answers: allow; confirm then "Call anyway", "Cancel", Escape, or a block arriving before
    // "Call anyway"; the two blocks; a gate that throws and no gate at all, which refuse.
    void dialPathsAndAnswers_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("toast");
        const QString dnc = u"Not called: this number is on the do-not-call list."_s;
        const QString hours = u"Not called: it is outside calling hours there."_s;
        const QString unchecked = u"Not called: the number could not be checked before dialling."_s;
        struct Answer {
            const char *name, *answer, *then;
            int expected;
            QString toast;
        };
        const QList<Answer> answers{{"allow", "allow", "", 1, {}},
                                    {"call anyway", "confirm", "accept", 1, {}},
                                    {"cancel", "confirm", "reject", 0, {}},
                                    {"escape", "confirm", "escape", 0, {}},
                                    {"block before yes", "confirm", "block-accept", 0, dnc},
                                    {"do-not-call", "block-dnc", "", 0, dnc},
                                    {"outside hours", "block-hours", "", 0, hours},
                                    {"gate throws", "throws", "", 0, unchecked},
                                    {"no gate", "none", "", 0, unchecked}};
        int number = 5551000;
        for (const QString &path : {u"dialer"_s, u"dialer-return"_s, u"pad"_s, u"search"_s, u"row"_s, u"details"_s, u"form"_s}) {
            for (const Answer &a : answers) {
                // The full set on the dialer; the main answers on every other path.
                const QString name = QString::fromLatin1(a.name);
                if (path != u"dialer"_s && name != u"allow"_s && name != u"call anyway"_s && name != u"do-not-call"_s &&
                    name != u"no gate"_s)
                    continue;
                QTest::newRow(qPrintable(path + u", "_s + name))
                    << path << QString::fromLatin1(a.answer) << QString::fromLatin1(a.then) << a.expected << a.toast;
                Q_UNUSED(number)
            }
        }
    }
    void dialPathsAndAnswers() {
        QFETCH(QString, path);
        QFETCH(QString, answer);
        QFETCH(QString, then);
        QFETCH(int, expected);
        QFETCH(QString, toast);
        static int next = 5551000;
        const QString number = QString::number(++next);
        const int before = invites(number);
        setAnswer(answer);
        press(path, number);
        if (answer == u"confirm"_s && path == u"form"_s) {
            // The form's question is its window's.
            QVariant count, last;
            QTRY_VERIFY((QMetaObject::invokeMethod(m_window, "dialogCount", Q_RETURN_ARG(QVariant, count)), count.toInt() == 1));
            QMetaObject::invokeMethod(m_window, "lastDialog", Q_RETURN_ARG(QVariant, last));
            QObject *dialog = last.value<QObject *>();
            QCOMPARE(dialog->property("title").toString(), u"Call anyway?"_s);
            const bool firstAccepts = dialog->property("firstButtonAccept").toBool();
            const bool accept = then == u"accept"_s;
            click(dialog->property(firstAccepts == accept ? "firstButton" : "secondButton").value<QQuickItem *>());
            QTRY_VERIFY(!dialog->property("visible").toBool());
        } else if (answer == u"confirm"_s) {
            QObject *dialog = confirmDialog();
            QTRY_VERIFY(dialog->property("visible").toBool());
            QCOMPARE(dialog->property("title").toString(), u"Call anyway?"_s);
            // The button that dials is not the one a repeated Return would press.
            auto *cancel = dialog->property("firstButton").value<QQuickItem *>();
            QTRY_VERIFY(cancel->hasActiveFocus());
            QCOMPARE(cancel->property("text").toString(), u"Cancel"_s);
            if (path == u"dialer"_s && then == u"accept"_s)
                render(u"call-anyway"_s);
            if (then == u"block-accept"_s)
                m_gate->decision = Decision::BlockDnc;
            if (then == u"escape"_s) {
                key(Qt::Key_Escape);
            } else {
                auto *button = dialog->property(then == u"reject"_s ? "firstButton" : "secondButton").value<QQuickItem *>();
                click(button);
            }
            QTRY_VERIFY(!dialog->property("visible").toBool());
            QVERIFY(page()->property("dispatch").value<QObject *>()->property("pending").toMap().isEmpty());
        }
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(invites(number) - before, expected, 20000);
        if (toast.isEmpty()) {
            QCOMPARE(toastCount(), 0);
        } else {
            QTRY_VERIFY(toastCount() > 0);
            QCOMPARE(lastToast().value(u"title"_s).toString(), u"Call not placed"_s);
            QCOMPARE(lastToast().value(u"description"_s).toString(), toast);
            QCOMPARE(lastToast().value(u"isSuccess"_s).toBool(), false);
            if (path == u"dialer"_s && answer == u"block-dnc"_s)
                render(u"block-toast"_s);
        }
        // A refusal takes no latch: the same number is free for the next press.
        if (expected == 0)
            QVERIFY(!latch()->holds(number));
        endCalls();
    }

    // A question replaced by a newer dial, or left open when the page goes, dials nothing; the
    // newer question dials once.
    void replacedAndGoneQuestions() {
        m_gate->decision = Decision::Confirm;
        QObject *dispatch = page()->property("dispatch").value<QObject *>();
        const int beforeA = invites(u"5555001"_s), beforeB = invites(u"5555002"_s), beforeC = invites(u"5555003"_s);
        bool placed = false;
        QVERIFY(QMetaObject::invokeMethod(page(), "dialNumber", Q_RETURN_ARG(bool, placed), Q_ARG(QString, u"5555001"_s),
                                          Q_ARG(bool, false), Q_ARG(QVariant, QVariantMap())));
        const int first = dispatch->property("pending").toMap().value(u"id"_s).toInt();
        QVERIFY(QMetaObject::invokeMethod(page(), "dialNumber", Q_RETURN_ARG(bool, placed), Q_ARG(QString, u"5555002"_s),
                                          Q_ARG(bool, false), Q_ARG(QVariant, QVariantMap())));
        const QVariantMap second = dispatch->property("pending").toMap();
        QCOMPARE(second.value(u"target"_s).toString(), u"5555002"_s);
        QVERIFY(second.value(u"id"_s).toInt() != first);
        bool dialled = false;
        QVERIFY(QMetaObject::invokeMethod(dispatch, "answer", Q_RETURN_ARG(bool, dialled), Q_ARG(int, first), Q_ARG(bool, true)));
        QVERIFY(!dialled);
        QVERIFY(QMetaObject::invokeMethod(dispatch, "answer", Q_RETURN_ARG(bool, dialled),
                                          Q_ARG(int, second.value(u"id"_s).toInt()), Q_ARG(bool, true)));
        QVERIFY(dialled);
        QMetaObject::invokeMethod(confirmDialog(), "close");
        // The call to B opens its window, which takes the keyboard: it ends before typing on.
        QTRY_COMPARE_WITH_TIMEOUT(invites(u"5555002"_s) - beforeB, 1, 20000);
        endCalls();

        typeInto(u"dialerNumberInput"_s, u"5555003"_s);
        click(u"dialerCallButton"_s);
        QTRY_VERIFY(confirmDialog()->property("visible").toBool());
        // The tab changes under the open question: the page and its question go.
        item(u"mainTabBar"_s)->setProperty("currentIndex", 1);
        QTRY_VERIFY(!page());
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(invites(u"5555002"_s) - beforeB, 1, 20000);
        QCOMPARE(invites(u"5555001"_s) - beforeA, 0);
        QCOMPARE(invites(u"5555003"_s) - beforeC, 0);
        endCalls();
    }

    // The dialer's hide-my-number choice, taken at the press, travels to the INVITE as
    // "Privacy: id", and only then; a number pasted in one go is asked and dialled at once.
    void hideMyNumber_data() {
        QTest::addColumn<bool>("hide");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void hideMyNumber() {
        QFETCH(bool, hide);
        const QString number = hide ? u"5552001"_s : u"5552002"_s;
        const int before = invites(number);
        QQuickItem *toggle = item(u"hideMyNumberSwitch"_s);
        QVERIFY(toggle);
        if (hide)
            click(toggle);
        QTRY_COMPARE(toggle->property("checked").toBool(), hide);
        QQuickItem *field = item(u"dialerNumberInput"_s);
        // Pasted: the whole text arrives at once, then Call in the same turn.
        field->setProperty("text", u"sip:"_s + number + u"@example.org"_s);
        QTRY_COMPARE(field->property("text").toString(), number);
        bool placed = false;
        QVERIFY(QMetaObject::invokeMethod(item(u"alwaysReadyDialer"_s), "launchDialerCall", Q_RETURN_ARG(bool, placed)));
        QVERIFY(placed);
        QTRY_COMPARE_WITH_TIMEOUT(invites(number) - before, 1, 20000);
        QCOMPARE(lastInviteHeader(number, "Privacy"), hide ? u"id"_s : QString());
        endCalls();
    }

    // One latch across the tab's paths and the new-call form: presses on one number before the
    // first request is placed give one INVITE.
    void oneLatchAcrossPaths_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("dialer twice") << QStringList{u"dialer"_s, u"again-return"_s};
        QTest::newRow("row, dialer, form") << QStringList{u"row-click"_s, u"dialer-return"_s, u"form"_s};
    }
    void oneLatchAcrossPaths() {
        QFETCH(QStringList, paths);
        static int next = 5553000;
        const QString number = QString::number(++next);
        const int before = invites(number);
        // The SDK thread is held below: the history is written before.
        if (paths.contains(u"row-click"_s))
            showEntry(number);
        {
            SdkGate held;
            for (const QString &path : paths) {
                if (path.startsWith(u"dialer"_s) && rightPane() != u"alwaysReadyDialer"_s)
                    QVERIFY(QMetaObject::invokeMethod(page(), "resetToDialer"));
                if (path == u"again-return"_s) {
                    item(u"dialerNumberInput"_s)->forceActiveFocus();
                    key(Qt::Key_Return);
                } else {
                    press(path, number);
                }
            }
            QCOMPARE(latch()->target(), number);
            held.open();
        }
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(invites(number) - before, 1, 20000);
        QCOMPARE(invites(number) - before, 1);
        endCalls();
    }

    // The latch frees itself when the current call is the latched number in another written
    // form, when the request fails, or at the time-out; an incoming call leaves it in place.
    void latchReleases_data() {
        QTest::addColumn<QString>("release");
        QTest::newRow("current call, sip form") << u"call"_s;
        QTest::newRow("creation failed") << u"failure"_s;
        QTest::newRow("time-out") << u"time-out"_s;
        QTest::newRow("incoming call keeps it") << u"incoming"_s;
    }
    void latchReleases() {
        QFETCH(QString, release);
        static int next = 5554000;
        const QString number = u"+"_s + QString::number(++next);
        DialLatch *held = latch();
        // Long enough for the click to take the latch on a slow machine, short beside the wait;
        // put back whatever happens, so that a failed row does not shorten the next one.
        if (release == u"time-out"_s)
            held->setTimeoutMs(3000);
        const auto restoreTimeout = qScopeGuard([held] { held->setTimeoutMs(5000); });
        {
            SdkGate gate;
            QQuickItem *field = item(u"dialerNumberInput"_s);
            field->setProperty("text", number);
            QTRY_VERIFY(item(u"dialerCallButton"_s)->isEnabled());
            click(u"dialerCallButton"_s);
            QCOMPARE(held->target(), number);
            QVERIFY(!item(u"dialerCallButton"_s)->isEnabled());
            if (release == u"failure"_s)
                emit m_app->getCallList()->callCreateFailed(number);
            gate.open();
        }
        if (release == u"incoming"_s) {
            endCalls();
            // Held past any wait of a loaded machine: only the incoming call could let it go.
            held->setTimeoutMs(120000);
            QVERIFY(held->take(number));
            auto caller = party(u"5554999"_s);
            inSdk([&] { caller->call("alice", "example.org"); });
            QTRY_VERIFY_WITH_TIMEOUT(callsNb() > 0, 20000);
            settle();
            QCOMPARE(held->target(), number);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(held->target(), QString(), 20000);
        }
        endCalls();
    }

    // Privacy mode masks every seeded number on the tab's texts and accessible names, switched
    // on live and off again; Copy number and the dial use the raw number.
    void privacy() {
        clearHistory();
        seed(u"\"Dana Doe\" <sip:+15557654321@example.org>"_s, tavrel::Call::Dir::Incoming, tavrel::Call::Status::Success, 30);
        seed(u"sip:5556781234@example.org"_s, tavrel::Call::Dir::Outgoing, tavrel::Call::Status::Aborted, 20, 480);
        reloadHistory();
        QTRY_COMPARE(historyList()->property("count").toInt(), 2);
        typeInto(u"dialerNumberInput"_s, u"5550987654"_s);
        const QStringList secrets{u"5557654"_s, u"5556781"_s, u"5550987"_s};
        auto leaks = [&]() {
            QStringList found;
            QList<QQuickItem *> all;
            QQuickItem *root = m_window->contentItem();
            collect(root, all);
            for (QQuickItem *it : std::as_const(all)) {
                QStringList texts{it->property("text").toString()};
                if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(it))
                    texts << accessible->text(QAccessible::Name) << accessible->text(QAccessible::Description);
                for (const QString &text : texts)
                    for (const QString &secret : secrets)
                        // Digits alone: a number shown in groups ("555 678 1234") is still in clear.
                        if (QString(text).remove(QRegularExpression(u"[^0-9]"_s)).contains(secret) &&
                            !(it->objectName() == u"dialerNumberInput"_s))
                            found << it->objectName() + u": "_s + text;
            }
            return found;
        };
        QVERIFY2(!leaks().isEmpty(), "the seeded numbers show in clear while privacy mode is off");
        settings()->setPrivacyMode(true);
        QTRY_VERIFY2(leaks().isEmpty(), qPrintable(leaks().join(u"; "_s)));
        bool selected = false;
        QVERIFY(QMetaObject::invokeMethod(page(), "selectCallByAddress", Q_RETURN_ARG(bool, selected),
                                          Q_ARG(QString, u"sip:+15557654321@example.org"_s)));
        QTRY_COMPARE(rightPane(), u"callHistoryDetail"_s);
        QTRY_VERIFY2(leaks().isEmpty(), qPrintable(leaks().join(u"; "_s)));
        render(u"privacy-on"_s);
        click(u"callHistoryOptionsButton"_s);
        QTRY_VERIFY(shown(u"copySIPAddressButton"_s));
        render(u"details-menu"_s);
        click(u"copySIPAddressButton"_s);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"+15557654321"_s);
        settings()->setPrivacyMode(false);
        QTRY_VERIFY(!leaks().isEmpty());
    }

    // A large history: one page at first, more at the end of the list, a search and a tab
    // change back to one page and row 0; a selection by address waits for the rows, retried on
    // its timer; deleting one party while a new log arrives removes that party only.
    void largeHistory() {
        clearHistory();
        QVERIFY(inSdk([&] {
            const time_t now = time(nullptr);
            std::vector<tavrel::TestControl::SeededCallLog> seeds;
            for (int i = 0; i < 10000; ++i)
                seeds.push_back({i % 3 ? tavrel::Call::Dir::Incoming : tavrel::Call::Dir::Outgoing,
                                 "sip:" + std::to_string(7000000 + i) + "@example.org",
                                 i % 5 ? tavrel::Call::Status::Success : tavrel::Call::Status::Missed, now - 100000 - i * 60,
                                 30});
            return tavrel::TestControl::addCallLogs(m_core, seeds);
        }));
        reloadHistory();
        QObject *list = historyList();
        auto *model = list->property("model").value<QObject *>();
        QTRY_COMPARE(matches(model), 10000);
        const int page0 = model->property("initialDisplayItems").toInt();
        QVERIFY(page0 >= 20);
        QCOMPARE(list->property("count").toInt(), page0);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(list->property("count").toInt() > page0);
        render(u"history-rows"_s);

        typeInto(u"historySearchBarInput"_s, u"7000012"_s);
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 0);
        typeInto(u"historySearchBarInput"_s, QString());
        item(u"historyFilterTabs"_s)->setProperty("currentIndex", 1);
        QTRY_COMPARE(list->property("count").toInt(), page0);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 0);
        item(u"historyFilterTabs"_s)->setProperty("currentIndex", 0);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 0);

        // Far down the history: the page finds it after clearing nothing, by waiting for rows
        // that a reload brings, retried on its timer.
        // Long enough for a rebuild of the whole large history, however slow the machine.
        page()->setProperty("selectRetryInterval", 1000);
        seed(u"sip:5559990001@example.org"_s, tavrel::Call::Dir::Incoming, tavrel::Call::Status::Missed, 5);
        bool found = true;
        QVERIFY(QMetaObject::invokeMethod(page(), "selectCallByAddress", Q_RETURN_ARG(bool, found),
                                          Q_ARG(QString, u"sip:5559990001@example.org"_s)));
        QVERIFY(!found);
        QVERIFY(page()->property("pendingSelect").toBool());
        reloadHistory();
        QTRY_COMPARE_WITH_TIMEOUT(rightPane(), u"callHistoryDetail"_s, 30000);
        QVERIFY(!page()->property("pendingSelect").toBool());

        // Delete this party while a log of another party is written.
        seed(u"sip:5559990001@example.org"_s, tavrel::Call::Dir::Outgoing, tavrel::Call::Status::Success, 4);
        reloadHistory();
        const int total = matches(model);
        click(u"callHistoryOptionsButton"_s);
        click(u"deletePartyHistoryButton"_s);
        QObject *confirm = page()->property("deleteForUserPopup").value<QObject *>();
        QTRY_VERIFY(confirm->property("visible").toBool());
        seed(u"sip:5559990002@example.org"_s, tavrel::Call::Dir::Incoming, tavrel::Call::Status::Success, 1);
        reloadHistory();
        click(confirm->property("secondButton").value<QQuickItem *>() && confirm->property("secondButtonAccept").toBool()
                  ? confirm->property("secondButton").value<QQuickItem *>()
                  : confirm->property("firstButton").value<QQuickItem *>());
        QTRY_COMPARE_WITH_TIMEOUT(matches(model), total + 1 - 2, 20000);
        const int remaining = inSdk([&] {
            int n = 0;
            for (const auto &log : m_core->getCallLogs())
                if (log->getRemoteAddress()->asStringUriOnly().find("5559990001") != std::string::npos)
                    ++n;
            return n;
        });
        QCOMPARE(remaining, 0);
        QCOMPARE(inSdk([&] { return int(m_core->getCallLogs().size()); }), total + 1 - 2);
        clearHistory();
        reloadHistory();
    }

    // Each search shows its own rows, newest first, in rows that showed other calls the moment
    // before (the texts typed one after the other replace every row in view, narrow them, or
    // bring the whole page back after a single row): no row shows a call of the search before.
    void searchShowsItsRows_data() {
        QTest::addColumn<QStringList>("texts");
        // 7000001 and 7000010-7000019, then 7000002 and 7000020-7000029.
        QTest::newRow("every row replaced") << QStringList{u"00001"_s, u"00002"_s};
        QTest::newRow("narrowed") << QStringList{u"0000"_s, u"000005"_s};
        QTest::newRow("back from one row") << QStringList{u"7000012"_s, QString()};
        QTest::newRow("nothing, then rows") << QStringList{u"nobody"_s, u"00003"_s};
    }
    void searchShowsItsRows() {
        QFETCH(QStringList, texts);
        clearHistory();
        constexpr int calls = 60;
        QVERIFY(seedAnsweredCalls(calls));
        reloadHistory();
        QObject *list = historyList();
        auto *model = list->property("model").value<QObject *>();
        QTRY_COMPARE(matches(model), calls);
        const int page0 = model->property("initialDisplayItems").toInt();
        for (const QString &text : std::as_const(texts)) {
            typeInto(u"historySearchBarInput"_s, text);
            QTRY_COMPARE(model->property("filterText").toString(), text);
            // The numbers that hold the text, newest (the lowest) first.
            QStringList expected;
            for (int i = 0; i < calls; ++i)
                if (QString::number(7000000 + i).contains(text))
                    expected << QString::number(7000000 + i);
            QTRY_COMPARE(list->property("count").toInt(), std::min(page0, int(expected.size())));
            QTest::qWait(100); // the rows laid out
            int checked = 0;
            for (int row = 0; row < list->property("count").toInt(); ++row) {
                QQuickItem *entry = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, row));
                if (!entry)
                    continue; // not made: beyond the rows in view
                auto *core = entry->property("historyCore").value<QObject *>();
                QVERIFY2(core, qPrintable(u"row %1 of \"%2\""_s.arg(row).arg(text)));
                QVERIFY2(core->property("remoteAddress").toString().contains(expected.at(row)),
                         qPrintable(u"row %1 of \"%2\" holds %3"_s.arg(row).arg(text, core->property("remoteAddress").toString())));
                QQuickItem *name = findVisual(entry, u"historyPartyName"_s);
                QVERIFY(name);
                QVERIFY2(name->property("text").toString().contains(expected.at(row)),
                         qPrintable(u"row %1 of \"%2\" shows %3"_s.arg(row).arg(text, name->property("text").toString())));
                ++checked;
            }
            QVERIFY(checked >= std::min(5, int(expected.size())));
        }
        typeInto(u"historySearchBarInput"_s, QString());
        clearHistory();
        reloadHistory();
    }

    // A search that showed a single call from beyond the first page, cleared, leaves the view
    // at the end of the first page (the current row kept its place there): the next page comes
    // then, as it does when the view reaches its end, instead of the list stopping one page long
    // with nothing for the wheel to move.
    void pageGrowsUnderAViewAtItsEnd() {
        clearHistory();
        QObject *list = historyList();
        auto *model = list->property("model").value<QObject *>();
        const int page0 = model->property("initialDisplayItems").toInt();
        QVERIFY(page0 >= 20);
        const int calls = 3 * page0;
        QVERIFY(seedAnsweredCalls(calls));
        reloadHistory();
        QTRY_COMPARE(matches(model), calls);
        QTRY_VERIFY(list->property("count").toInt() >= page0);
        const int firstPage = list->property("count").toInt();
        QVERIFY(firstPage < calls);
        QVERIFY(!list->property("atYEnd").toBool());

        typeInto(u"historySearchBarInput"_s, QString::number(7000000 + page0 + 10));
        QTRY_COMPARE(list->property("count").toInt(), 1);
        typeInto(u"historySearchBarInput"_s, QString());
        QTRY_COMPARE(model->property("filterText").toString(), QString());
        const auto leftAtTheEnd = [&] {
            return list->property("atYEnd").toBool() && model->property("haveMore").toBool();
        };
        QTRY_VERIFY2(!leftAtTheEnd(), qPrintable(u"%1 rows, the view at its end"_s.arg(list->property("count").toInt())));
        QVERIFY(list->property("count").toInt() > firstPage);
        clearHistory();
        reloadHistory();
    }

    // What the user aims at stays where it is while the dialer grows under it: the number
    // field and the keys do not move when the pre-dial card or a notice appears. Text the field
    // cannot dial is said under it, and Call stays disabled; the start of a number or code
    // being typed says nothing.
    void dialerStaysPutAndSaysWhy_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("hint");
        QTest::newRow("a number with its card") << u"+442079460123"_s << QString();
        QTest::newRow("letters") << u"hello world!!"_s << u"Letters cannot be dialled: enter digits."_s;
        QTest::newRow("spaces") << u"01 23 45"_s
                                << u"This cannot be dialled: enter digits, with + only at the start, or a code such as *21#."_s;
        QTest::newRow("a plus being typed") << u"+"_s << QString();
        QTest::newRow("a code being typed") << u"*21"_s << QString();
    }
    void dialerStaysPutAndSaysWhy() {
        QFETCH(QString, typed);
        QFETCH(QString, hint);
        QVERIFY(activate());
        QQuickItem *field = item(u"dialerNumberInput"_s);
        QQuickItem *key = item(u"numericPadKey5"_s);
        QVERIFY(field && key);
        QTRY_VERIFY(field->hasActiveFocus());
        const QPointF fieldAt = field->mapToScene(QPointF(0, 0));
        const QPointF keyAt = key->mapToScene(QPointF(0, 0));
        typeInto(u"dialerNumberInput"_s, typed);
        if (typed.startsWith(u"+44"_s))
            QTRY_VERIFY(shown(u"dialerPreDialPanel"_s));
        QTRY_COMPARE(shown(u"dialerNumberHint"_s), !hint.isEmpty());
        if (!hint.isEmpty()) {
            QCOMPARE(item(u"dialerNumberHint"_s)->property("text").toString(), hint);
            QVERIFY(!item(u"dialerCallButton"_s)->isEnabled());
            // Said where the user looks: right under the field, once the layout has placed the
            // hint it just showed (that comes with the next polish, before the frame is drawn).
            const auto gap = [&] {
                return item(u"dialerNumberHint"_s)->mapToScene(QPointF(0, 0)).y() - field->mapToScene(QPointF(0, field->height())).y();
            };
            QTRY_VERIFY2(gap() >= 0 && gap() < 40, qPrintable(QString::number(gap())));
        }
        QTest::qWait(400); // the card's quiet period and layout
        QCOMPARE(field->mapToScene(QPointF(0, 0)), fieldAt);
        if (hint.isEmpty())
            QCOMPARE(key->mapToScene(QPointF(0, 0)), keyAt);
        render(u"dialer-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    // A number the gate refuses, with all the card knows of it: Call is dimmed from the moment
    // the card says so, and the whole card is in view without scrolling, its last row above
    // the foot of the page (it ran under the statistics strip, its last rows cut). Another
    // number brings Call back.
    void refusedNumberWithItsCard() {
        const QString refused = u"+12125550199"_s;
        m_gate->cache()->store(refused, R"({"lineType":"mobile","dnc":true,"bestTime":"Mornings","outgoingHealth":"poor",
            "history":{"lastCallAt":"2026-01-04T15:00:00Z","lastOutcome":"Not interested","attemptsToday":2,
                       "callbackAt":"2026-01-05T10:00:00Z"},"callingHours":{"start":"08:00","end":"20:00"}})", {});
        m_gate->decision = Decision::BlockDnc;
        QVERIFY(activate());
        typeInto(u"dialerNumberInput"_s, refused);
        QQuickItem *card = item(u"dialerPreDialPanel"_s);
        QVERIFY(card);
        QTRY_VERIFY(findVisual(card, u"preDialDncBanner"_s) && findVisual(card, u"preDialDncBanner"_s)->isVisible());
        QTRY_VERIFY(!item(u"dialerCallButton"_s)->isEnabled());
        QQuickItem *dialer = item(u"alwaysReadyDialer"_s);
        QQuickItem *lastRow = findVisual(card, u"preDialValue_health"_s);
        QVERIFY(dialer && lastRow && lastRow->isVisible());
        const qreal rowBottom = lastRow->mapToScene(QPointF(0, lastRow->height())).y();
        const qreal dialerBottom = dialer->mapToScene(QPointF(0, dialer->height())).y();
        QVERIFY2(rowBottom <= dialerBottom, qPrintable(u"last row ends at %1, the dialer at %2"_s.arg(rowBottom).arg(dialerBottom)));
        // Nothing of the dial card lies under the card.
        const QRectF cardRect(card->mapToScene(QPointF(0, 0)), card->size());
        const QRectF dialRect(item(u"dialCard"_s)->mapToScene(QPointF(0, 0)), item(u"dialCard"_s)->size());
        QVERIFY(!cardRect.intersects(dialRect));
        render(u"dialer-do-not-call"_s);

        m_gate->decision = Decision::Allow;
        key(Qt::Key_Backspace);
        QTRY_VERIFY(item(u"dialerCallButton"_s)->isEnabled());
        m_gate->cache()->clear();
    }

    // The details of a saved contact's number, at the size a user's window has: the header
    // names the contact above the number; the pre-dial card's rows each hold their value beside
    // their label, a value that takes two lines growing its row instead of running into the
    // next; its times read in the zone the card states (the destination's clock), a callback
    // typed as 14:00 at the destination shows as 14:00 there; and the list of the party's calls
    // says how each attempt ended.
    void detailsOfAContact() {
        clearHistory();
        const QSize before = m_window->size();
        m_window->resize(1600, 1000);
        auto restore = qScopeGuard([&] { m_window->resize(before); });
        const QString number = u"+12125550101"_s;
        storeContact(u"Dana Demo"_s, u"sip:"_s + number + u"@example.org"_s, number);
        seed(u"sip:"_s + number + u"@example.org"_s, tavrel::Call::Dir::Outgoing, tavrel::Call::Status::Aborted, 300, 480);
        seed(u"sip:"_s + number + u"@example.org"_s, tavrel::Call::Dir::Incoming, tavrel::Call::Status::Success, 200);
        // Winter: New York is five hours behind UTC on both days.
        m_gate->cache()->store(number, R"({"lineType":"mobile","bestTime":"Weekday mornings before the school run",
            "outgoingHealth":"good","history":{"lastCallAt":"2026-12-31T02:23:00Z","lastOutcome":"No answer, left a voicemail",
            "attemptsToday":1,"callbackAt":"2027-01-05T19:00:00Z"},"callingHours":{"start":"00:00","end":"23:59"}})", {});
        reloadHistory();
        bool selected = false;
        QVERIFY(QMetaObject::invokeMethod(page(), "selectCallByAddress", Q_RETURN_ARG(bool, selected),
                                          Q_ARG(QString, u"sip:"_s + number + u"@example.org"_s)));
        QTRY_COMPARE(rightPane(), u"callHistoryDetail"_s);
        QQuickItem *pane = item(u"callHistoryDetail"_s);

        QQuickItem *card = findVisual(pane, u"detailPreDialPanel"_s);
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        QTRY_VERIFY(findVisual(card, u"preDialValue_callback"_s) && findVisual(card, u"preDialValue_callback"_s)->isVisible());
        QTest::qWait(200); // the layout's polish
        const QStringList keys{u"lineType"_s, u"lastCall"_s, u"attempts"_s, u"callback"_s, u"bestTime"_s, u"health"_s};
        qreal previousBottom = -1;
        for (const QString &key : keys) {
            QQuickItem *label = findVisual(card, u"preDialLabel_"_s + key);
            QQuickItem *value = findVisual(card, u"preDialValue_"_s + key);
            QVERIFY2(label && value && value->isVisible(), qPrintable(key));
            const QRectF labelAt(label->mapToScene(QPointF(0, 0)), label->size());
            const QRectF valueAt(value->mapToScene(QPointF(0, 0)), value->size());
            // The value starts on its label's line, and all of its lines lie inside its item.
            QVERIFY2(qAbs(valueAt.top() - labelAt.top()) < 1, qPrintable(u"%1: value at %2, label at %3"_s.arg(key).arg(valueAt.top()).arg(labelAt.top())));
            QVERIFY2(value->property("contentHeight").toReal() <= value->height() + 0.5,
                     qPrintable(u"%1: %2 of text in %3"_s.arg(key).arg(value->property("contentHeight").toReal()).arg(value->height())));
            // Each row starts below the last line of the one above.
            QVERIFY2(qMin(labelAt.top(), valueAt.top()) >= previousBottom - 0.5,
                     qPrintable(u"%1 starts at %2, above the end of the row before, %3"_s.arg(key).arg(labelAt.top()).arg(previousBottom)));
            previousBottom = qMax(labelAt.bottom(), valueAt.bottom());
        }
        const QString callback = findVisual(card, u"preDialValue_callback"_s)->property("text").toString();
        QCOMPARE(callback, u"Scheduled 5 Jan, 14:00 New York time"_s);
        const QString lastCall = findVisual(card, u"preDialValue_lastCall"_s)->property("text").toString();
        QCOMPARE(lastCall, u"30 Dec, 21:23 New York time · No answer, left a voicemail"_s);
        QCOMPARE(findVisual(card, u"preDialZone"_s)->property("text").toString(), u"Local time in New York"_s);

        // The party's calls, each with how it ended.
        QQuickItem *list = findVisual(pane, u"detailListView"_s);
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QStringList outcomes;
        QList<QQuickItem *> all;
        QTRY_VERIFY((all.clear(), collect(list, all), std::count_if(all.cbegin(), all.cend(), [](QQuickItem *it) {
                         return it->objectName() == u"detailHistoryOutcome"_s;
                     }) == 1));
        for (QQuickItem *it : std::as_const(all))
            if (it->objectName() == u"detailHistoryOutcome"_s)
                outcomes << it->property("text").toString();
        QCOMPARE(outcomes, QStringList{u"No answer"_s});

        QQuickItem *title = findVisual(pane, u"callDetailTitle"_s);
        QVERIFY(title);
        QTRY_COMPARE(title->property("text").toString(), u"Dana Demo"_s);
        QVERIFY(title->isVisible());
        QVERIFY2(title->width() + 0.5 >= title->property("implicitWidth").toReal(),
                 qPrintable(u"the name is cut to %1 of %2"_s.arg(title->width()).arg(title->property("implicitWidth").toReal())));
        QVERIFY(shown(u"callDetailNumber"_s));

        render(u"details-contact"_s);
        m_gate->cache()->clear();
    }

    // The dialer's line and card speak of the number in its field, or go: a do-not-call
    // refusal is not repeated under another number (whose card says another thing); the card
    // of a number given elsewhere (a call placed from the history becomes the current call)
    // does not stand under an empty field or another number, nor dim Call for it; the number
    // refused again brings its own line back.
    void dialerLinesFollowTheNumber() {
        const QSize before = m_window->size();
        m_window->resize(1600, 1000);
        auto restore = qScopeGuard([&] { m_window->resize(before); });
        const QString dnc = u"+12125550111"_s;
        const QString late = u"+12125550122"_s;
        const QString elsewhere = u"+12125550133"_s;
        m_gate->cache()->store(dnc, R"({"dnc":true,"lineType":"mobile"})", {});
        m_gate->cache()->store(late, R"({"lineType":"landline","callingHours":{"start":"00:00","end":"00:01"}})", {});
        m_gate->cache()->store(elsewhere, R"({"lineType":"mobile","dnc":true})", {});
        QQuickItem *notice = item(u"preDialBlockNotice"_s);
        QVERIFY(notice);
        const QString dncText = u"Not called: this number is on the do-not-call list."_s;
        const QString hoursText = u"Not called: it is outside calling hours there."_s;

        // Return dials what Call, dimmed for a refused number, would not.
        m_gate->decision = Decision::BlockDnc;
        press(u"dialer-return"_s, dnc);
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->property("text").toString(), dncText);
        render(u"dialer-refused"_s);

        QQuickItem *field = item(u"dialerNumberInput"_s);
        field->setProperty("text", QString());
        m_gate->decision = Decision::BlockHours;
        typeInto(u"dialerNumberInput"_s, late);
        QTRY_VERIFY(shown(u"dialerPreDialPanel"_s));
        QTRY_VERIFY2(!notice->isVisible(), qPrintable(notice->property("text").toString()));
        render(u"dialer-other-number"_s);
        key(Qt::Key_Return);
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->property("text").toString(), hoursText);

        // The card given a number from elsewhere, the field empty or holding another.
        m_gate->decision = Decision::Allow;
        field->setProperty("text", QString());
        QTRY_VERIFY(!shown(u"dialerPreDialPanel"_s));
        QVERIFY(!notice->isVisible());
        m_preDial->showNumber(elsewhere);
        QTRY_VERIFY(m_preDial->property("active").toBool());
        QTest::qWait(100);
        QVERIFY2(!shown(u"dialerPreDialPanel"_s), "the card of another call stands under an empty field");
        render(u"dialer-after-a-call"_s);
        typeInto(u"dialerNumberInput"_s, u"5550100"_s);
        m_preDial->showNumber(elsewhere);
        QTest::qWait(100);
        QVERIFY(!shown(u"dialerPreDialPanel"_s));
        QTRY_VERIFY(item(u"dialerCallButton"_s)->isEnabled());
        field->setProperty("text", QString());
        typeInto(u"dialerNumberInput"_s, elsewhere);
        QTRY_VERIFY(shown(u"dialerPreDialPanel"_s));
        m_gate->cache()->clear();
    }

    // Privacy mode over every list of the tab and their accessible names: no run of digits
    // longer than the mask keeps (three) is left, on an ordinary call, a failed attempt, a
    // conference (calls merged, its party a number) and a contact's call, in the history, its
    // search, the details and their list of calls.
    void privacyOverEveryList() {
        clearHistory();
        const QSize before = m_window->size();
        m_window->resize(1600, 1000);
        auto restore = qScopeGuard([&] { m_window->resize(before); });
        storeContact(u"Dana Demo"_s, u"sip:+13125550144@example.org"_s, u"+13125550144"_s);
        QVERIFY(inSdk([&] {
            const time_t now = time(nullptr);
            std::vector<tavrel::TestControl::SeededCallLog> seeds{
                {tavrel::Call::Dir::Incoming, "sip:+12125550101@example.org", tavrel::Call::Status::Success, now - 400, 30, 0, true},
                {tavrel::Call::Dir::Outgoing, "sip:5556781234@example.org", tavrel::Call::Status::Aborted, now - 300, 0, 480},
                {tavrel::Call::Dir::Incoming, "\"Lee 4455667\" <sip:+15557654321@example.org>", tavrel::Call::Status::Success, now - 200, 30},
                {tavrel::Call::Dir::Outgoing, "sip:+13125550144@example.org", tavrel::Call::Status::Success, now - 100, 30}};
            return tavrel::TestControl::addCallLogs(m_core, seeds);
        }));
        reloadHistory();
        QTRY_COMPARE(historyList()->property("count").toInt(), 4);
        static const QRegularExpression run(u"\\+?\\d[\\d \\t().-]*\\d"_s);
        auto leaks = [&]() {
            QStringList found;
            QList<QQuickItem *> all;
            collect(m_window->contentItem(), all);
            for (QQuickItem *it : std::as_const(all)) {
                if (it->objectName() == u"dialerNumberInput"_s)
                    continue;
                QStringList texts{it->property("text").toString()};
                if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(it))
                    texts << accessible->text(QAccessible::Name) << accessible->text(QAccessible::Description);
                for (const QString &text : std::as_const(texts)) {
                    for (auto m = run.globalMatch(text); m.hasNext();) {
                        const QString digits = m.next().captured().remove(QRegularExpression(u"[^0-9]"_s));
                        if (digits.size() > 3)
                            found << it->objectName() + u": "_s + text;
                    }
                }
            }
            return found;
        };
        QTRY_VERIFY2(!leaks().isEmpty(), "the seeded numbers show in clear while privacy mode is off");
        settings()->setPrivacyMode(true);
        QTRY_VERIFY2(leaks().isEmpty(), qPrintable(leaks().join(u"; "_s)));
        render(u"privacy-history"_s);
        for (const QString &address : {u"sip:+12125550101@example.org"_s, u"sip:+13125550144@example.org"_s,
                                       u"sip:5556781234@example.org"_s}) {
            bool selected = false;
            QVERIFY(QMetaObject::invokeMethod(page(), "selectCallByAddress", Q_RETURN_ARG(bool, selected), Q_ARG(QString, address)));
            QTRY_COMPARE(rightPane(), u"callHistoryDetail"_s);
            QTRY_VERIFY(shown(u"detailListView"_s));
            QTRY_VERIFY2(leaks().isEmpty(), qPrintable(address + u": "_s + leaks().join(u"; "_s)));
            render(u"privacy-details-"_s + address.section(u'@', 0, 0).right(4));
        }
        QVERIFY(activate());
        typeInto(u"historySearchBarInput"_s, u"555"_s);
        QTest::qWait(400);
        QTRY_VERIFY2(leaks().isEmpty(), qPrintable(leaks().join(u"; "_s)));
        settings()->setPrivacyMode(false);
        clearHistory();
    }

    // Renders of the tab's main states for a person to look at.
    void renders() {
        clearHistory();
        reloadHistory();
        render(u"empty-history"_s);
        typeInto(u"dialerNumberInput"_s, u"+4420794601"_s);
        render(u"dialer"_s);
        seed(u"\"Dana Doe\" <sip:+15557654321@example.org>"_s, tavrel::Call::Dir::Incoming, tavrel::Call::Status::Success, 300);
        seed(u"sip:5556781234@example.org"_s, tavrel::Call::Dir::Outgoing, tavrel::Call::Status::Aborted, 200, 480);
        seed(u"sip:5556781234@example.org"_s, tavrel::Call::Dir::Outgoing, tavrel::Call::Status::Declined, 100, 486);
        seed(u"sip:5551110000@example.org"_s, tavrel::Call::Dir::Outgoing, tavrel::Call::Status::Aborted, 90, 484);
        seed(u"sip:5552223333@example.org"_s, tavrel::Call::Dir::Incoming, tavrel::Call::Status::Missed, 50);
        reloadHistory();
        QTRY_COMPARE(historyList()->property("count").toInt(), 5);
        render(u"rows-with-outcomes"_s);
        // Each failed attempt offers "Call again" in words, not only its icon.
        QList<QQuickItem *> rows;
        collect(qobject_cast<QQuickItem *>(historyList()), rows);
        int callAgain = 0;
        for (QQuickItem *button : std::as_const(rows)) {
            if (button->objectName() != u"callHistoryCallButton"_s || !button->isVisible() ||
                button->property("text").toString() != u"Call again"_s)
                continue;
            QList<QQuickItem *> parts;
            collect(button, parts);
            for (QQuickItem *label : std::as_const(parts)) {
                if (label->objectName() != u"label"_s)
                    continue;
                QVERIFY(label->isVisible());
                QVERIFY2(label->width() + 0.5 >= label->implicitWidth(),
                         qPrintable(u"cut to %1 of %2"_s.arg(label->width()).arg(label->implicitWidth())));
                ++callAgain;
            }
        }
        QCOMPARE(callAgain, 3);
        QObject *pad = page()->property("numericPadPopup").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(pad, "open"));
        QTRY_VERIFY(pad->property("visible").toBool());
        render(u"pad-popup"_s);
        QMetaObject::invokeMethod(pad, "close");
        bool selected = false;
        QVERIFY(QMetaObject::invokeMethod(page(), "selectCallByAddress", Q_RETURN_ARG(bool, selected),
                                          Q_ARG(QString, u"sip:+15557654321@example.org"_s)));
        QTRY_COMPARE(rightPane(), u"callHistoryDetail"_s);
        render(u"details"_s);
        QQuickItem *panel = item(u"callSidePanel"_s);
        panel->setProperty("visible", true);
        QTRY_VERIFY(shown(u"newCallSearchBarInput"_s));
        render(u"new-call-form"_s);
        panel->setProperty("visible", false);
        clearHistory();
        reloadHistory();
    }

    // The new-call form asked to show the ongoing calls lists the calls other than the current
    // one, each past its setup with a transfer button whose click names that call; the section
    // goes when the calls do, and never shows while the form is not asked for it.
    void newCallFormTransferList() {
        for (const QString &user : {u"transfera"_s, u"transferb"_s}) {
            const auto far = party(user);
            inSdk([&] {
                tavrel::SimulatedCallParty::Script script;
                script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
                far->setScript(script);
            });
        }
        QQuickItem *panel = item(u"callSidePanel"_s);
        panel->setProperty("visible", true);
        QQuickItem *form = item(u"newCallPanel"_s);
        QVERIFY(form);
        QQuickItem *list = item(u"newCallTransferList"_s);
        QVERIFY(list);
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl("sip:transfera@example.org", false)); });
        QTRY_COMPARE_WITH_TIMEOUT(callsNb(), 1, 20000);
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl("sip:transferb@example.org", false)); });
        QTRY_COMPARE_WITH_TIMEOUT(callsNb(), 2, 20000);
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QVERIFY(!shown(u"newCallTransferScroll"_s));
        form->setProperty("displayCurrentCalls", true);
        QTRY_VERIFY(shown(u"newCallTransferScroll"_s));
        QSignalSpy transfer(form, SIGNAL(transferCallToAnotherRequested(QVariant)));
        QVERIFY(transfer.isValid());
        QTRY_VERIFY(shown(u"callListTransferButton"_s));
        render(u"new-call-form-transfer"_s);
        click(u"callListTransferButton"_s);
        QTRY_COMPARE(transfer.count(), 1);
        auto *dest = transfer.first().at(0).value<QObject *>();
        QVERIFY(dest);
        QVERIFY(dest->property("core").value<QObject *>()->property("remoteAddress").toString().contains(u"transfera"_s));
        endCalls();
        QTRY_VERIFY(!shown(u"newCallTransferScroll"_s));
        form->setProperty("displayCurrentCalls", false);
        panel->setProperty("visible", false);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestCallsTab>(argc, argv);
}

#include "tst_CallsTab.moc"
