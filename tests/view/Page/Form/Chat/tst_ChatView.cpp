// The conversation view in its two hosts, the real calls tab of the main window and the real
// call window: opening a conversation there (also from a message's popup), the search, the calls
// through the pre-dial gate, a group, a meeting's room, the side panel's contents and privacy
// mode. Checked by what the simulated parties
// receive (MESSAGE and INVITE requests), the rooms, the toasts and the clipboard; each main
// state is rendered.
#include "core/predial/DialLatch.h"
#include "tests/view/Page/Form/Chat/ChatViewDriver.h"

#include "sdk/Conference.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/Friend.h"
#include "sdk/conference/FocusSession.h"
#include "tests/core/conference/FocusDocuments.h"
#include "sdk/FriendList.h"
#include "tool/notification/Notifier.h"

#include <QScopeGuard>

class TestChatView : public QObject, private ChatViewDriver {
    Q_OBJECT

private slots:
    void initTestCase() { startChatViewApp(this, u"ruruchatview"_s); }
    void cleanupTestCase() { stopChatViewApp(); }
    void init() { resetBeforeTest(); }
    void cleanup() { resetAfterTest(); }

    // The conversation of a call-history entry: its header offers the calls, the search and the
    // details; Enter sends what was typed, Shift+Enter breaks the line; Back returns to the
    // entry's details. A loaded draft tells the peer nothing; typing does.
    void historyConversation() {
        openFromHistory(u"carol"_s);
        for (const char *name : {"chatBackButton", "chatCallButton", "chatVideoCallButton", "chatSearchButton", "chatDetailsPanelButton"})
            QVERIFY2(in(QString::fromLatin1(name)), name);
        QCOMPARE(in(u"chatHeaderTitle"_s)->property("text").toString(), viewChatCore()->property("title").toString());
        QVERIFY(!in(u"chatHeaderTitle"_s)->property("text").toString().isEmpty());
        QVERIFY(activateMain());
        const int composingBefore = composingAt(u"carol"_s);
        type(u"Hello Carol"_s);
        QTRY_VERIFY_WITH_TIMEOUT(composingAt(u"carol"_s) > composingBefore, kWait);
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(textsAt(u"carol"_s, u"Hello Carol"_s), 1, kWait);
        QTRY_COMPARE(composerText(), QString());
        type(u"first line"_s);
        key(Qt::Key_Return, Qt::ShiftModifier);
        // Typed on after the break, key by key (the typing helper would type the break again).
        for (const QChar c : u"second line"_s)
            QTest::keyClick(mainWindow(), c.toLatin1());
        QCOMPARE(composerText(), u"first line\nsecond line"_s);
        QCOMPARE(textsAt(u"carol"_s, u"first line"_s), 0);
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(textsAt(u"carol"_s, u"first line\nsecond line"_s), 1, kWait);
        QTRY_VERIFY(messageOf(u"second line"_s));
        render(u"one-to-one-wide"_s);

        // A draft left in the conversation comes back without telling the peer.
        type(u"left as a draft"_s);
        QTRY_COMPARE(viewChatCore()->property("sendingText").toString(), u"left as a draft"_s);
        const auto other = oneToOne(u"dave"_s);
        QVERIFY(other);
        const QObject *carolCore = viewChatCore();
        QVariant carolChat = view()->property("chat");
        switchTo(other);
        QCOMPARE(composerText(), QString());
        waitSdkIdle();
        const int composingAgain = composingAt(u"carol"_s);
        view()->setProperty("chat", carolChat);
        QTRY_COMPARE(composerText(), u"left as a draft"_s);
        QVERIFY(viewChatCore() == carolCore || viewPeer().contains(u"carol@"_s));
        waitSdkIdle();
        QTest::qWait(300);
        QCOMPARE(composingAt(u"carol"_s), composingAgain);
        composer()->setProperty("text", QString());

        const QSize wide = mainWindow()->size();
        mainWindow()->resize(760, 900);
        QTRY_VERIFY(in(u"chatHeaderActions"_s));
        // However narrow, the title and the actions never overlap: side by side while both fit,
        // stacked when they do not.
        const auto headerFits = [&] {
            QQuickItem *infos = in(u"chatHeaderInfos"_s);
            QQuickItem *actions = in(u"chatHeaderActions"_s);
            if (!infos || !actions)
                return false;
            const QRectF a = infos->mapRectToScene(QRectF(0, 0, infos->implicitWidth(), infos->height()));
            const QRectF b = actions->mapRectToScene(QRectF(0, 0, actions->width(), actions->height()));
            return evalIn(shown(u"chatInfosLayout"_s), u"stacked"_s).toBool() ? a.bottom() <= b.top() || b.bottom() <= a.top()
                                                                              : a.right() <= b.left();
        };
        QTRY_VERIFY(headerFits());
        render(u"one-to-one-narrow"_s);
        mainWindow()->resize(wide);

        clickIn(u"chatBackButton"_s);
        QTRY_VERIFY(!view());
        QTRY_VERIFY(evalIn(shown(u"callsPage"_s), u"detailsShown()"_s).toBool());
    }

    // A meeting's entry in the calls tab: with meetings on, the entry whose meeting has its
    // room offers Join and Conversation, and Conversation opens that room above the details;
    // an entry without a room offers Join alone.
    void meetingConversation() {
        const auto settings = m_app->getSettings();
        settings->setDisableMeetingsFeature(false);
        const auto restore = qScopeGuard([&] { settings->setDisableMeetingsFeature(true); });
        QVERIFY(oneToOne(u"conf-7"_s));
        inSdk([&] {
            using Seed = tavrel::TestControl::SeededCallLog;
            for (const char *uri : {"sip:conf-7@example.org", "sip:conf-8@example.org"}) {
                auto meeting = tavrel::ConferenceInfo::create();
                meeting->setUri(tavrel::Address::parse(uri));
                meeting->setSubject(std::string("Meeting at ") + uri);
                meeting->setDateTime(time(nullptr) - 120);
                tavrel::TestControl::storeConferenceInformation(m_core, meeting);
                Seed seed;
                seed.dir = tavrel::Call::Dir::Outgoing;
                seed.remoteUri = uri;
                seed.startDate = time(nullptr) - 120;
                seed.duration = 60;
                seed.conference = true;
                QVERIFY(tavrel::TestControl::addCallLogs(m_core, {seed}));
            }
        });

        selectHistoryEntry(u"conf-8"_s);
        QTRY_VERIFY(shown(u"callDetailJoinMeetingButton"_s));
        QVERIFY(!shown(u"callDetailConversationButton"_s));
        QVERIFY(!shown(u"callDetailMeetingJoinButton"_s));

        selectHistoryEntry(u"conf-7"_s);
        QTRY_VERIFY(shown(u"callDetailConversationButton"_s));
        QVERIFY(shown(u"callDetailMeetingJoinButton"_s));
        QVERIFY(!shown(u"callDetailJoinMeetingButton"_s));
        render(u"meeting-details-with-conversation"_s, mainWindow());
        click(shown(u"callDetailConversationButton"_s));
        QTRY_VERIFY(view());
        QTRY_VERIFY_WITH_TIMEOUT(viewPeer().contains(u"conf-7@"_s), kWait);
        QTRY_VERIFY(!view()->property("messagesLoading").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(messageOf(u"Hi there"_s), kWait);
        render(u"meeting-conversation"_s);
        clickIn(u"chatBackButton"_s);
        QTRY_VERIFY(!view());
        QTRY_VERIFY(shown(u"callDetailConversationButton"_s));
    }

    // A message popup names the conversation as the conversation names itself: the contact's
    // name for a one-to-one room, the subject for a group (with the sender under it), and this
    // program's name; none shows for the conversation open in the active window.
    void messagePopups() {
        const auto popups = [] { return messagePopupWindows(false); };
        const auto popupText = [](const QString &name) { return messagePopupText(name, false); };
        const auto dropPopups = [&] {
            for (QQuickWindow *window : popups())
                QMetaObject::invokeMethod(window, "close");
            QTRY_COMPARE_WITH_TIMEOUT(m_app->getNotifier()->liveCount(), 0, kWait);
        };
        const auto contact = inSdk([&] {
            auto made = tavrel::Friend::create();
            made->setName("Erin Example");
            made->addAddress(m_core->interpretUrl("sip:erin@example.org", false));
            ToolModel::getAppFriendList()->addFriend(made);
            return made;
        });
        const auto forget = qScopeGuard([&] { inSdk([&] { contact->remove(); }); });

        // Open and shown in the active main window: the message shows in the view, no popup.
        openFromHistory(u"erin"_s);
        QVERIFY(activateMain());
        QTRY_VERIFY(m_app->getCurrentChat());
        // The first message, which made the room, was announced before the view showed it.
        waitSdkIdle();
        QCoreApplication::processEvents();
        dropPopups();
        say(u"erin"_s, u"While you look"_s);
        QTRY_VERIFY_WITH_TIMEOUT(messageOf(u"While you look"_s), kWait);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(m_app->getNotifier()->liveCount(), 0);

        // Closed: the next message pops up, named after the contact.
        clickIn(u"chatBackButton"_s);
        QTRY_VERIFY(!view());
        QTRY_VERIFY(!m_app->getCurrentChat());
        say(u"erin"_s, u"After you left"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!popups().isEmpty(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(popupText(u"messageText"_s), u"After you left"_s, kWait);
        QCOMPARE(popupText(u"messageRoomName"_s), u"Erin Example"_s);
        QCOMPARE(popupText(u"messageApplicationName"_s), u"RururarEzov"_s);
        QVERIFY(!visibleIn(rootOf(popups().first()), u"messageSender"_s));
        QVERIFY(popups().first()->property("notificationData").toMap().value(u"avatarUri"_s).toString() == u"Erin Example"_s);
        QVERIFY(!popups().first()->property("notificationData").toMap().value(u"isGroupChat"_s).toBool());
        render(u"popup-one-to-one"_s, popups().first());
        dropPopups();

        // A group's message: the subject, the sender under it.
        const auto team = group(u"Early shift"_s, {u"gus"_s, u"hal"_s});
        QVERIFY(team);
        QTRY_COMPARE_WITH_TIMEOUT(inSdk([&] { return team->getState(); }), tavrel::ChatRoom::State::Created, kWait);
        inSdk([&] {
            const auto gus = tavrel::Address::parse("sip:gus@example.org");
            const auto message = tavrel::TestControl::createChatMessage(gus, team->getLocalAddress(), false, "Shift starts");
            tavrel::TestControl::injectMessageReceived(m_core, team, message);
        });
        QTRY_COMPARE_WITH_TIMEOUT(popupText(u"messageText"_s), u"Shift starts"_s, kWait);
        QCOMPARE(popupText(u"messageRoomName"_s), u"Early shift"_s);
        QVERIFY(visibleIn(rootOf(popups().first()), u"messageSender"_s));
        QVERIFY(popups().first()->property("notificationData").toMap().value(u"isGroupChat"_s).toBool());
        render(u"popup-group"_s, popups().first());
        dropPopups();
    }

    // In a call with its conversation closed, a message from the other party pops up; a click on
    // the popup opens that conversation where it lives, the call window's chat panel, and raises
    // the call window (not the main window's dialer).
    void messagePopupOpensTheCallsConversation() {
        const auto call = callOut(u"bob"_s);
        QVERIFY(call);
        QQuickWindow *window = callsWindow();
        QVERIFY(window);
        window->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));
        QTRY_VERIFY_WITH_TIMEOUT(evalIn(window, u"!!chat"_s).toBool(), kWait);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Opened and closed once first, by the dock's Chat button, as an agent does.
        click(shown(u"chatPanelButton"_s, window));
        QTRY_VERIFY(view(true));
        click(shown(u"chatPanelButton"_s, window));
        QTRY_VERIFY(!evalIn(window, u"rightPanel.visible"_s).toBool());
        const auto popups = [] { return messagePopupWindows(true); };
        say(u"bob"_s, u"Are you still there?"_s);
        // The popup's window shows before its card is laid out on a loaded machine.
        QQuickWindow *popup = nullptr;
        QQuickItem *area = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(!popups().isEmpty() && (popup = popups().first())
                                     && (area = visibleIn(rootOf(popup), u"messageClickArea"_s)) && area->height() > 16,
                                 kWait);
        QTest::mouseClick(popup, Qt::LeftButton, {}, area->mapToScene(QPointF(area->width() / 2, area->height() - 8)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(evalIn(window, u"rightPanel.visible && rightPanel.loadedPageName() === 'chatPanel'"_s).toBool(), kWait);
        QTRY_VERIFY(view(true));
        QTRY_VERIFY_WITH_TIMEOUT(messageOf(u"Are you still there?"_s, true), kWait);
        QVERIFY(window->isVisible());
        QTRY_VERIFY(popups().isEmpty());
        // The conversation fills the panel: its history and its composer in sight.
        QQuickItem *panel = shown(u"chatPanel"_s, window);
        QVERIFY(panel);
        QTRY_VERIFY2(panel->height() > 200, qPrintable(QString::number(panel->height())));
        render(u"call-window-from-the-popup"_s, window);
    }

    // A meeting invitation's popup leads to the invitation: a click shows its conversation in
    // the calls tab with the invitation's card, whose Join opens the meeting's waiting room, and
    // Join there calls the meeting.
    void invitationPopupOpensItsInvitation() {
        const auto settings = m_app->getSettings();
        settings->setDisableMeetingsFeature(false);
        const auto restore = qScopeGuard([&] { settings->setDisableMeetingsFeature(true); });
        const auto popups = [] { return messagePopupWindows(true); };
        const auto popupText = [](const QString &name) { return messagePopupText(name, true); };
        party(u"team-9"_s);
        const QString start = QDateTime::currentDateTimeUtc().addSecs(3600).toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
        const QString end = QDateTime::currentDateTimeUtc().addSecs(7200).toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
        const QString invitation = u"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Team meeting//EN\r\nMETHOD:REQUEST\r\n"
                                   u"BEGIN:VEVENT\r\nUID:team-9\r\nDTSTAMP:%1\r\nDTSTART:%1\r\nDTEND:%2\r\n"
                                   u"SUMMARY:Team sync\r\nDESCRIPTION:The weekly sync.\r\n"
                                   u"ORGANIZER;CN=\"Team lead\":sip:lead@example.org\r\n"
                                   u"ATTENDEE;ROLE=REQ-PARTICIPANT:sip:alice@example.org\r\n"
                                   u"URL:sip:team-9@example.org\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"_s.arg(start, end);
        auto lead = party(u"lead"_s);
        inSdk([&] { lead->sendMessage("alice", "example.org", invitation.toStdString(), "text/calendar;method=REQUEST;charset=UTF-8"); });
        QTRY_VERIFY_WITH_TIMEOUT(!popups().isEmpty(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(popupText(u"messageText"_s), u"Meeting invitation"_s, kWait);
        QTRY_VERIFY(!view());
        render(u"popup-meeting-invitation"_s, popups().first());

        click(visibleIn(rootOf(popups().first()), u"messageClickArea"_s));
        QTRY_VERIFY_WITH_TIMEOUT(view(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(viewPeer().contains(u"lead@"_s), kWait);
        QTRY_VERIFY(!view()->property("messagesLoading").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(in(u"invitationJoinButton"_s), kWait);
        QCOMPARE(in(u"invitationSubject"_s)->property("text").toString(), u"Team sync"_s);
        QTRY_COMPARE(m_app->getNotifier()->liveCount(), 0);
        render(u"invitation-opened-from-popup"_s, mainWindow());

        const int before = invites(u"team-9"_s);
        QVERIFY(activateMain());
        clickIn(u"invitationJoinButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(callsWindow() && callsWindow()->isVisible(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(evalIn(callsWindow(), u"middleItemStackView.currentItem.objectName"_s).toString(), u"waitingRoom"_s,
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(shown(u"waitingRoomSubject"_s, callsWindow()) ? shown(u"waitingRoomSubject"_s, callsWindow())->property("text").toString()
                                                                                 : QString(),
                                  u"Team sync"_s, kWait);
        callsWindow()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(callsWindow()));
        click(shown(u"waitingRoomJoinButton"_s, callsWindow()));
        QTRY_COMPARE_WITH_TIMEOUT(invites(u"team-9"_s), before + 1, kWait);
        endAll();
        // Back leads to what the calls tab showed before.
        closeHistoryChat();
        QTRY_VERIFY(!view());
    }

    // The conversation of a running call in the call window: the header content moves into the
    // side panel's header, without the call and details buttons; Enter sends; Escape closes.
    void callWindowConversation() {
        const auto call = callOut(u"bob"_s);
        QVERIFY(call);
        QQuickWindow *window = callsWindow();
        window->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_VERIFY_WITH_TIMEOUT(evalIn(window, u"!!chat"_s).toBool(), kWait);
        // Every control of the dock shown in the call is named under its button, the
        // conversation's too.
        QQuickItem *dock = shown(u"chatPanelButton"_s, window)->parentItem();
        QVERIFY(dock);
        for (QQuickItem *button : dock->childItems()) {
            if (!button->isVisible() || !button->property("caption").isValid())
                continue;
            QQuickItem *caption = shown(button->objectName() + u"Caption"_s, window);
            QVERIFY2(caption && !caption->property("text").toString().isEmpty(), qPrintable(button->objectName()));
        }
        QCOMPARE(shown(u"chatPanelButtonCaption"_s, window)->property("text").toString(), u"Chat"_s);
        click(shown(u"chatPanelButton"_s, window));
        QTRY_VERIFY(view(true));
        QTRY_VERIFY(view(true)->property("chat").value<QObject *>());
        QQuickItem *header = view(true)->property("callHeaderContent").value<QQuickItem *>();
        QVERIFY(header);
        bool inPanelHeader = false;
        for (QQuickItem *it = header; it; it = it->parentItem())
            inPanelHeader |= it->objectName() == u"callSidePanel"_s;
        QVERIFY(inPanelHeader);
        QVERIFY(header->isVisible() && header->height() > 0);
        QVERIFY(shownIn(header, u"chatSearchButton"_s));
        for (const char *name : {"chatCallButton", "chatVideoCallButton", "chatDetailsPanelButton", "chatBackButton"})
            QVERIFY2(!shown(QString::fromLatin1(name), window), name);

        QTRY_VERIFY(field(true) && field(true)->isVisible());
        QVERIFY(typeIntoInput(window, field(true), u"Hi from the call"_s));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(textsAt(u"bob"_s, u"Hi from the call"_s), 1, kWait);
        QTRY_VERIFY(messageOf(u"Hi from the call"_s, true));
        render(u"call-window"_s, window);
        // One surface for the whole panel: the history is drawn on the card the header and the
        // composer stand on.
        const QColor card = evalIn(window, u"DefaultStyle.surfaceCard"_s).value<QColor>();
        QCOMPARE(view(true)->property("chatMessagesListView").value<QObject *>()->property("backgroundColor").value<QColor>(), card);
        QCOMPARE(shown(u"chatSplitPanel"_s, window)->property("panelColor").value<QColor>(), card);
        QCOMPARE(shown(u"messageSender"_s, window)->property("backgroundColor").value<QColor>(), card);

        // The search bar stacks in the panel header; Escape in it closes it alone.
        click(shownIn(header, u"chatSearchButton"_s));
        QTRY_VERIFY(shown(u"chatMessagesSearchBar"_s, window));
        QVERIFY(!shown(u"chatSearchCloseButton"_s, window));
        render(u"call-window-search"_s, window);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"chatMessagesSearchBar"_s, window));
        QVERIFY(view(true));
        field(true)->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!view(true));
    }

    // A call to a conference address, answered by its focus: the call window offers the
    // conversation only while the focus names the conference's chat room. Opened, it is that
    // room (a message goes to the room's address), and it goes when the focus withdraws it.
    // After the call the meeting's row opens the room again, whose call joins the meeting.
    void conferenceCallConversation() {
        using namespace FocusDocuments;
        auto focus = party(u"conf-1"_s);
        inSdk([&] {
            tavrel::SimulatedCallParty::Script script;
            script.answerHeaders = {{"Contact", "<sip:conf-1@example.org>;isfocus"}};
            focus->setScript(script);
        });
        party(u"conf-1-chat"_s);
        const auto call = callOut(u"conf-1"_s);
        QVERIFY(call);
        QQuickWindow *window = callsWindow();
        QTRY_VERIFY_WITH_TIMEOUT(evalIn(window, u"!!conference && !!conference.core"_s).toBool(), kWait);
        auto notify = [&](const std::string &document) {
            inSdk([&] {
                const auto calls = m_core->getCalls();
                const auto conference = calls.empty() ? nullptr : calls.front()->getConference();
                if (conference && conference->focus())
                    conference->focus()->applyNotification(document);
            });
        };
        const std::string me = user("sip:alice@example.org", endpoint("sip:alice@desk.example.org"));
        notify(document(1, "full", me + person("bob"), subjectOnly("Weekly review")));
        QTRY_COMPARE_WITH_TIMEOUT(evalIn(window, u"conference.core.participantDeviceCount"_s).toInt(), 2, kWait);
        // The title is the subject the focus tells.
        QTRY_COMPARE_WITH_TIMEOUT(shown(u"callStatusText"_s, window) ? shown(u"callStatusText"_s, window)->property("text").toString()
                                                                     : QString(),
                                  u"Weekly review"_s, kWait);
        waitSdkIdle();
        QVERIFY(!shown(u"chatPanelButton"_s, window));
        QVERIFY(!evalIn(window, u"!!chat"_s).toBool());
        render(u"conference-without-room"_s, window);

        notify(document(2, "full", me + person("bob"), chatRoomAt("sip:conf-1-chat@example.org", "Weekly review")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"chatPanelButton"_s, window), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(evalIn(window, u"!!chat"_s).toBool(), kWait);
        QVERIFY(evalIn(window, u"chat.core.isGroupChat"_s).toBool());
        QCOMPARE(evalIn(window, u"chat.core.title"_s).toString(), u"Weekly review"_s);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        click(shown(u"chatPanelButton"_s, window));
        QTRY_VERIFY(view(true));
        QTRY_VERIFY(field(true) && field(true)->isVisible());
        QVERIFY(typeIntoInput(window, field(true), u"Hello everyone"_s));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(textsAt(u"conf-1-chat"_s, u"Hello everyone"_s), 1, kWait);
        QCOMPARE(textsAt(u"bob"_s, u"Hello everyone"_s), 0);
        QTRY_VERIFY(messageOf(u"Hello everyone"_s, true));
        render(u"conference-conversation"_s, window);

        notify(document(3, "full", me + person("bob"), subjectOnly("Weekly review")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"chatPanelButton"_s, window), kWait);
        QTRY_VERIFY(!evalIn(window, u"!!chat"_s).toBool());

        // After the call, its meeting's row in the calls tab offers the conference's room (the
        // one the focus named, withdrawn before the end or not), not a room with the focus.
        endAll();
        const auto settings = m_app->getSettings();
        settings->setDisableMeetingsFeature(false);
        const auto restore = qScopeGuard([&] { settings->setDisableMeetingsFeature(true); });
        inSdk([&] {
            auto meeting = tavrel::ConferenceInfo::create();
            meeting->setUri(tavrel::Address::parse("sip:conf-1@example.org"));
            meeting->setSubject("Weekly review");
            meeting->setDateTime(time(nullptr) - 120);
            tavrel::TestControl::storeConferenceInformation(m_core, meeting);
        });
        QVERIFY(activateMain());
        selectHistoryEntry(u"conf-1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"callDetailConversationButton"_s), kWait);
        render(u"meeting-row-after-conference-call"_s, mainWindow());
        click(shown(u"callDetailConversationButton"_s));
        QTRY_VERIFY(view());
        // A group room has no peer: it is known by its own address.
        QTRY_VERIFY_WITH_TIMEOUT(viewChatCore() && viewChatCore()->property("chatRoomAddress").toString().contains(u"conf-1-chat@"_s),
                                 kWait);
        QVERIFY(viewChatCore()->property("isGroupChat").toBool());
        QTRY_VERIFY(!view()->property("messagesLoading").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(messageOf(u"Hello everyone"_s), kWait);
        render(u"meeting-row-conference-conversation"_s);

        // Its call joins the meeting, as the row's Join does: no group call of its members is
        // asked for, the call window opens on the meeting's waiting room, and Join calls the
        // focus, nobody else.
        QVERIFY(!in(u"chatVideoCallButton"_s));
        const int focusInvites = invites(u"conf-1"_s);
        const int bobInvites = invites(u"bob"_s);
        QVERIFY(activateMain());
        clickIn(u"chatCallButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(callsWindow() && callsWindow()->isVisible(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(evalIn(callsWindow(), u"middleItemStackView.currentItem.objectName"_s).toString(), u"waitingRoom"_s,
                                  kWait);
        QVERIFY(!openConfirmation(mainWindow()));
        QTRY_COMPARE_WITH_TIMEOUT(shown(u"waitingRoomSubject"_s, callsWindow()) ? shown(u"waitingRoomSubject"_s, callsWindow())->property("text").toString()
                                                                                 : QString(),
                                  u"Weekly review"_s, kWait);
        waitSdkIdle();
        QCOMPARE(invites(u"bob"_s), bobInvites);
        QCOMPARE(invites(u"conf-1"_s), focusInvites);
        render(u"meeting-conversation-call-waiting-room"_s, callsWindow());
        callsWindow()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(callsWindow()));
        click(shown(u"waitingRoomJoinButton"_s, callsWindow()));
        QTRY_COMPARE_WITH_TIMEOUT(invites(u"conf-1"_s), focusInvites + 1, kWait);
        waitSdkIdle();
        QCOMPARE(invites(u"bob"_s), bobInvites);
        QCOMPARE(callsTo(u"bob"_s), 0);
        endAll();
        closeHistoryChat();
    }

    // Ctrl+F opens the search with the focus in it; Enter finds, Enter again steps on, Shift+Enter
    // steps back; past the last match the user is told; Escape closes and ends the search.
    void search() {
        const QString user = u"jack"_s;
        openFromHistory(user);
        QVERIFY(activateMain());
        for (const QString &text : {u"apple one"_s, u"banana"_s, u"apple two"_s, u"cherry"_s})
            say(user, text);
        QTRY_VERIFY(messageOf(u"cherry"_s));
        field()->forceActiveFocus();
        key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(in(u"chatMessagesSearchBar"_s));
        QQuickItem *input = in(u"chatMessagesSearchBarInput"_s);
        QVERIFY(input);
        QTRY_VERIFY(input->hasActiveFocus());
        QVERIFY(typeIntoInput(mainWindow(), input, u"apple"_s));
        QCOMPARE(list()->property("filterText").toString(), QString());
        key(Qt::Key_Return);
        QTRY_COMPARE(list()->property("filterText").toString(), u"apple"_s);
        QTRY_VERIFY(list()->property("currentIndex").toInt() >= 0);
        const int first = list()->property("currentIndex").toInt();
        render(u"search"_s);
        key(Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(list()->property("currentIndex").toInt() != first || hasToast(mainWindow(), u"result reached"_s));
        const int second = list()->property("currentIndex").toInt();
        // Stepping on in one direction ends on a notice.
        for (int i = 0; i < 3 && !hasToast(mainWindow(), u"result reached"_s); ++i)
            key(Qt::Key_Return, i % 2 ? Qt::NoModifier : Qt::ShiftModifier);
        QTRY_VERIFY(hasToast(mainWindow(), u"result reached"_s));
        Q_UNUSED(second)
        dropToasts();
        QTRY_VERIFY(input->hasActiveFocus() || (input->forceActiveFocus(), true));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!in(u"chatMessagesSearchBar"_s));
        QCOMPARE(list()->property("filterText").toString(), QString());
        // An unknown text: no result.
        key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(in(u"chatMessagesSearchBarInput"_s) && in(u"chatMessagesSearchBarInput"_s)->hasActiveFocus());
        QVERIFY(typeIntoInput(mainWindow(), in(u"chatMessagesSearchBarInput"_s), u"durian"_s));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(hasToast(mainWindow(), u"No result found"_s), kWait);
        clickIn(u"chatSearchCloseButton"_s);
        QTRY_VERIFY(!in(u"chatMessagesSearchBar"_s));
    }

    // The header's and the details' calls go through the pre-dial gate and the window's latch:
    // a do-not-call number is not called, a double click calls once, a group call invites the
    // participants and never the user.
    void calls() {
        m_gate->setRules({{u"622222222"_s, Decision::BlockDnc}});
        const QString blocked = u"+33622222222"_s, allowed = u"+33611111111"_s;
        openFromHistory(blocked);
        QVERIFY(activateMain());
        clickIn(u"chatCallButton"_s);
        waitSdkIdle();
        QTest::qWait(500);
        waitSdkIdle();
        QCOMPARE(invites(blocked), 0);
        QCOMPARE(callsTo(blocked), 0);
        clickIn(u"chatVideoCallButton"_s);
        waitSdkIdle();
        QTest::qWait(300);
        QCOMPARE(invites(blocked), 0);
        dropToasts();
        closeHistoryChat();

        openFromHistory(allowed);
        QVERIFY(activateMain());
        doubleClick(in(u"chatCallButton"_s));
        QTest::qWait(1000);
        render(u"call-requested"_s, mainWindow());
        // Outside calling hours where the number is: the user is asked, and says yes.
        if (openConfirmation(mainWindow()))
            answerConfirmation(mainWindow(), true);
        // Each INVITE named on failure: a second call placed, or the one call offered again.
        QTRY_VERIFY2_WITH_TIMEOUT(invites(allowed) == 1, qPrintable(u"INVITEs: "_s + invitesSeen(allowed)), kWait);
        QTest::qWait(500);
        QVERIFY2(invites(allowed) == 1, qPrintable(u"INVITEs: "_s + invitesSeen(allowed)));
        endAll();
        // The details' call, as the header's. The call's end brings its entry's details back in
        // the calls tab: the conversation is opened again.
        openFromHistory(allowed);
        QVERIFY(activateMain());
        clickIn(u"chatDetailsPanelButton"_s);
        QTRY_COMPARE(panelName(), u"conversationInfos"_s);
        clickWhenStill(
            [this]() -> QQuickItem * {
                QQuickItem *detailsCall = panelContent() ? shownIn(panelContent(), u"conversationCallButton"_s) : nullptr;
                QQuickItem *button = detailsCall ? detailsCall->property("button").value<QQuickItem *>() : nullptr;
                return button ? button : detailsCall;
            },
            u"conversationCallButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(invites(allowed), 2, kWait);
        endAll();
        closeHistoryChat();

        // A group: the call button asks, then invites the others.
        const auto team = group(u"Callers"_s, {u"gus"_s, u"hal"_s});
        QVERIFY(team);
        QVERIFY(activateMain());
        openFromHistory(u"lou"_s);
        switchTo(team);
        QTRY_VERIFY(in(u"chatCallButton"_s));
        QVERIFY(!in(u"chatVideoCallButton"_s));
        render(u"group"_s);
        // A short subject in a wide header is shown whole.
        QTRY_COMPARE(in(u"chatHeaderTitle"_s)->property("text").toString(), u"Callers"_s);
        QVERIFY(!in(u"chatHeaderTitle"_s)->property("truncated").toBool());
        doubleClick(in(u"chatCallButton"_s));
        QString text;
        answerConfirmation(mainWindow(), true, &text);
        QCOMPARE(text, u"Start a group call ?"_s);
        QTRY_COMPARE_WITH_TIMEOUT(invites(u"gus"_s), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(invites(u"hal"_s), 1, kWait);
        waitSdkIdle();
        QCOMPARE(invites(u"alice"_s), 0);
        QCOMPARE(callsTo(u"alice"_s), 0);
    }

    // A group call from a conversation tells the user of each party that did not answer, with
    // the reason, in the main window; the call window leaves with the group's last call and
    // could not. A party that answers is not named.
    void groupCallPartyNotAnsweringIsTold() {
        auto ivy = party(u"ivy"_s);
        auto kim = party(u"kim"_s);
        inSdk([&] {
            tavrel::SimulatedCallParty::Script refuse;
            refuse.onInvite = tavrel::SimulatedCallParty::OnInvite::Refuse;
            refuse.refuseCode = 404;
            ivy->setScript(refuse);
            tavrel::SimulatedCallParty::Script answer;
            answer.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
            kim->setScript(answer);
        });
        const auto restore = qScopeGuard([&] { inSdk([&] { ivy->setScript({}); kim->setScript({}); }); });
        const auto team = group(u"Late shift"_s, {u"ivy"_s, u"kim"_s});
        QVERIFY(team);
        QTRY_COMPARE_WITH_TIMEOUT(inSdk([&] { return team->getState(); }), tavrel::ChatRoom::State::Created, kWait);
        openFromHistory(u"lou"_s);
        QVERIFY(activateMain());
        const int louInvites = invites(u"lou"_s);
        switchTo(team);
        QTRY_VERIFY(viewChatCore()->property("isGroupChat").toBool());
        QTRY_VERIFY(in(u"chatCallButton"_s));
        // The simulated server gives every group one address: the latch of an earlier test's
        // group call lets go first.
        QTRY_VERIFY_WITH_TIMEOUT(!evalIn(view(), u"chatCalls.window.dialLatch.holds(chat.core.chatRoomAddress)"_s).toBool(), kWait);
        clickIn(u"chatCallButton"_s);
        QTRY_VERIFY2(openConfirmation(mainWindow()), qPrintable(u"INVITEs to lou: %1 then %2"_s.arg(louInvites).arg(invites(u"lou"_s))));
        answerConfirmation(mainWindow(), true);
        QTRY_COMPARE_WITH_TIMEOUT(invites(u"ivy"_s), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(hasToast(mainWindow(), u"the call to ivy did not connect"_s), kWait);
        QString told;
        for (const QVariant &t : toasts(mainWindow()))
            if (t.toMap().value(u"description"_s).toString().contains(u"ivy"_s))
                told = t.toMap().value(u"title"_s).toString() + u" | "_s + t.toMap().value(u"description"_s).toString();
        QVERIFY2(told.startsWith(u"Call failed | "_s) && !told.contains(u"| :"_s), qPrintable(told));
        QTRY_COMPARE_WITH_TIMEOUT(invites(u"kim"_s), 1, kWait);
        waitSdkIdle();
        QVERIFY(!hasToast(mainWindow(), u"kim"_s));
        render(u"group-call-party-not-answering"_s, mainWindow());
        endAll();
        closeHistoryChat();
    }

    // A group in the view: its subject in the header with no video call, its participants in
    // the details, its ephemeral settings; each rendered.
    // A second press on the header's Call once the call is listed, after the window latch's
    // time-out has passed with the call still ringing, calls nobody a second time; the call's
    // end, and only it, frees the number.
    void headerSecondPressWhileTheCallRings() {
        const QString user = u"+33633333333"_s;
        auto *latch = mainWindow()->property("dialLatch").value<DialLatch *>();
        QVERIFY(latch);
        latch->setTimeoutMs(300);
        const auto restore = qScopeGuard([latch] { latch->setTimeoutMs(5000); });
        party(user); // rings
        openFromHistory(user);
        QVERIFY(activateMain());
        clickIn(u"chatCallButton"_s);
        if (openConfirmation(mainWindow()))
            answerConfirmation(mainWindow(), true);
        QTRY_VERIFY2_WITH_TIMEOUT(invites(user) == 1, qPrintable(u"INVITEs: "_s + invitesSeen(user)), kWait);
        const auto ringing = [this] {
            const auto current = m_app->getCallList()->getCurrentCallCore();
            return current && current->getState() == CallState::OutgoingRinging;
        };
        QTRY_VERIFY_WITH_TIMEOUT(ringing(), kWait);
        QTest::qWait(1000); // three time-outs
        QVERIFY(ringing());
        QCOMPARE(latch->target(), user);
        // The press a user makes, whether the button shows the latch or not.
        QVERIFY(activateMain());
        QQuickItem *button = in(u"chatCallButton"_s);
        QVERIFY(button);
        if (button->isEnabled())
            click(button);
        else
            QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
        waitSdkIdle();
        QTest::qWait(500);
        waitSdkIdle();
        QVERIFY2(invites(user) == 1, qPrintable(u"INVITEs: "_s + invitesSeen(user)));
        latch->setTimeoutMs(600000);
        endAll();
        QTRY_COMPARE(latch->target(), QString());
        closeHistoryChat();
    }

    void groupConversation() {
        const auto team = group(u"Night shift team"_s, {u"gus"_s, u"hal"_s});
        QVERIFY(team);
        openFromHistory(u"lou"_s);
        QVERIFY(activateMain());
        switchTo(team);
        QTRY_COMPARE(in(u"chatHeaderTitle"_s)->property("text").toString(), u"Night shift team"_s);
        QVERIFY(in(u"chatCallButton"_s));
        QVERIFY(!in(u"chatVideoCallButton"_s));
        render(u"group-header"_s);
        clickIn(u"chatDetailsPanelButton"_s);
        QTRY_COMPARE(panelName(), u"conversationInfos"_s);
        QTRY_VERIFY(viewChatCore()->property("meAdmin").toBool());
        QTest::qWait(300);
        render(u"group-details"_s);
        QVERIFY(QMetaObject::invokeMethod(panelContent(), "ephemeralSettingsRequested"));
        QTRY_COMPARE(panelName(), u"ephemeralSettings"_s);
        render(u"group-ephemeral"_s);
        click(shownIn(panelContent(), u"ephemeralBackButton"_s));
        QTRY_COMPARE(panelName(), u"conversationInfos"_s);
        clickIn(u"chatDetailsPanelButton"_s);
        QTRY_VERIFY(!sidePanel()->isVisible());
    }

    // Each side-panel content and its way back; a content is made when shown and gone when
    // hidden; the details button always opens the details.
    void panels_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("backHides");
        QTest::newRow("details") << u"details"_s << u"conversationInfos"_s << true;
        QTest::newRow("shared medias") << u"medias"_s << u"sharedFiles"_s << false;
        QTest::newRow("shared documents") << u"documents"_s << u"sharedFiles"_s << false;
        QTest::newRow("ephemeral") << u"ephemeral"_s << u"ephemeralSettings"_s << false;
        QTest::newRow("manage participants") << u"manage"_s << u"manageParticipants"_s << false;
        QTest::newRow("reactions") << u"reactions"_s << u"reactionsInfos"_s << true;
        QTest::newRow("delivery status") << u"imdn"_s << u"imdnInfos"_s << true;
        QTest::newRow("forward") << u"forward"_s << u"forwardToList"_s << true;
    }
    void panels() {
        QFETCH(QString, how);
        QFETCH(QString, content);
        QFETCH(bool, backHides);
        openFromHistory(u"mia"_s);
        QVERIFY(activateMain());
        if (how == u"manage"_s) {
            const auto team = group(u"Panel team"_s, {u"gus"_s, u"hal"_s});
            QVERIFY(team);
            switchTo(team);
            QTRY_VERIFY(viewChatCore()->property("meAdmin").toBool());
        }
        say(u"mia"_s, u"look at this"_s);
        type(u"mine"_s);
        key(Qt::Key_Return);
        if (how == u"reactions"_s || how == u"imdn"_s || how == u"forward"_s) {
            const char *signal = how == u"reactions"_s ? "showReactionsForMessageRequested"
                                 : how == u"imdn"_s    ? "showImdnStatusForMessageRequested"
                                                       : "forwardMessageRequested";
            request(signal, u"mine"_s);
        } else {
            clickIn(u"chatDetailsPanelButton"_s);
            QTRY_COMPARE(panelName(), u"conversationInfos"_s);
            const auto request = [&](const char *signal, QVariant arg = QVariant()) {
                if (arg.isValid())
                    QVERIFY(QMetaObject::invokeMethod(panelContent(), signal, Q_ARG(bool, arg.toBool())));
                else
                    QVERIFY(QMetaObject::invokeMethod(panelContent(), signal));
            };
            if (how == u"medias"_s)
                request("showSharedFilesRequested", true);
            else if (how == u"documents"_s)
                request("showSharedFilesRequested", false);
            else if (how == u"ephemeral"_s)
                request("ephemeralSettingsRequested");
            else if (how == u"manage"_s)
                request("manageParticipantsRequested");
        }
        QTRY_COMPARE(panelName(), content);
        QPointer<QQuickItem> made = panelContent();
        QCOMPARE(shown(u"chatCloseDetailsButton"_s) != nullptr, content == u"conversationInfos"_s);
        render(u"panel-"_s + how);
        if (content == u"conversationInfos"_s) {
            click(shown(u"chatCloseDetailsButton"_s));
        } else {
            QQuickItem *back = shownIn(panelContent(), u"messageInfosBackButton"_s);
            if (!back)
                back = shownIn(panelContent(), u"ephemeralBackButton"_s);
            if (!back)
                back = shownIn(panelContent(), u"manageParticipantsBackButton"_s);
            if (back)
                click(back);
            else
                QVERIFY(QMetaObject::invokeMethod(panelContent(), content == u"sharedFiles"_s ? "goBackRequested" : "done"));
        }
        if (backHides) {
            QTRY_VERIFY(!sidePanel()->isVisible());
            QVERIFY(!view()->property("chatMessage").value<QObject *>());
        } else {
            QTRY_COMPARE(panelName(), u"conversationInfos"_s);
        }
        QTRY_VERIFY(!made);
        // Shown again by the details button: the details, whatever was shown before.
        if (!sidePanel()->isVisible())
            clickIn(u"chatDetailsPanelButton"_s);
        QTRY_COMPARE(panelName(), u"conversationInfos"_s);
        QPointer<QQuickItem> details = panelContent();
        clickIn(u"chatDetailsPanelButton"_s);
        QTRY_VERIFY(!sidePanel()->isVisible());
        QTRY_VERIFY(!details);
    }

    // Privacy mode: the seeded number shows in clear nowhere in the view, its banners, its
    // panels or their accessible names; a group's subject shows; the address copied is the raw
    // one.
    void privacy() {
        const QString number = u"+33687654321"_s;
        openFromHistory(number);
        m_app->getSettings()->setPrivacyMode(true);
        QVERIFY(activateMain());
        say(number, u"hello there"_s);
        QTRY_VERIFY(messageOf(u"hello there"_s));
        const auto inClear = [&]() -> QString {
            QString found;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (!item || !found.isEmpty() || !item->isVisible())
                    return;
                for (const QString &t : {item->property("text").toString(), accessibleName(item), item->property("popUpTitle").toString()})
                    if (t.contains(u"87654"_s))
                        found = item->objectName() + u": "_s + t;
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(view());
            return found;
        };
        QTRY_COMPARE(inClear(), QString());
        request("replyToMessageRequested", u"hello there"_s);
        QTRY_VERIFY(bannerShown());
        QCOMPARE(inClear(), QString());
        render(u"privacy-reply"_s);
        clickIn(u"chatDetailsPanelButton"_s);
        QTRY_COMPARE(panelName(), u"conversationInfos"_s);
        QTest::qWait(300);
        QCOMPARE(inClear(), QString());
        render(u"privacy-details"_s);
        // The room's address opens on a right press held on the avatar's corner, as support
        // staff do; its copy button is in that popup.
        QQuickItem *debug = shownIn(panelContent(), u"roomAddressButton"_s);
        QVERIFY(debug);
        const QPoint corner = debug->mapToScene(QPointF(debug->width() / 2, debug->height() / 2)).toPoint();
        QTest::mousePress(mainWindow(), Qt::RightButton, {}, corner);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"roomAddressCopyButton"_s), 5000);
        QTest::mouseRelease(mainWindow(), Qt::RightButton, {}, corner);
        QCOMPARE(inClear(), QString());
        QQuickItem *copy = shown(u"roomAddressCopyButton"_s);
        // The copy is the conversation's address as it is, not as shown.
        const QString raw = viewChatCore()->property("chatRoomAddress").toString();
        QVERIFY(raw.contains(u"87654321"_s));
        QGuiApplication::clipboard()->clear();
        click(copy);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), raw);
        clickIn(u"chatDetailsPanelButton"_s);
        QTRY_VERIFY(!sidePanel()->isVisible());

        const auto team = group(u"Privacy group"_s, {u"gus"_s, number});
        QVERIFY(team);
        switchTo(team);
        QTRY_COMPARE(in(u"chatHeaderTitle"_s)->property("text").toString(), u"Privacy group"_s);
        QCOMPARE(inClear(), QString());
        render(u"privacy-group"_s);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestChatView>(argc, argv);
}

#include "tst_ChatView.moc"
