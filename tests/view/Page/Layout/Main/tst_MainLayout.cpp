// The signed-in main layout, the real document in a test window of its own, over the
// application object with its real singletons, start-up job, SDK thread and simulated network:
// driven by object names, mouse and keys; checked by the page shown, the INVITEs that reach the
// simulated parties, the toasts and questions the window is asked for, and renders.
#include "app/App.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountList.h"
#include "core/call/CallList.h"
#include "core/predial/PreDialCore.h"
#include "core/setting/SettingsCore.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "platform/PhoneRoleClient.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/RoleForTests.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedCallParty.h"
#include "tests/app/ScriptedGate.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/SceneFrames.h"
#include "tests/support/SignedInAppFixture.h"
#include "tests/support/SdkGate.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";
using Decision = PreDialGate::Decision;
} // namespace

class TestMainLayout : public QObject, private SignedInAppFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    QQuickWindow *m_window = nullptr;
    QObject *m_layout = nullptr;
    std::shared_ptr<ScriptedGate> m_gate = std::make_shared<ScriptedGate>();
    PreDialCore *m_preDial = nullptr;

    SettingsCore *settings() { return m_app->getSettings().data(); }

    // Searched through the visual tree (pages, tabs and popup contents have no object
    // parent), from the window's root item so that popups in the overlay are found too.
    static QQuickItem *findVisual(QQuickItem *from, const QString &name) {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = findVisual(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *item(const QString &name) {
        QQuickItem *root = m_window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        if (QQuickItem *found = findVisual(root, name))
            return found;
        return m_window->findChild<QQuickItem *>(name);
    }
    bool shown(const QString &name) {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // The page the user sees: the contextual page on top of the stack, else the tab's page.
    QString currentPage() {
        auto *stack = item(u"mainStackView"_s);
        auto *top = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
        if (!top)
            return QString();
        if (top->objectName() != u"mainStackLayout"_s)
            return top->objectName();
        const int index = top->property("currentIndex").toInt();
        const auto children = top->childItems();
        if (index < 0 || index >= children.size())
            return QString();
        auto *page = children.at(index)->property("item").value<QQuickItem *>();
        return page ? page->objectName() : QString();
    }
    int railIndex() { return item(u"mainTabBar"_s)->property("currentIndex").toInt(); }
    bool activate() {
        m_window->requestActivate();
        return QTest::qWaitForWindowActive(m_window);
    }
    // An item just shown (an entry a setting brings into a menu, a popup still opening) is
    // placed by the layout's next polish, and a click aimed before that lands on whatever stood
    // there (the entry above, under load).
    void click(const QString &name) {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(u"no item "_s + name));
        QTRY_VERIFY2(target->isVisible() && SceneFrames::standsStill(target), qPrintable(name));
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
    }
    void typeInSearch(const QString &text) {
        QQuickItem *field = item(u"magicSearchBarInput"_s);
        QVERIFY(field);
        typeIntoInput(m_window, field, text);
        QCOMPARE(field->property("text").toString(), text);
    }
    void key(Qt::Key k) { QTest::keyClick(m_window, k); }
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
    int dialogCount() {
        QVariant count;
        QMetaObject::invokeMethod(m_window, "dialogCount", Q_RETURN_ARG(QVariant, count));
        return count.toInt();
    }
    QObject *lastDialog() {
        QVariant dialog;
        QMetaObject::invokeMethod(m_window, "lastDialog", Q_RETURN_ARG(QVariant, dialog));
        return dialog.value<QObject *>();
    }
    // Clicks a button of the newest confirmation: "accept" or "reject" by its role.
    void answerDialog(const QString &answer) {
        QObject *dialog = lastDialog();
        QVERIFY(dialog);
        const bool firstAccepts = dialog->property("firstButtonAccept").toBool();
        const bool accept = answer == u"accept"_s;
        auto *button = dialog->property(firstAccepts == accept ? "firstButton" : "secondButton").value<QQuickItem *>();
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
    }
    void endCalls() {
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        QTRY_VERIFY(!m_app->getCallList()->getCurrentCallCore() ||
                    m_app->getCallList()->rowCount() == 0);
        waitSdkIdle();
    }
    void render(const QString &name) {
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/mainlayout"_s;
        QDir().mkpath(dir);
        QTest::qWait(150);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }
    void backToCalls() {
        // Whatever a failed test left open goes first: popups, questions, unsaved settings.
        for (const QString &popupButton : {u"mainOptionsButton"_s, u"avatarButton"_s})
            QMetaObject::invokeMethod(item(popupButton), "close");
        while (QObject *dialog = dialogCount() > 0 ? lastDialog() : nullptr) {
            QMetaObject::invokeMethod(dialog, "close");
            QTRY_VERIFY(!dialog->property("visible").toBool());
        }
        settings()->setIsSaved(true);
        if (m_layout->property("contextualMenuOpenedComponent").value<QObject *>())
            QMetaObject::invokeMethod(m_layout, "closeContextualMenuComponent");
        m_layout->setProperty("contextualReturnTabIndex", 0);
        item(u"mainTabBar"_s)->setProperty("currentIndex", 0);
        QTRY_COMPARE(currentPage(), u"callsPage"_s);
    }

private slots:
    void initTestCase() {
        startSignedInApp(m_app, u"rurumainlayout"_s, Tavrelrc);
        if (QTest::currentTestFailed())
            return;
        // The application read its role cache when it was made, before this profile existed,
        // from the folder every test of the run shares: the tests start from an agent's role.
        QVERIFY(RoleForTests::showRole(u"agent"_s));

        QQmlComponent component(m_app->getEngine(), QUrl(u"qrc:/test/MainLayoutTestWindow.qml"_s));
        QObject *window = component.create();
        QVERIFY2(window, qPrintable(component.errorString()));
        m_window = qobject_cast<QQuickWindow *>(window);
        QVERIFY(m_window);
        m_app->setMainWindow(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_layout = item(u"mainPage"_s);
        QVERIFY(m_layout);
        m_preDial = new PreDialCore(m_gate, nullptr, this);
        m_layout->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));
        // The calls below the screens ask the same gate.
        PreDialGate::setShared(m_gate);
        QTRY_VERIFY(item(u"accountRegistration"_s) || shown(u"presenceStatus"_s));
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
        m_window->setProperty("toasts", QVariantList());
    }

    // A new main page opens on Calls, whatever tab was used last, and stores it as the last
    // tab; the registered line shows "Line connected".
    void opensOnCalls() {
        QTRY_COMPARE(currentPage(), u"callsPage"_s);
        QCOMPARE(railIndex(), 0);
        QCOMPARE(settings()->getLastActiveTabIndex(), 0);
        QTRY_COMPARE(item(u"presenceStatusText"_s)->property("text").toString(), u"Line connected"_s);
        QVERIFY(!shown(u"voicemail"_s));
        QVERIFY(!shown(u"roleSupervisionSection"_s));
        render(u"calls-tab"_s);
    }

    // Every rail entry and every menu entry leads to its page; the contextual pages highlight
    // no tab and their back control returns to the tab they were opened from.
    void entriesLeadSomewhere_data() {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("rail");
        QTest::addColumn<bool>("hasBack");
        QTest::newRow("rail contacts") << QStringList{u"mainTab1"_s} << u"contactPage"_s << 1 << false;
        QTest::newRow("rail voicemail") << QStringList{u"mainTab3"_s} << u"voicemailPage"_s << 3 << false;
        QTest::newRow("rail settings") << QStringList{u"mainTab1"_s, u"railSettingsButton"_s} << u"settingsPage"_s << -1 << true;
        QTest::newRow("rail help") << QStringList{u"mainTab3"_s, u"railHelpButton"_s} << u"helpPage"_s << -1 << true;
        QTest::newRow("rail live") << QStringList{u"railWallboardButton"_s} << u"supervisorPage"_s << -1 << true;
        QTest::newRow("menu my account") << QStringList{u"mainOptionsButton"_s, u"accountButton"_s}
                                         << u"accountSettingsPage"_s << -1 << true;
        QTest::newRow("menu settings") << QStringList{u"mainTab1"_s, u"mainOptionsButton"_s, u"settingsButton"_s}
                                       << u"settingsPage"_s << -1 << true;
        QTest::newRow("menu help") << QStringList{u"mainOptionsButton"_s, u"helpButton"_s} << u"helpPage"_s << -1 << true;
        QTest::newRow("menu records") << QStringList{u"mainOptionsButton"_s, u"recordsButton"_s} << u"recordPage"_s << -1
                                      << false;
        QTest::newRow("menu wallboard") << QStringList{u"mainOptionsButton"_s, u"supervisorMenuButton"_s}
                                        << u"supervisorPage"_s << -1 << true;
    }
    void entriesLeadSomewhere() {
        QFETCH(QStringList, clicks);
        QFETCH(QString, page);
        QFETCH(int, rail);
        QFETCH(bool, hasBack);
        backToCalls();
        // The wallboard's ways in are a team lead's; the recordings entry needs recordings on.
        QVERIFY(RoleForTests::showRole(u"team_lead"_s));
        settings()->setDisableCallRecordings(false);
        settings()->setIsSaved(true);
        QVERIFY(activate());
        int from = 0;
        for (const QString &name : clicks) {
            if (name.startsWith(u"mainTab"_s))
                from = name.mid(7).toInt();
            click(name);
        }
        QTRY_COMPARE(currentPage(), page);
        QCOMPARE(railIndex(), rail);
        QVERIFY(!shown(u"searchListPopup"_s));
        if (rail < 0)
            QTRY_VERIFY(!item(u"mainOptionsButton"_s)->property("checked").toBool());
        render(u"page-"_s + page);
        if (hasBack) {
            // The wallboard's own header has its "Back"; the other pages share one frame.
            click(page == u"supervisorPage"_s ? u"supervisorBack"_s : page + u"BackButton"_s);
            QTRY_COMPARE(railIndex(), from);
            QCOMPARE(currentPage(), from == 0 ? u"callsPage"_s : from == 1 ? u"contactPage"_s : u"voicemailPage"_s);
        }
        QVERIFY(RoleForTests::showRole(u"agent"_s));
        QTRY_VERIFY(!shown(u"roleSupervisionSection"_s));
        settings()->setDisableCallRecordings(true);
        settings()->setIsSaved(true);
        backToCalls();
    }

    // Pages change on the application's events: a click on the voicemail alert opens the
    // Voicemail tab over a contextual page; a contact shown from elsewhere opens Contacts with it;
    // a call history request reaches the calls page; a new outgoing call leaves the tab alone.
    void pageChangesFromEvents() {
        backToCalls();
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openHelpPage"));
        QTRY_COMPARE(currentPage(), u"helpPage"_s);
        auto *inbox = m_app->voicemailInbox();
        QVERIFY(inbox);
        emit inbox->openRequested();
        QTRY_COMPARE(currentPage(), u"voicemailPage"_s);
        QCOMPARE(railIndex(), 3);

        QVERIFY(QMetaObject::invokeMethod(m_layout, "displayContactPage", Q_ARG(QString, u"sip:bob@example.org"_s)));
        QTRY_COMPARE(currentPage(), u"contactPage"_s);
        // No stored contact holds the address: the page keeps it until one is listed.
        QCOMPARE(item(u"contactPage"_s)->property("initialFriendToDisplay").toString(), u"sip:bob@example.org"_s);

        QVERIFY(QMetaObject::invokeMethod(m_window, "callCreated"));
        QCOMPARE(currentPage(), u"contactPage"_s);

        QVERIFY(QMetaObject::invokeMethod(m_layout, "goToCallHistory", Q_ARG(QString, u"sip:carol@example.org"_s)));
        QTRY_COMPARE(currentPage(), u"callsPage"_s);
        // No such call in the history yet: the page waits for it.
        QTRY_COMPARE(item(u"callsPage"_s)->property("pendingSelectAddress").toString(), u"sip:carol@example.org"_s);
        QVERIFY(QMetaObject::invokeMethod(m_layout, "goToNewCall"));
        QTRY_VERIFY(shown(u"alwaysReadyDialer"_s));
        QVERIFY(QMetaObject::invokeMethod(m_layout, "createContact", Q_ARG(QString, u"Bob"_s),
                                          Q_ARG(QString, u"sip:bob@example.org"_s)));
        QTRY_COMPARE(currentPage(), u"contactPage"_s);
        // The page opens its editor on a new contact holding the name.
        QTRY_VERIFY(shown(u"contactEdition"_s));
        QObject *edited = item(u"contactEdition"_s)->property("core").value<QObject *>();
        QVERIFY(edited);
        QCOMPARE(edited->property("givenName").toString(), u"Bob"_s);
        // Chat and meetings are off: their requests change nothing.
        QVERIFY(QMetaObject::invokeMethod(m_layout, "displayChatPage", Q_ARG(QString, u"sip:bob@example.org"_s)));
        QCOMPARE(currentPage(), u"contactPage"_s);
        backToCalls();
    }

    // Dials from the search bar, counted as INVITEs at the simulated parties. Steps: "type:x",
    // "enter", "gate:allow|confirm|block-dnc|block-hours", "accept", "reject", "wait:ms".
    void searchBarDials_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("parties");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QString>("toast");
        QTest::newRow("double Enter") << QStringList{u"type:5550101"_s, u"enter"_s, u"enter"_s}
                                      << QStringList{u"5550101"_s} << QList<int>{1} << QString();
        QTest::newRow("A then B") << QStringList{u"type:5550102"_s, u"enter"_s, u"wait:500"_s, u"type:5550103"_s, u"enter"_s}
                                  << QStringList{u"5550102"_s, u"5550103"_s} << QList<int>{1, 1} << QString();
        QTest::newRow("plus and tel form") << QStringList{u"type:tel:+5550104"_s, u"enter"_s}
                                           << QStringList{u"+5550104"_s} << QList<int>{1} << QString();
        QTest::newRow("letters are not dialled") << QStringList{u"type:555abc"_s, u"enter"_s, u"type:555-0105"_s, u"enter"_s}
                                                 << QStringList{u"5550105"_s} << QList<int>{0} << QString();
        QTest::newRow("number right after a name search")
            << QStringList{u"type:bob"_s, u"wait:700"_s, u"enter"_s, u"type:5550106"_s, u"enter"_s}
            << QStringList{u"5550106"_s} << QList<int>{1} << QString();
        QTest::newRow("confirm, call anyway") << QStringList{u"gate:confirm"_s, u"type:5550107"_s, u"enter"_s, u"accept"_s}
                                              << QStringList{u"5550107"_s} << QList<int>{1} << QString();
        QTest::newRow("confirm, cancel") << QStringList{u"gate:confirm"_s, u"type:5550108"_s, u"enter"_s, u"reject"_s}
                                         << QStringList{u"5550108"_s} << QList<int>{0} << QString();
        QTest::newRow("do-not-call") << QStringList{u"gate:block-dnc"_s, u"type:5550109"_s, u"enter"_s}
                                     << QStringList{u"5550109"_s} << QList<int>{0}
                                     << u"Not called: this number is on the do-not-call list."_s;
        QTest::newRow("outside hours") << QStringList{u"gate:block-hours"_s, u"type:5550110"_s, u"enter"_s}
                                       << QStringList{u"5550110"_s} << QList<int>{0}
                                       << u"Not called: it is outside calling hours there."_s;
        QTest::newRow("blocked before call anyway")
            << QStringList{u"gate:confirm"_s, u"type:5550111"_s, u"enter"_s, u"gate:block-dnc"_s, u"accept"_s}
            << QStringList{u"5550111"_s} << QList<int>{0} << u"Not called: this number is on the do-not-call list."_s;
    }
    void searchBarDials() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, parties);
        QFETCH(QList<int>, expected);
        QFETCH(QString, toast);
        backToCalls();
        QList<int> before;
        for (const QString &user : parties)
            before << invites(user);
        for (const QString &step : steps) {
            if (step.startsWith(u"type:"_s)) {
                typeInSearch(step.mid(5));
            } else if (step == u"enter"_s) {
                key(Qt::Key_Return);
            } else if (step.startsWith(u"gate:"_s)) {
                const QString answer = step.mid(5);
                m_gate->decision = answer == u"confirm"_s       ? Decision::Confirm
                                   : answer == u"block-dnc"_s   ? Decision::BlockDnc
                                   : answer == u"block-hours"_s ? Decision::BlockHours
                                                                : Decision::Allow;
            } else if (step == u"accept"_s || step == u"reject"_s) {
                QTRY_COMPARE(dialogCount(), 1);
                QCOMPARE(lastDialog()->property("title").toString(), u"Call anyway?"_s);
                QCOMPARE(lastDialog()->property("text").toString(), u"It is outside calling hours where this number is."_s);
                render(u"search-confirm"_s);
                answerDialog(step);
                QTRY_COMPARE(dialogCount(), 0);
            } else if (step.startsWith(u"wait:"_s)) {
                QTest::qWait(step.mid(5).toInt());
            }
        }
        waitSdkIdle();
        QTest::qWait(300);
        waitSdkIdle();
        for (int i = 0; i < parties.size(); ++i)
            QTRY_COMPARE(invites(parties.at(i)) - before.at(i), expected.at(i));
        if (!toast.isEmpty()) {
            QTRY_VERIFY(toastCount() > 0);
            QCOMPARE(lastToast().value(u"title"_s).toString(), u"Call not placed"_s);
            QCOMPARE(lastToast().value(u"description"_s).toString(), toast);
            QCOMPARE(lastToast().value(u"isSuccess"_s).toBool(), false);
        } else {
            QCOMPARE(toastCount(), 0);
        }
        endCalls();
    }

    // A placed call empties the bar and frees the latch; with the calls ended, the same number
    // dials again.
    void latchFreedByCall() {
        backToCalls();
        const int before = invites(u"5550120"_s);
        typeInSearch(u"5550120"_s);
        key(Qt::Key_Return);
        QTRY_COMPARE(invites(u"5550120"_s), before + 1);
        QTRY_COMPARE(item(u"magicSearchBarInput"_s)->property("text").toString(), QString());
        QTRY_COMPARE(item(u"magicSearchBar"_s)->property("inFlightDialTarget").toString(), QString());
        endCalls();
        typeInSearch(u"5550120"_s);
        key(Qt::Key_Return);
        QTRY_COMPARE(invites(u"5550120"_s), before + 2);
        endCalls();
    }

    // While the SDK thread has not placed the first request yet, a repeated Enter is held back
    // until the request is reported failed ("failure") or the latch's time-out passes
    // ("time-out"); then the same number is requested again.
    void latchReleases_data() {
        QTest::addColumn<QString>("release");
        QTest::newRow("failure") << u"failure"_s;
        QTest::newRow("time-out") << u"time-out"_s;
    }
    void latchReleases() {
        QFETCH(QString, release);
        backToCalls();
        const QString number = release == u"failure"_s ? u"5550150"_s : u"5550151"_s;
        QObject *bar = item(u"magicSearchBar"_s);
        bar->setProperty("dialLatchTimeoutMs", 800);
        const int before = invites(number);
        typeInSearch(number);
        {
            SdkGate held;
            key(Qt::Key_Return);
            key(Qt::Key_Return);
            QCOMPARE(bar->property("inFlightDialTarget").toString(), number);
            if (release == u"failure"_s)
                emit m_app->getCallList()->callCreateFailed(number);
            QTRY_COMPARE(bar->property("inFlightDialTarget").toString(), QString());
            // An earlier call's window may have taken the activation meanwhile.
            QVERIFY(activate());
            key(Qt::Key_Return);
            QCOMPARE(bar->property("inFlightDialTarget").toString(), number);
            held.open();
        }
        waitSdkIdle();
        QTRY_COMPARE(invites(number) - before, 2);
        bar->setProperty("dialLatchTimeoutMs", 5000);
        endCalls();
    }

    // The voicemail page's call-back dials an outside number: the gate decides and the latch
    // holds a second request back.
    void voicemailCallBack_data() {
        QTest::addColumn<int>("decision");
        QTest::addColumn<int>("expected");
        QTest::newRow("allowed, asked twice") << int(Decision::Allow) << 1;
        QTest::newRow("do-not-call") << int(Decision::BlockDnc) << 0;
    }
    void voicemailCallBack() {
        QFETCH(int, decision);
        QFETCH(int, expected);
        backToCalls();
        click(u"mainTab3"_s);
        QTRY_COMPARE(currentPage(), u"voicemailPage"_s);
        m_gate->decision = Decision(decision);
        const QString number = decision == int(Decision::Allow) ? u"5550130"_s : u"5550131"_s;
        const int before = invites(number);
        QQuickItem *page = item(u"voicemailPage"_s);
        QVERIFY(QMetaObject::invokeMethod(page, "callBackRequested", Q_ARG(QString, number)));
        QVERIFY(QMetaObject::invokeMethod(page, "callBackRequested", Q_ARG(QString, number)));
        waitSdkIdle();
        QTest::qWait(300);
        QTRY_COMPARE(invites(number) - before, expected);
        QCOMPARE(toastCount(), expected ? 0 : 2);
        endCalls();
        backToCalls();
    }

    // The line's own voicemail box is internal: it is called whatever the gate says, once for
    // a double click; without an address the user is told.
    void voicemailButton() {
        backToCalls();
        auto *account = m_app->getAccountList()->getDefaultAccountCore().data();
        QVERIFY(account);
        QVERIFY(!shown(u"voicemail"_s));
        account->setVoicemailAddress(u"sip:voicebox@example.org"_s);
        QTRY_VERIFY(shown(u"voicemail"_s));
        render(u"voicemail-button"_s);
        m_gate->decision = Decision::BlockDnc;
        const int before = invites(u"voicebox"_s);
        {
            // Both clicks before the first request is placed.
            SdkGate held;
            click(u"voicemailButton"_s);
            click(u"voicemailButton"_s);
            held.open();
        }
        waitSdkIdle();
        QTest::qWait(300);
        QTRY_COMPARE(invites(u"voicebox"_s) - before, 1);
        QCOMPARE(toastCount(), 0);
        endCalls();
        account->setVoicemailAddress(QString());
        QTRY_VERIFY(!shown(u"voicemail"_s));
    }

    // Leaving a contextual page with unsaved settings asks first; "Save" saves, "Do not save"
    // undoes, Escape stays. The tab chosen on the rail is built under the question.
    void unsavedChanges_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("save") << u"accept"_s;
        QTest::newRow("do not save") << u"reject"_s;
        QTest::newRow("escape") << u"escape"_s;
    }
    void unsavedChanges() {
        QFETCH(QString, answer);
        backToCalls();
        click(u"mainTab1"_s);
        click(u"railSettingsButton"_s);
        QTRY_COMPARE(currentPage(), u"settingsPage"_s);
        const bool privacy = settings()->getPrivacyMode();
        settings()->setPrivacyMode(!privacy);
        QVERIFY(!settings()->isSaved());
        click(u"mainTab3"_s);
        QTRY_COMPARE(dialogCount(), 1);
        QCOMPARE(lastDialog()->property("title").toString(), u"Unsaved changes"_s);
        QCOMPARE(lastDialog()->property("secondButtonText").toString(), u"Save"_s);
        QCOMPARE(lastDialog()->property("firstButtonText").toString(), u"Do not save"_s);
        QCOMPARE(currentPage(), u"settingsPage"_s);
        render(u"unsaved-changes"_s);
        if (answer == u"escape"_s) {
            QVERIFY(activate());
            QTRY_VERIFY(m_window->activeFocusItem());
            key(Qt::Key_Escape);
            QTRY_COMPARE(dialogCount(), 0);
            QCOMPARE(currentPage(), u"settingsPage"_s);
            QCOMPARE(railIndex(), 3);
            QVERIFY(!settings()->isSaved());
            settings()->setPrivacyMode(privacy);
            settings()->setIsSaved(true);
            backToCalls();
            return;
        }
        answerDialog(answer);
        QTRY_COMPARE(currentPage(), u"voicemailPage"_s);
        QCOMPARE(railIndex(), 3);
        if (answer == u"accept"_s) {
            QTRY_VERIFY(settings()->isSaved());
            QCOMPARE(settings()->getPrivacyMode(), !privacy);
            settings()->setPrivacyMode(privacy);
            settings()->save();
            QTRY_VERIFY(settings()->isSaved());
        } else {
            QTRY_COMPARE(settings()->getPrivacyMode(), privacy);
            settings()->setIsSaved(true);
        }
        backToCalls();
    }

    // The options menu by keyboard: Return opens it on its first entry, Down and Up walk the
    // shown entries around the ends, Escape closes it on its button; with the defaults it shows
    // My account, do-not-disturb, Settings, Help, Sign out and Quit.
    void optionsMenuKeys() {
        backToCalls();
        QVERIFY(activate());
        item(u"mainOptionsButton"_s)->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        QTRY_VERIFY(item(u"accountButton"_s)->hasActiveFocus());
        for (const QString &hidden : {u"recordsButton"_s, u"supervisorMenuButton"_s, u"addAccountButton"_s})
            QVERIFY2(!shown(hidden), qPrintable(hidden));
        render(u"options-menu"_s);
        const QStringList down{u"dndButton"_s, u"settingsButton"_s, u"helpButton"_s, u"signOutButton"_s, u"quitButton"_s,
                               u"accountButton"_s};
        for (const QString &name : down) {
            key(Qt::Key_Down);
            QTRY_VERIFY2(item(name)->hasActiveFocus(), qPrintable(name));
            QVERIFY(item(name)->property("keyboardFocus").toBool());
        }
        key(Qt::Key_Up);
        QTRY_VERIFY(item(u"quitButton"_s)->hasActiveFocus());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!item(u"mainOptionsButton"_s)->property("checked").toBool());
        QTRY_VERIFY(item(u"mainOptionsButton"_s)->hasActiveFocus());
    }

    // Do-not-disturb from the menu shows its indicator and bell, and nothing beside them still
    // says the agent can be reached: no green "Online", no "Available" in the strip, no green dot
    // on the avatar (the do-not-disturb presence's red one and its glyph); the bell's entry turns
    // it off and all come back.
    void doNotDisturb() {
        backToCalls();
        QVERIFY(!settings()->dndEnabled());
        QTRY_VERIFY(shown(u"presenceStatusText"_s));
        const QColor online = item(u"presenceStatusDot"_s)->property("color").value<QColor>();
        const auto avatarDot = [&]() -> QQuickItem * {
            QQuickItem *avatar = item(u"defaultAccountAvatar"_s);
            return avatar ? findVisual(avatar, u"avatarPresenceDot"_s) : nullptr;
        };
        const auto dotColour = [&] { return avatarDot()->property("colorizationColor").value<QColor>(); };
        const auto dotIcon = [&] { return avatarDot()->property("imageSource").toUrl().toString(); };
        QTRY_VERIFY(avatarDot() && avatarDot()->isVisible());
        const QColor dotBefore = dotColour();
        const QString iconBefore = dotIcon();
        QVERIFY2(dotBefore != QColor(u"#E53935"_s), qPrintable(dotBefore.name()));
        const QString availableStatus = item(u"agentStatsStatus"_s)->property("text").toString();
        click(u"mainOptionsButton"_s);
        QTRY_COMPARE(item(u"dndButton"_s)->property("text").toString(), u"Enable do not disturb"_s);
        click(u"dndButton"_s);
        QTRY_VERIFY(shown(u"dndFavoritesIndicator"_s));
        QVERIFY(shown(u"deactivateDndButton"_s));
        QTRY_VERIFY(!shown(u"presenceStatusText"_s));
        QVERIFY(item(u"presenceStatusDot"_s)->property("color").value<QColor>() != online);
        QTRY_COMPARE(item(u"agentStatsStatus"_s)->property("text").toString(), u"Do not disturb"_s);
        QVERIFY(shown(u"agentStatsStatus"_s));
        QTRY_COMPARE(dotColour(), QColor(u"#E53935"_s));
        QVERIFY2(dotIcon().contains(u"presence_do_not_disturb"_s), qPrintable(dotIcon()));
        QVERIFY(avatarDot()->isVisible());
        render(u"do-not-disturb"_s);
        QCOMPARE(item(u"dndButton"_s)->property("text").toString(), u"Disable do not disturb"_s);
        click(u"deactivateDndButton"_s);
        click(u"disableDndButton"_s);
        QTRY_VERIFY(!shown(u"dndFavoritesIndicator"_s));
        QVERIFY(!settings()->dndEnabled());
        QTRY_VERIFY(shown(u"presenceStatusText"_s));
        QCOMPARE(item(u"presenceStatusText"_s)->property("text").toString(), u"Line connected"_s);
        QCOMPARE(item(u"presenceStatusDot"_s)->property("color").value<QColor>(), online);
        QTRY_COMPARE(item(u"agentStatsStatus"_s)->property("text").toString(), availableStatus);
        QTRY_COMPARE(dotColour(), dotBefore);
        QCOMPARE(dotIcon(), iconBefore);
    }

    // The account list: the one line, selected; no add entry at the limit of one line; a
    // keyboard user sees the ring on the avatar.
    void accountList() {
        backToCalls();
        QVERIFY(activate());
        item(u"avatarButton"_s)->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(shown(u"avatarFocusRing"_s));
        key(Qt::Key_Return);
        QTRY_VERIFY(shown(u"accountRow"_s));
        QCOMPARE(item(u"accountRow"_s)->property("isSelected").toBool(), true);
        QVERIFY(!shown(u"addAccountEntry"_s));
        QTRY_VERIFY(item(u"accountRow"_s)->hasActiveFocus());
        key(Qt::Key_Down);
        QVERIFY(item(u"accountRow"_s)->hasActiveFocus());
        render(u"account-list"_s);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!item(u"avatarButton"_s)->property("checked").toBool());
    }

    // Tab walks the top row in reading order with rings, then the calls page, then the rail.
    void keyboardOrder() {
        backToCalls();
        QVERIFY(activate());
        item(u"magicSearchBarInput"_s)->forceActiveFocus(Qt::TabFocusReason);
        QStringList seen;
        for (int i = 0; i < 40; ++i) {
            key(Qt::Key_Tab);
            QQuickItem *focused = m_window->activeFocusItem();
            seen << (focused ? focused->objectName() : QString());
        }
        const int avatar = seen.indexOf(u"avatarButton"_s);
        const int options = seen.indexOf(u"mainOptionsButton"_s);
        QVERIFY2(avatar >= 0 && options > avatar, qPrintable(seen.join(u',')));
        const int rail = seen.indexOf(u"mainTab0"_s);
        QVERIFY2(rail >= 0, qPrintable(seen.join(u',')));
        QVERIFY2(seen.indexOf(u"railHelpButton"_s) > rail, qPrintable(seen.join(u',')));
    }

    // The banner of the current call: plain text, masked in privacy mode, shown once the
    // call is past ringing.
    void ongoingCallBanner() {
        backToCalls();
        auto answering = party(u"5550140"_s);
        inSdk([&] {
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
            answering->setScript(script);
        });
        typeInSearch(u"5550140"_s);
        key(Qt::Key_Return);
        QTRY_VERIFY(shown(u"currentCallButton"_s));
        // The name follows the call's presentation, which may come after the banner.
        QTRY_VERIFY(item(u"currentCallButton"_s)->property("text").toString().contains(u"5550140"_s));
        const QString text = item(u"currentCallButton"_s)->property("text").toString();
        QVERIFY2(text.startsWith(u"Ongoing call: "_s), qPrintable(text));
        QCOMPARE(item(u"currentCallButton"_s)->property("textFormat").toInt(), int(Qt::PlainText));
        // It covers nothing of the top row: neither the search field nor the line's status, as
        // drawn: the row places its items anew in the polish before the next frame.
        QVERIFY(QQuickTest::qWaitForPolish(m_window));
        const auto inScene = [this](const QString &name) {
            QQuickItem *found = item(name);
            return found ? found->mapRectToScene(QRectF(0, 0, found->width(), found->height())) : QRectF();
        };
        const QRectF banner = inScene(u"currentCallButton"_s);
        for (const QString &other : {u"magicSearchBar"_s, u"presenceStatus"_s})
            QVERIFY2(!banner.intersects(inScene(other)), qPrintable(other));
        render(u"ongoing-call-banner"_s);
        settings()->setPrivacyMode(true);
        QTRY_VERIFY(!item(u"currentCallButton"_s)->property("text").toString().contains(u"5550140"_s));
        settings()->setPrivacyMode(false);
        settings()->setIsSaved(true);
        endCalls();
        QTRY_VERIFY(!shown(u"currentCallButton"_s));
    }

    // Sign-out asks the line to go and refuses a second click meanwhile; with no line left the
    // latch is free again.
    void signOut() {
        backToCalls();
        auto *accounts = m_app->getAccountList().data();
        QCOMPARE(accounts->rowCount(), 1);
        QQuickItem *entry = item(u"signOutButton"_s);
        QSignalSpy enabled(entry, &QQuickItem::enabledChanged);
        QVERIFY(enabled.isValid());
        click(u"mainOptionsButton"_s);
        click(u"signOutButton"_s);
        QTRY_COMPARE(accounts->rowCount(), 0);
        // Disabled while the removal ran, enabled again with no line left.
        QTRY_COMPARE(enabled.count(), 2);
        QVERIFY(entry->isEnabled());
        QTRY_VERIFY(!shown(u"presenceStatus"_s));
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestMainLayout>(argc, argv);
}

#include "tst_MainLayout.moc"
