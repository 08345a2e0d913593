// The participant lists over the signed-in application on the simulated network: a conference
// merged from two answered calls (the local user administers it), conferences of the simulated
// focus and conversations for the other cases, driven by the rows' objectNames and checked by what the
// simulated parties receive; the call window's invitations through the pre-dial gate, counted
// in INVITEs; the dial latch across an incoming call; the status picker when the line drops.
// The lists' main states are rendered for a person to look at.
#include "app/App.h"
#include "core/account/AccountList.h"
#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "core/chat/ChatGui.h"
#include "core/conference/ConferenceCore.h"
#include "core/conference/ParticipantCore.h"
#include "core/conference/ParticipantDeviceCore.h"
#include "core/conference/ParticipantDeviceGui.h"
#include "core/dial/DialDispatch.h"
#include "core/predial/DialLatch.h"
#include "core/predial/PreDialCore.h"
#include "core/setting/SettingsCore.h"
#include "model/tool/ToolModel.h"
#include "sdk/Address.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/Conference.h"
#include "sdk/ParticipantDevice.h"
#include "sdk/conference/FocusSession.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/NumberGate.h"
#include "tests/support/SignedInAppFixture.h"
#include "tool/Utils.h"

#include <QDir>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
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
} // namespace

class TestParticipantLists : public QObject, private SignedInAppFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    std::shared_ptr<NumberGate> m_gate = std::make_shared<NumberGate>();
    PreDialCore *m_preDial = nullptr;
    QQuickWindow *m_window = nullptr;
    std::shared_ptr<tavrel::Conference> m_focus;

    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out) {
        if (!from)
            return;
        if (from->objectName() == name)
            out << from;
        for (QQuickItem *child : from->childItems())
            collect(child, name, out);
    }
    static QQuickItem *find(QQuickItem *from, const QString &name) {
        QList<QQuickItem *> found;
        collect(from, name, found);
        return found.isEmpty() ? nullptr : found.first();
    }
    QQuickItem *list(const char *name) { return m_window->property(name).value<QQuickItem *>(); }
    static int count(QQuickItem *view) { return view->property("count").toInt(); }
    static QQuickItem *row(QQuickItem *view, int index) {
        QQuickItem *found = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, index));
        return found;
    }
    // The row of the list whose participant has that address.
    QQuickItem *rowOf(QQuickItem *view, const QString &address) {
        for (int i = 0; i < count(view); ++i) {
            QQuickItem *r = row(view, i);
            QObject *core = r ? r->property("participantCore").value<QObject *>() : nullptr;
            if (core && core->property("sipAddress").toString() == address)
                return r;
        }
        return nullptr;
    }
    void click(QQuickItem *target) {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible() && target->isEnabled());
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(target->window(), Qt::LeftButton, {}, centre);
    }
    static bool avatarsReady(QQuickItem *from) {
        if (!from)
            return true;
        // The avatars load asynchronously: each shown one has its content (Loader.Ready).
        const QString name = from->objectName();
        if ((name == u"participantAvatar"_s || name == u"participantInfoAvatar"_s || name == u"participantDeviceAvatar"_s)
            && from->isVisible() && from->property("status").toInt() != 1)
            return false;
        for (QQuickItem *child : from->childItems())
            if (!avatarsReady(child))
                return false;
        return true;
    }
    void render(QQuickWindow *window, const QString &name) {
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/participantlists"_s;
        QDir().mkpath(dir);
        QTRY_VERIFY(avatarsReady(window->contentItem()));
        QTest::qWait(200); // a frame for the icons and the layout
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }
    // The accessible name the item's own QML gives it.
    static QString accessibleName(QQuickItem *item) {
        QQmlExpression e(qmlContext(item), item, u"Accessible.name"_s);
        const QVariant value = e.evaluate();
        if (e.hasError())
            qWarning() << e.error().toString();
        return value.toString();
    }
    QVariant evalIn(QQuickWindow *window, const QString &expression) {
        QQmlExpression e(qmlContext(window), window, expression);
        const QVariant value = e.evaluate();
        if (e.hasError())
            qWarning() << e.error().toString();
        return value;
    }

    // An answered call to the party placed below the screens.
    QSharedPointer<CallCore> callOut(const QString &user) {
        auto p = party(user);
        const int before = m_app->getCallList()->rowCount();
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl("sip:" + user.toStdString() + "@example.org", false)); });
        if (!QTest::qWaitFor([&] { return m_app->getCallList()->rowCount() == before + 1; }, 10000))
            return nullptr;
        const auto core = m_app->getCallList()->getSharedList<CallCore>().last();
        if (!QTest::qWaitFor([&] { return core->getState() == State::OutgoingRinging; }, 10000))
            return nullptr;
        inSdk([&] { p->answer(); });
        if (!QTest::qWaitFor([&] { return core->getState() == State::StreamsRunning; }, 10000))
            return nullptr;
        return core;
    }
    // frank and grace merged into a conference of the local user's; the call that shows it.
    QSharedPointer<CallCore> mergedConference() {
        const auto first = callOut(u"frank"_s);
        const auto second = callOut(u"grace"_s);
        if (!first || !second)
            return nullptr;
        emit m_app->getCallList()->lMergeAll();
        if (!QTest::qWaitFor([&] { return first->getConferenceCore() && second->getConferenceCore(); }, 10000))
            return nullptr;
        return second;
    }
    void endAll() {
        m_window->setProperty("call", QVariant::fromValue<QObject *>(nullptr));
        if (m_app->getCallList()->rowCount() > 0) {
            inSdk([&] { m_core->terminateAllCalls(); });
            QTRY_COMPARE(callsNb(), 0);
            QTRY_COMPARE(m_app->getCallList()->rowCount(), 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->getCallsWindow(), 10000);
        waitSdkIdle();
    }
    void showCall(const QSharedPointer<CallCore> &core) {
        m_window->setProperty("call", QVariant::fromValue<QObject *>(new CallGui(core)));
    }
    // A conversation's participant as the conversation object holds it.
    static QSharedPointer<ParticipantCore> participant(const QString &user, const QString &name, bool isMe) {
        QSharedPointer<ParticipantCore> core(new ParticipantCore(nullptr), &QObject::deleteLater);
        core->setSipAddress(u"sip:"_s + user + u"@example.org"_s);
        core->setDisplayName(name);
        core->setUsername(user);
        core->setIsMe(isMe);
        return core;
    }
    // A conference of the simulated focus in the state of the users' document (RFC 4575), made
    // the conference of the call's core.
    QSharedPointer<ConferenceCore> focusConference(const std::string &users) {
        return inSdk([&] {
            m_focus = tavrel::Conference::createForFocus(
                m_core, nullptr, tavrel::Address::parse("sip:conf-7@focus.example.org;isfocus"), nullptr);
            m_focus->focus()->applyNotification(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<conference-info xmlns=\"urn:ietf:params:xml:ns:"
                "conference-info\" entity=\"sip:conf-7@focus.example.org\" state=\"full\" version=\"1\"><users>" +
                users + "</users></conference-info>");
            return ConferenceCore::create(m_focus);
        });
    }
    static std::string focusUser(const std::string &user, const std::string &name, bool admin) {
        return "<user entity=\"sip:" + user + "@example.org\" state=\"full\">" +
               (name.empty() ? std::string() : "<display-text>" + name + "</display-text>") +
               (admin ? "<roles><entry>admin</entry></roles>" : "") + "<endpoint entity=\"sip:" + user +
               "@pc.example.org\" state=\"full\"><status>connected</status></endpoint></user>";
    }
    void endFocus() {
        inSdk([&] {
            if (m_focus)
                m_focus->terminate();
            m_focus.reset();
        });
    }

private slots:
    void initTestCase() {
        startSignedInApp(m_app, u"ruruparticipantlists"_s, Tavrelrc);
        if (QTest::currentTestFailed())
            return;
        m_preDial = new PreDialCore(m_gate, nullptr, this);
        PreDialGate::setShared(m_gate);
        QQmlComponent component(m_app->getEngine(), QUrl(u"qrc:/test/ParticipantListsTestWindow.qml"_s));
        m_window = qobject_cast<QQuickWindow *>(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase() {
        if (m_window)
            endAll();
        delete m_window;
        stopCoreModel();
    }
    void init() {
        // The call window logs a great deal while calls come and go; a failure keeps its warnings.
        QLoggingCategory::setFilterRules(u"*.debug=false\n*.info=false"_s);
        m_gate->setRules({});
        m_app->getSettings()->setPrivacyMode(false);
    }
    void cleanup() { endAll(); }

    // The local user administers the merged conference: the "Admin" mark on every row, a remove
    // button on the others' rows only, the footer, and no admin switch (a conference hosted here
    // has no rights to give); the remove button ends that participant's call at the first click,
    // and the rows follow the conference.
    void administrator() {
        const auto shown = mergedConference();
        QVERIFY(shown);
        showCall(shown);
        QQuickItem *view = list("participantList");
        QTRY_COMPARE(count(view), 3);
        QVERIFY(view->isVisible());
        QTRY_VERIFY(view->property("isMeAdmin").toBool());
        // The local participant comes last.
        QTRY_VERIFY(row(view, 2));
        QObject *lastCore = row(view, 2)->property("participantCore").value<QObject *>();
        QVERIFY(lastCore->property("isMe").toBool());
        struct Expect {
            QString address;
            bool controls;
        };
        for (const Expect &expect : {Expect{u"sip:frank@example.org"_s, true}, Expect{u"sip:grace@example.org"_s, true},
                                     Expect{lastCore->property("sipAddress").toString(), false}}) {
            QQuickItem *r = rowOf(view, expect.address);
            QVERIFY2(r, qPrintable(expect.address));
            QVERIFY(find(r, u"participantAdminMark"_s)->isVisible());
            QQuickItem *remove = find(r, u"participantRemoveButton"_s);
            QCOMPARE(remove->opacity() == 1.0, expect.controls);
            QCOMPARE(remove->isEnabled(), expect.controls);
            QQuickItem *adminSwitch = find(r, u"participantAdminSwitch"_s);
            QCOMPARE(adminSwitch->opacity(), 0.0);
            QVERIFY(!adminSwitch->isEnabled());
            QVERIFY(adminSwitch->width() > 0); // kept in place when hidden
        }
        QQuickItem *add = find(view, u"addParticipantsButton"_s);
        QVERIFY(add && add->isVisible());
        render(m_window, u"administrator"_s);
        click(add);
        QCOMPARE(m_window->property("addRequests").toInt(), 1);

        auto grace = party(u"grace"_s);
        click(find(rowOf(view, u"sip:grace@example.org"_s), u"participantRemoveButton"_s));
        QTRY_VERIFY(!inSdk([&] { return grace->inCall(); }));
        QTRY_COMPARE(count(view), 2);
        QVERIFY(!rowOf(view, u"sip:grace@example.org"_s));
        QVERIFY(rowOf(view, u"sip:frank@example.org"_s));
    }

    // A focus's conference administered by someone else: the mark on the administrators' rows
    // only, no control active (each keeps its place), no footer; the administrator's switch
    // starts on without a request; the local participant is found by its row. In privacy mode a
    // name of digits is masked in the row and in the controls' accessible names.
    void participantNotAdministrator() {
        const auto core = callOut(u"frank"_s);
        QVERIFY(core);
        const auto conference = focusConference(focusUser("alice", "Alice Smith", false) + focusUser("bob", "Bob Admin", true) +
                                                focusUser("+33612345678", "+33612345678", false));
        m_app->getSettings()->setPrivacyMode(true);
        core->setConference(conference);
        showCall(core);
        QQuickItem *view = list("participantList");
        QTRY_COMPARE(count(view), 3);
        QTRY_VERIFY(row(view, 2));
        // Found by its row, though the conference names none; not the last conference's.
        const auto meAddress = [&] {
            QObject *me = view->property("me").value<QObject *>();
            QObject *meCore = me ? me->property("core").value<QObject *>() : nullptr;
            return meCore ? meCore->property("sipAddress").toString() : QString();
        };
        QTRY_COMPARE(meAddress(), u"sip:alice@example.org"_s);
        QVERIFY(!view->property("isMeAdmin").toBool());

        QVERIFY(find(rowOf(view, u"sip:bob@example.org"_s), u"participantAdminMark"_s)->isVisible());
        QVERIFY(!find(rowOf(view, u"sip:+33612345678@example.org"_s), u"participantAdminMark"_s)->isVisible());
        QVERIFY(!find(rowOf(view, u"sip:alice@example.org"_s), u"participantAdminMark"_s)->isVisible());
        for (int i = 0; i < 3; ++i)
            for (const QString &control : {u"participantAdminSwitch"_s, u"participantRemoveButton"_s}) {
                QQuickItem *c = find(row(view, i), control);
                QCOMPARE(c->opacity(), 0.0);
                QVERIFY(!c->isEnabled());
                QVERIFY(c->width() > 0);
            }
        QVERIFY(find(rowOf(view, u"sip:bob@example.org"_s), u"participantAdminSwitch"_s)->property("checked").toBool());
        QQuickItem *add = find(view, u"addParticipantsButton"_s);
        QVERIFY(!add || !add->isVisible());

        QQuickItem *digits = rowOf(view, u"sip:+33612345678@example.org"_s);
        const QStringList texts{find(digits, u"participantName"_s)->property("text").toString(),
                                accessibleName(find(digits, u"participantAdminSwitch"_s)),
                                accessibleName(find(digits, u"participantRemoveButton"_s))};
        for (const QString &text : texts) {
            QVERIFY2(!text.isEmpty(), "an empty name");
            QVERIFY2(!text.contains(u"612345678"_s), qPrintable(text));
        }
        render(m_window, u"not-administrator-privacy"_s);
        core->setConference(nullptr);
        endFocus();
    }

    // The mention picker lists the conversation's participants, the local one too, and hands
    // a clicked row's user name on; without a conversation it has no height. The device list
    // shows the conference's devices and hides itself without any.
    void mentionAndDeviceLists() {
        QQuickItem *info = list("infoList");
        QQuickItem *devices = list("deviceList");
        QCOMPARE(count(info), 0);
        QCOMPARE(info->height(), 0.0);
        QVERIFY(!devices->isVisible());

        auto chat = QSharedPointer<ChatCore>(new ChatCore(nullptr), &QObject::deleteLater);
        chat->setParticipants({participant(u"carol"_s, u"Carol Jones"_s, false),
                               participant(u"alice"_s, u"Alice Smith"_s, true)});
        m_window->setProperty("chat", QVariant::fromValue<QObject *>(new ChatGui(chat)));
        QTRY_COMPARE(count(info), 2);
        QTRY_VERIFY(info->height() > 0 && row(info, 1));
        click(row(info, 0));
        click(row(info, 1));
        QCOMPARE(m_window->property("mentions").toStringList(), (QStringList{u"carol"_s, u"alice"_s}));
        // A change of the conversation's participants rebuilds the rows.
        chat->setParticipants({participant(u"alice"_s, u"Alice Smith"_s, true)});
        QTRY_COMPARE(count(info), 1);
        chat->setParticipants({participant(u"carol"_s, u"Carol Jones"_s, false),
                               participant(u"alice"_s, u"Alice Smith"_s, true)});
        QTRY_COMPARE(count(info), 2);

        const auto core = callOut(u"frank"_s);
        QVERIFY(core);
        // Dave is a contact: his device shows under the contact's name (the focus's name for a
        // participant is not taken for his).
        const auto dave = inSdk([&] {
            auto contact = tavrel::Friend::create();
            contact->createVcard("Dave Brown");
            contact->setName("Dave Brown");
            contact->addAddress(m_core->interpretUrl("sip:dave@example.org", false));
            ToolModel::getAppFriendList()->addFriend(contact);
            return contact;
        });
        const auto conference = focusConference(focusUser("alice", "Alice Smith", false) + focusUser("dave", "Dave Brown", false));
        core->setConference(conference);
        showCall(core);
        QTRY_COMPARE(count(devices), 2);
        QTRY_VERIFY(devices->isVisible());
        QTRY_VERIFY(row(devices, 1));
        QCOMPARE(find(row(devices, 1), u"participantDeviceName"_s)->property("text").toString(), u"Dave Brown"_s);
        render(m_window, u"mention-and-devices"_s);
        // Dave leaves: only our own device is left.
        inSdk([&] {
            m_focus->focus()->applyNotification(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<conference-info xmlns=\"urn:ietf:params:xml:ns:"
                "conference-info\" entity=\"sip:conf-7@focus.example.org\" state=\"full\" version=\"2\"><users>" +
                focusUser("alice", "Alice Smith", false) + "</users></conference-info>");
        });
        QTRY_COMPARE(count(devices), 1);
        core->setConference(nullptr);
        QTRY_VERIFY(!devices->isVisible());
        endFocus();
        inSdk([&] { dave->remove(); });
        m_window->setProperty("chat", QVariant::fromValue<QObject *>(nullptr));
        QTRY_COMPARE(count(info), 0);
    }

    // The call window's participants page puts each invitee to the gate before the list invites
    // it: an allowed number is called, one on the do-not-call list is not (and the user is
    // told), one to confirm waits for the answer given in the window's question popup: no means
    // no call, yes a call. An invitation that leaves moves the window to its call and closes the
    // page: the invitees still waiting, and the question on screen, go on all the same.
    void invitationsPassTheGate() {
        const auto shown = mergedConference();
        QVERIFY(shown);
        Utils::openCallsWindow(new CallGui(shown));
        QTRY_VERIFY(m_app->getCallsWindow());
        auto *callsWindow = qobject_cast<QQuickWindow *>(m_app->getCallsWindow());
        QTRY_VERIFY(callsWindow->isVisible());
        callsWindow->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));
        // The participants page, opened again should the window have lost its conference call
        // for a moment meanwhile (the page closes without a conference).
        QPointer<QQuickItem> page;
        QPointer<QQuickItem> view;
        const auto openPage = [&] {
            if (page)
                return;
            QTRY_VERIFY(evalIn(callsWindow, u"conference !== null"_s).toBool());
            evalIn(callsWindow, u"rightPanel.visible = true, rightPanel.replace(participantListPanel)"_s);
            QTRY_VERIFY((page = find(callsWindow->contentItem()->parentItem() ? callsWindow->contentItem()->parentItem()
                                                                              : callsWindow->contentItem(),
                                     u"participantListPanel"_s)));
            view = find(page, u"participantListView"_s);
            QVERIFY(view);
            QTRY_COMPARE(count(view), 3);
        };
        openPage();
        QVERIFY(page && view);
        auto *invitations = callsWindow->findChild<QObject *>(u"callInvitations"_s);
        QVERIFY(invitations);
        auto *dispatch = invitations->findChild<DialDispatch *>(u"participantInviteDispatch"_s);
        QVERIFY(dispatch);

        const QString allowed = u"+33611111111"_s, blocked = u"+33622222222"_s, asked = u"+33633333333"_s,
                      askedToo = u"+33655555555"_s;
        m_gate->setRules({{blocked, Decision::BlockDnc}, {asked, Decision::Confirm}, {askedToo, Decision::Confirm}});
        for (const QString &user : {allowed, blocked, asked, askedToo})
            party(user);
        QSignalSpy questions(dispatch, &DialDispatch::confirmationRequested);
        QVERIFY(questions.isValid());
        const int toastsBefore = evalIn(callsWindow, u"popupLayout.popupList.length"_s).toInt();
        const auto address = [](const QString &number) { return u"sip:"_s + number + u"@example.org"_s; };
        // The question on screen, answered with its own button as the user would.
        const auto answerOnScreen = [&](bool yes) {
            QPointer<QObject> popup;
            QTRY_VERIFY([&] {
                for (QObject *candidate : callsWindow->findChildren<QObject *>(u"confirmationPopup"_s))
                    if (candidate->property("opened").toBool())
                        popup = candidate;
                return popup != nullptr;
            }());
            // Its buttons read "no" then "yes".
            click(popup->property(yes ? "secondButton" : "firstButton").value<QQuickItem *>());
            QTRY_VERIFY(!popup || !popup->property("visible").toBool());
        };
        // Through the page, as its Add button does.
        const auto invite = [&](const QStringList &numbers) {
            openPage();
            QVERIFY(page);
            QStringList addresses;
            for (const QString &number : numbers)
                addresses << address(number);
            QMetaObject::invokeMethod(page, "inviteThroughGate", Q_ARG(QVariant, QVariant(addresses)));
        };

        // The refused one is told; the question is answered no.
        invite({blocked, asked});
        QTRY_VERIFY(evalIn(callsWindow, u"popupLayout.popupList.length"_s).toInt() > toastsBefore);
        QTRY_COMPARE(questions.count(), 1);
        render(callsWindow, u"calls-window-invitation-question"_s);
        answerOnScreen(false);
        QTRY_COMPARE(invitations->property("invitee").toString(), QString());
        if (view) {
            QVERIFY(!rowOf(view, address(blocked)));
            QVERIFY(!rowOf(view, address(asked)));
        }
        render(callsWindow, u"calls-window-participants"_s);

        // Yes to the first question: that invitation leaves, the allowed one after it; the
        // second question is asked and answered yes whatever became of the page meanwhile.
        invite({asked, allowed, askedToo});
        QTRY_COMPARE(questions.count(), 2);
        answerOnScreen(true);
        // Each invitation goes through the SDK thread to the party: on a loaded machine that took
        // longer than the default five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(invites(asked), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(invites(allowed), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(questions.count(), 3, 20000);
        answerOnScreen(true);
        QTRY_COMPARE_WITH_TIMEOUT(invites(askedToo), 1, 20000);
        QTRY_COMPARE(invitations->property("invitee").toString(), QString());
        // The refused number was never called, nor handed to the list; each other one once.
        QCOMPARE(invites(blocked), 0);
        QCOMPARE(invites(asked), 1);
        QCOMPARE(invites(allowed), 1);
    }

    // An invitation the gate lets through but the party refuses: its row goes and the window
    // says once whom it was for and why (the invitation's failed call adds no toast of its
    // own), the number masked in privacy mode.
    void refusedInvitationIsTold() {
        const auto shown = mergedConference();
        QVERIFY(shown);
        Utils::openCallsWindow(new CallGui(shown));
        QTRY_VERIFY(m_app->getCallsWindow());
        auto *callsWindow = qobject_cast<QQuickWindow *>(m_app->getCallsWindow());
        QTRY_VERIFY(callsWindow->isVisible());
        callsWindow->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));
        m_app->getSettings()->setPrivacyMode(true);
        QTRY_VERIFY(evalIn(callsWindow, u"conference !== null"_s).toBool());
        evalIn(callsWindow, u"rightPanel.visible = true, rightPanel.replace(participantListPanel)"_s);
        QPointer<QQuickItem> page;
        QTRY_VERIFY((page = find(callsWindow->contentItem()->parentItem() ? callsWindow->contentItem()->parentItem()
                                                                          : callsWindow->contentItem(),
                                 u"participantListPanel"_s)));
        // The page closes when the window moves to the invitee's call: held weakly.
        QPointer<QQuickItem> view = find(page, u"participantListView"_s);
        QTRY_COMPARE(count(view), 3);
        const QString number = u"+33677777777"_s;
        auto refusing = party(number);
        inSdk([&] {
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Refuse;
            script.delayMs = 300;
            refusing->setScript(script);
        });
        const int toastsBefore = evalIn(callsWindow, u"popupLayout.popupList.length"_s).toInt();
        QMetaObject::invokeMethod(page, "inviteThroughGate",
                                  Q_ARG(QVariant, QVariant(QStringList{u"sip:"_s + number + u"@example.org"_s})));
        QTRY_COMPARE_WITH_TIMEOUT(invites(number), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(evalIn(callsWindow, u"popupLayout.popupList.length"_s).toInt() > toastsBefore, 20000);
        const QString description =
            evalIn(callsWindow, u"popupLayout.popupList[popupLayout.popupList.length - 1].description"_s).toString();
        QVERIFY2(description.contains(u"did not join"_s), qPrintable(description));
        QVERIFY2(description.contains(u"Busy"_s), qPrintable(description));
        QVERIFY2(!description.contains(u"677777777"_s), qPrintable(description));
        QTRY_VERIFY(!view || !rowOf(view, u"sip:"_s + number + u"@example.org"_s));
        // The failed call is gone from the list once the window heard of its end: one toast
        // tells the failure, and none for the call itself (toasts stay 5 s).
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 2, 20000);
        const auto toastsTitled = [&](const QString &title) {
            return evalIn(callsWindow, u"popupLayout.popupList.filter(p => p.title === \"%1\").length"_s.arg(title)).toInt();
        };
        QCOMPARE(toastsTitled(u"Invitation failed"_s), 1);
        QCOMPARE(toastsTitled(u"Call failed"_s), 0);
        render(callsWindow, u"calls-window-invitation-failed"_s);
    }

    // A dial in flight holds its latch while a call comes in: only its own call, a failure or
    // the time-out frees it.
    void incomingCallKeepsTheLatch() {
        DialLatch latch;
        latch.setCalls(m_app->getCallList().data());
        QVERIFY(latch.take(u"+33644444444"_s));
        auto bob = party(u"bob"_s);
        inSdk([&] { bob->call("alice", "example.org"); });
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 1);
        const auto incoming = m_app->getCallList()->getSharedList<CallCore>().first();
        QTRY_COMPARE(incoming->getState(), State::IncomingReceived);
        QVERIFY(latch.holds(u"+33644444444"_s));
        // Nor does that call's end.
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(m_app->getCallList()->rowCount(), 0);
        QVERIFY(latch.holds(u"+33644444444"_s));
    }

    // The account's status picker closes, and its pill is disabled, when the line loses its
    // registration.
    void statusPickerClosesWhenRegistrationDrops() {
        m_window->setProperty("account", QVariant::fromValue<QObject *>(m_app->getAccountList()->getDefaultAccount()));
        QQuickItem *pill = list("statusPill");
        QTRY_VERIFY(pill->isEnabled());
        QObject *popup = pill->property("popup").value<QObject *>();
        QVERIFY(popup);
        QMetaObject::invokeMethod(pill, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        inSdk([&] { m_core->setNetworkReachable(false); });
        QTRY_VERIFY_WITH_TIMEOUT(!pill->isEnabled(), 10000);
        QTRY_VERIFY(!popup->property("opened").toBool());
        inSdk([&] { m_core->setNetworkReachable(true); });
        QTRY_COMPARE_WITH_TIMEOUT(defaultAccountState(), tavrel::RegistrationState::Ok, 30000);
        QTRY_VERIFY(pill->isEnabled());
        QVERIFY(!popup->property("opened").toBool());
        m_window->setProperty("account", QVariant::fromValue<QObject *>(nullptr));
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestParticipantLists>(argc, argv);
}

#include "tst_ParticipantLists.moc"
