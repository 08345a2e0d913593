// A conversation's details side panel and its contents over the signed-in application on the
// simulated network, chat on: one-to-one and group rooms of the simulated server, driven by
// objectName and checked by what the room, the simulated parties and the windows' toasts show:
// what the details offer by kind, rights and state; mute, ephemeral messages, leaving and
// deleting; the participant editor and its wait; the participant menu; the calls through the
// pre-dial gate; privacy mode; the message details and the shared files. Each panel is rendered.
#include "tests/view/Page/Layout/Chat/ChatDetailsDriver.h"

using Decision = PreDialGate::Decision;

class TestChatDetails : public QObject, private ChatDetailsDriver {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_files.isValid());
        startSignedInApp(m_app, u"ruruchatdetails"_s, chatdetails::Tavrelrc);
        if (QTest::currentTestFailed())
            return;
        m_preDial = new PreDialCore(m_gate, nullptr, this);
        PreDialGate::setShared(m_gate);
        QQmlComponent component(m_app->getEngine(), QUrl(u"qrc:/test/ChatDetailsTestWindow.qml"_s));
        m_window = qobject_cast<QQuickWindow *>(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_window->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The keys of the tests go to this window, not to the main window.
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    void cleanupTestCase() {
        if (m_window) {
            m_window->setProperty("chat", QVariant::fromValue<QObject *>(nullptr));
            endAll();
        }
        delete m_window;
        m_rooms.clear();
        stopCoreModel();
    }
    void init() {
        QLoggingCategory::setFilterRules(u"*.debug=false\n*.info=false"_s);
        m_gate->setRules({});
        m_app->getSettings()->setPrivacyMode(false);
        m_app->getSettings()->setDisableMeetingsFeature(true);
    }
    void cleanup() {
        m_window->setProperty("chat", QVariant::fromValue<QObject *>(nullptr));
        m_window->setProperty("chatMessage", QVariant::fromValue<QObject *>(nullptr));
        endAll();
        dropToasts();
    }

    // What the details offer by kind, the local user's rights, the room's state and the
    // meetings setting: the action row, the third button, the conversation-wide actions, the
    // subject's pencil, the participants block and its editing actions.
    void detailsByKindAndRights_data() {
        QTest::addColumn<bool>("isGroup");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("meetings");
        QTest::addColumn<QString>("render");
        QTest::newRow("one-to-one") << false << false << false << false << u"details-one-to-one"_s;
        QTest::newRow("one-to-one, meetings") << false << false << false << true << QString();
        QTest::newRow("one-to-one, read-only") << false << false << true << false << u"details-one-to-one-read-only"_s;
        QTest::newRow("group, admin") << true << true << false << false << u"details-group-admin"_s;
        QTest::newRow("group, admin, meetings") << true << true << false << true << u"details-group-meetings"_s;
        QTest::newRow("group, not admin") << true << false << false << false << u"details-group-member"_s;
        QTest::newRow("group, read-only") << true << true << true << true << u"details-group-read-only"_s;
        QTest::newRow("group, not admin, read-only") << true << false << true << false << QString();
    }
    void detailsByKindAndRights() {
        QFETCH(bool, isGroup);
        QFETCH(bool, admin);
        QFETCH(bool, readOnly);
        QFETCH(bool, meetings);
        QFETCH(QString, render);
        m_app->getSettings()->setDisableMeetingsFeature(!meetings);
        const auto chat = isGroup ? group(u"Support team"_s, {u"\"Gus Grant\" <sip:gus@example.org>"_s, u"\"Hal Hart\" <sip:hal@example.org>"_s})
                                  : oneToOne(u"sip:ivy@example.org"_s, readOnly);
        QVERIFY(chat);
        if (isGroup && readOnly) {
            emit chat->lLeave();
            QTRY_VERIFY(chat->getIsReadOnly());
        }
        // No room of the simulated server names another admin than its maker: the room's
        // report that we are not (or no longer) one.
        if (isGroup && !admin) {
            // After the room's own reports, which would say we are.
            waitSdkIdle();
            QTest::qWait(200);
            chat->setMeAdmin(false);
        }
        QCOMPARE(chat->getIsReadOnly(), readOnly);
        show(chat);

        QCOMPARE(shown(u"conversationActions"_s) != nullptr, !readOnly);
        if (!readOnly) {
            QCOMPARE(labelOf(shown(u"conversationCallButton"_s)), u"Call"_s);
            QCOMPARE(labelOf(shown(u"conversationMuteButton"_s)), u"Mute"_s);
            QQuickItem *third = shown(u"conversationThirdButton"_s);
            QCOMPARE(third != nullptr, !isGroup || meetings);
            if (third)
                QCOMPARE(labelOf(third), isGroup ? u"Schedule a meeting"_s : u"Create contact"_s);
        }
        QCOMPARE(entryTexts(u"mediaDocsGroup"_s), (QStringList{u"Shared medias"_s, u"Shared documents"_s}));
        QStringList others;
        // The rooms of a one-to-one conversation here are basic: no ephemeral messages there.
        if (isGroup && !readOnly)
            others << u"Enable ephemeral messages"_s << u"Leave Chat Room"_s;
        others << u"Delete history"_s;
        QCOMPARE(entryTexts(u"otherActionsGroup"_s), others);
        QCOMPARE(shown(u"conversationSubjectEditIcon"_s) != nullptr, isGroup && admin);
        QCOMPARE(shown(u"participantsTitle"_s) != nullptr, isGroup);
        if (isGroup) {
            QCOMPARE(shown(u"participantsTitle"_s)->property("text").toString(), u"Participants (3)"_s);
            QTRY_COMPARE(shownAll(u"groupParticipantRow"_s).size(), 3);
            QCOMPARE(shown(u"manageParticipantsButton"_s) != nullptr, admin && !readOnly);
            // A participant's menu: the editing entries only for an admin of a room that goes on.
            clickAt([&]() -> QQuickItem * {
                const auto all = shownAll(u"groupParticipantOptions"_s);
                return all.isEmpty() ? nullptr : all.first();
            });
            QTRY_VERIFY(shown(u"participantMenuCopy"_s));
            QVERIFY(shown(u"participantMenuContact"_s));
            QCOMPARE(shown(u"participantMenuAdmin"_s) != nullptr, admin && !readOnly);
            QCOMPARE(shown(u"participantMenuRemove"_s) != nullptr, admin && !readOnly);
            QTest::keyClick(m_window, Qt::Key_Escape);
            QTRY_VERIFY(!shown(u"participantMenuCopy"_s));
        } else {
            QCOMPARE(shown(u"conversationTitle"_s)->property("text").toString(), chat->getTitle());
            QCOMPARE(shown(u"conversationAddress"_s)->property("text").toString(), u"sip:ivy@example.org"_s);
        }
        if (!render.isEmpty())
            this->render(render);
    }

    // Mute: the room is muted, the button then says "Unmute"; again, and it is not.
    void mute() {
        const auto chat = oneToOne(u"sip:jon@example.org"_s);
        QVERIFY(chat);
        show(chat);
        const auto room = roomOf(chat);
        clickLabelButton(u"conversationMuteButton"_s);
        QTRY_VERIFY(inSdk([&] { return room->getMuted(); }));
        QTRY_COMPARE(labelOf(shown(u"conversationMuteButton"_s)), u"Unmute"_s);
        render(u"details-muted"_s);
        clickLabelButton(u"conversationMuteButton"_s);
        QTRY_VERIFY(!inSdk([&] { return room->getMuted(); }));
        QTRY_COMPARE(labelOf(shown(u"conversationMuteButton"_s)), u"Mute"_s);
    }

    // Ephemeral messages: the choice reaches the room on Back only and only when it differs; a
    // lifetime set elsewhere is a dimmed, checked custom row that is not chosen again; closing
    // the panel otherwise drops the choice.
    void ephemeral() {
        const auto chat = group(u"Night shift"_s, {u"sip:gus@example.org"_s});
        QVERIFY(chat);
        show(chat);
        const auto room = roomOf(chat);
        const auto lifetime = [&] { return inSdk([&] { return room->getEphemeralLifetime(); }); };
        const auto radios = [&] { return shownAll(u"ephemeralLifetimeRadioButton"_s); };
        const auto checked = [&] {
            QStringList out;
            for (QQuickItem *r : radios())
                if (r->property("checked").toBool())
                    out << r->property("text").toString();
            return out;
        };
        clickAt([&] { return entry(u"otherActionsGroup"_s, u"Enable ephemeral messages"_s); });
        QTRY_COMPARE(panelName(), u"ephemeralSettings"_s);
        QTRY_COMPARE(radios().size(), 5);
        QCOMPARE(checked(), QStringList{u"Disabled"_s});
        render(u"ephemeral"_s);
        // Back without a choice writes nothing.
        clickShown(u"ephemeralBackButton"_s);
        QTRY_COMPARE(panelName(), u"conversationInfos"_s);
        waitSdkIdle();
        QCOMPARE(lifetime(), 0L);

        clickAt([&] { return entry(u"otherActionsGroup"_s, u"Enable ephemeral messages"_s); });
        QTRY_COMPARE(radios().size(), 5);
        click(radios().at(1));
        QCOMPARE(checked(), QStringList{u"1 hour"_s});
        QCOMPARE(lifetime(), 0L); // not before Back
        clickShown(u"ephemeralBackButton"_s);
        QTRY_COMPARE(lifetime(), 3600L);
        QTRY_COMPARE(entryTexts(u"otherActionsGroup"_s).value(0), u"Ephemeral messages : 1 hour"_s);

        // Set elsewhere: three days.
        chat->setProperty("ephemeralLifetime", 259200);
        QTRY_COMPARE(entryTexts(u"otherActionsGroup"_s).value(0), u"Ephemeral messages : 3 days"_s);
        clickAt([&] { return entry(u"otherActionsGroup"_s, u"Ephemeral messages"_s); });
        QTRY_COMPARE(radios().size(), 6);
        QQuickItem *custom = radios().last();
        QCOMPARE(custom->property("text").toString(), u"Custom: 3 days"_s);
        QVERIFY(custom->property("checked").toBool());
        QVERIFY(!custom->isEnabled());
        render(u"ephemeral-custom"_s);
        click(radios().at(0));
        QCOMPARE(checked(), QStringList{u"1 minute"_s});
        // A press on the dimmed row does not take the choice back.
        const QPoint centre = custom->mapToScene(QPointF(custom->width() / 2, custom->height() / 2)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
        QCOMPARE(checked(), QStringList{u"1 minute"_s});
        // The panel closed otherwise (another conversation, the side panel hidden): nothing.
        m_window->setProperty("panel", u"details"_s);
        QTRY_COMPARE(panelName(), u"conversationInfos"_s);
        waitSdkIdle();
        QCOMPARE(lifetime(), 259200L);
        clickAt([&] { return entry(u"otherActionsGroup"_s, u"Ephemeral messages"_s); });
        QTRY_COMPARE(radios().size(), 6);
        click(radios().at(4)); // Disabled
        clickShown(u"ephemeralBackButton"_s);
        QTRY_COMPARE(lifetime(), 0L);
        QTRY_COMPARE(entryTexts(u"otherActionsGroup"_s).value(0), u"Enable ephemeral messages"_s);
    }

    // Leaving asks first with the texts of the window's question; Cancel leaves the room as it
    // was. Confirmed, the room is left and, as the question says, its messages are removed; the
    // details then offer only the history's deletion. Deleting a one-to-one history asks too.
    void leaveAndDelete() {
        const auto chat = group(u"Weekend"_s, {u"sip:gus@example.org"_s});
        QVERIFY(chat);
        const auto room = roomOf(chat);
        const auto messages = [&] {
            return inSdk([&] { return int(room->getHistory(0, int(tavrel::ChatRoom::HistoryFilter::ChatMessage)).size()); });
        };
        inSdk([&] {
            auto message = tavrel::TestControl::createChatMessage(sdkAddress(u"sip:gus@example.org"_s), room->getLocalAddress(),
                                                                  false, "see you on Saturday");
            tavrel::TestControl::appendHistoryMessage(room, message, time(nullptr));
        });
        QCOMPARE(messages(), 1);
        show(chat);
        QString title, text;
        clickAt([&] { return entry(u"otherActionsGroup"_s, u"Leave Chat Room"_s); });
        render(u"details-leave-question"_s, true);
        answer(m_window, false, &text, &title);
        QCOMPARE(title, u"Leave Chat Room ?"_s);
        QCOMPARE(text, u"All the messages will be removed from the chat room. Do you want to continue ?"_s);
        waitSdkIdle();
        QCOMPARE(inSdk([&] { return room->getState(); }), tavrel::ChatRoom::State::Created);
        QCOMPARE(messages(), 1);

        clickAt([&] { return entry(u"otherActionsGroup"_s, u"Leave Chat Room"_s); });
        answer(m_window, true);
        QTRY_COMPARE(inSdk([&] { return room->getState(); }), tavrel::ChatRoom::State::Terminated);
        QTRY_COMPARE(messages(), 0);
        QTRY_VERIFY(chat->getIsReadOnly());
        QTRY_COMPARE(entryTexts(u"otherActionsGroup"_s), QStringList{u"Delete history"_s});
        QVERIFY(!shown(u"conversationActions"_s));
        QVERIFY(!shown(u"manageParticipantsButton"_s));
        QTRY_VERIFY(hasToast(mainWindow(), u"Message history has been deleted"_s, true));
        // The details stay open on the conversation.
        QCOMPARE(panelName(), u"conversationInfos"_s);
        dropToasts();

        const auto peer = oneToOne(u"sip:kim@example.org"_s);
        QVERIFY(peer);
        const auto peerRoom = roomOf(peer);
        inSdk([&] {
            auto message = tavrel::TestControl::createChatMessage(sdkAddress(u"sip:kim@example.org"_s), peerRoom->getLocalAddress(),
                                                                  false, "call me");
            tavrel::TestControl::appendHistoryMessage(peerRoom, message, time(nullptr));
        });
        show(peer);
        clickAt([&] { return entry(u"otherActionsGroup"_s, u"Delete history"_s); });
        answer(m_window, false, &text, &title);
        QCOMPARE(title, u"Delete history ?"_s);
        waitSdkIdle();
        QCOMPARE(inSdk([&] { return peerRoom->getHistorySize(); }), 1);
        QVERIFY(!hasToast(mainWindow(), u"Message history has been deleted"_s, true));
        clickAt([&] { return entry(u"otherActionsGroup"_s, u"Delete history"_s); });
        answer(m_window, true);
        QTRY_COMPARE(inSdk([&] { return peerRoom->getHistorySize(); }), 0);
        QTRY_VERIFY(hasToast(mainWindow(), u"Message history has been deleted"_s, true));
    }

    // The participant editor: the current participants come preselected; Apply with no change
    // asks the room nothing and the panel stays; a change reaches the room and, once the room
    // reports it, the panel closes; a change the room refuses (it was left meanwhile) is told
    // and the panel stays; Back changes nothing.
    void manageParticipants() {
        const auto chat = group(u"Escalations"_s, {u"sip:gus@example.org"_s, u"sip:hal@example.org"_s});
        QVERIFY(chat);
        show(chat);
        clickShown(u"manageParticipantsButton"_s);
        QTRY_COMPARE(panelName(), u"manageParticipants"_s);
        QQuickItem *form = content()->findChild<QQuickItem *>(u"manageParticipantsForm"_s);
        QVERIFY(form);
        const QStringList current{u"sip:gus@example.org"_s, u"sip:hal@example.org"_s, u"sip:alice@example.org"_s};
        QCOMPARE(form->property("selectedParticipants").toStringList(), current);
        render(u"manage-participants"_s);

        clickShown(u"manageParticipantsApplyButton"_s);
        waitSdkIdle();
        QTest::qWait(200);
        QCOMPARE(panelName(), u"manageParticipants"_s);
        QVERIFY(!loadingOpen());
        QCOMPARE(sdkParticipants(chat), (QStringList{u"sip:gus@example.org"_s, u"sip:hal@example.org"_s}));

        // hal out, ivy in.
        form->setProperty("selectedParticipants", QStringList{u"sip:gus@example.org"_s, u"sip:ivy@example.org"_s, u"sip:alice@example.org"_s});
        clickShown(u"manageParticipantsApplyButton"_s);
        QTRY_COMPARE(panelName(), u"conversationInfos"_s);
        QTRY_COMPARE(sdkParticipants(chat), (QStringList{u"sip:gus@example.org"_s, u"sip:ivy@example.org"_s}));
        QTRY_VERIFY(!loadingOpen());
        QTRY_COMPARE(shown(u"participantsTitle"_s)->property("text").toString(), u"Participants (3)"_s);

        // Back: nothing sent.
        clickShown(u"manageParticipantsButton"_s);
        QTRY_COMPARE(panelName(), u"manageParticipants"_s);
        form = content()->findChild<QQuickItem *>(u"manageParticipantsForm"_s);
        form->setProperty("selectedParticipants", QStringList{u"sip:alice@example.org"_s});
        clickShown(u"manageParticipantsBackButton"_s);
        QTRY_COMPARE(panelName(), u"conversationInfos"_s);
        waitSdkIdle();
        QCOMPARE(sdkParticipants(chat), (QStringList{u"sip:gus@example.org"_s, u"sip:ivy@example.org"_s}));

        // The room ends while the editor is open: the change is refused and told.
        clickShown(u"manageParticipantsButton"_s);
        QTRY_COMPARE(panelName(), u"manageParticipants"_s);
        form = content()->findChild<QQuickItem *>(u"manageParticipantsForm"_s);
        const auto room = roomOf(chat);
        inSdk([&] { room->leave(); });
        QTRY_VERIFY(chat->getIsReadOnly());
        form->setProperty("selectedParticipants", QStringList{u"sip:gus@example.org"_s, u"sip:ivy@example.org"_s,
                                                              u"sip:joe@example.org"_s, u"sip:alice@example.org"_s});
        clickShown(u"manageParticipantsApplyButton"_s);
        QTRY_VERIFY(hasToast(mainWindow(), u"Error while setting participants !"_s, false));
        QCOMPARE(panelName(), u"manageParticipants"_s);
        QVERIFY(!loadingOpen());
        QCOMPARE(sdkParticipants(chat), (QStringList{u"sip:gus@example.org"_s, u"sip:ivy@example.org"_s}));
    }

    // A change the room accepts but never confirms: the window waits behind "Updating
    // participants ..." with Cancel; after the limit the popup goes and an error toast says the
    // change was not confirmed. Cancel ends the wait at once, with no toast; the room's later
    // report still closes the editor.
    void manageWaitEnds() {
        const auto chat = group(u"Backlog"_s, {u"sip:gus@example.org"_s});
        QVERIFY(chat);
        show(chat);
        clickShown(u"manageParticipantsButton"_s);
        QTRY_COMPARE(panelName(), u"manageParticipants"_s);
        content()->setProperty("confirmationTimeoutMs", 1500);
        // The room's answer that it took the request, without its participant events.
        emit chat->participantAddressesChanged(true);
        QTRY_VERIFY(loadingOpen());
        QCOMPARE(loadingText(), u"Updating participants ..."_s);
        QVERIFY(shown(u"cancelButton"_s));
        render(u"manage-participants-waiting"_s, true);
        QTRY_VERIFY_WITH_TIMEOUT(!loadingOpen(), 10000);
        QTRY_VERIFY(hasToast(mainWindow(), u"The change of participants was not confirmed."_s, false));
        QCOMPARE(panelName(), u"manageParticipants"_s);
        dropToasts();

        content()->setProperty("confirmationTimeoutMs", 600000);
        emit chat->participantAddressesChanged(true);
        QTRY_VERIFY(loadingOpen());
        clickShown(u"cancelButton"_s);
        QTRY_VERIFY(!loadingOpen());
        QVERIFY(!content()->property("waiting").toBool());
        QTest::qWait(200);
        QVERIFY(toasts(mainWindow()).isEmpty());
        QCOMPARE(panelName(), u"manageParticipants"_s);
        // Another admin's change, or the late report: the editor ends.
        const auto room = roomOf(chat);
        inSdk([&] { room->addParticipant(sdkAddress(u"sip:lou@example.org"_s)); });
        QTRY_COMPARE(panelName(), u"conversationInfos"_s);
    }

    // The participant menu of an admin: rights given reach the room and the row says "Admin";
    // the removal asks on the main window and only a yes removes; the copy puts the raw address
    // on the clipboard.
    void participantMenu() {
        const auto chat = group(u"Triage"_s, {u"\"Gus Grant\" <sip:gus@example.org>"_s, u"\"Hal Hart\" <sip:hal@example.org>"_s});
        QVERIFY(chat);
        show(chat);
        const auto room = roomOf(chat);
        const auto rowOf = [&](const QString &user) { return participantRow(u"sip:%1@example.org"_s.arg(user)); };
        const auto openMenu = [&](const QString &name) {
            clickAt([&]() -> QQuickItem * {
                QList<QQuickItem *> buttons;
                collect(rowOf(name), u"groupParticipantOptions"_s, buttons);
                return buttons.isEmpty() ? nullptr : buttons.first();
            });
            QTRY_VERIFY(shown(u"participantMenuCopy"_s));
        };
        const auto adminOf = [&](const std::string &user) {
            return inSdk([&] {
                for (const auto &p : room->getParticipants())
                    if (p->getAddress()->getUsername() == user)
                        return p->isAdmin();
                return false;
            });
        };
        openMenu(u"gus"_s);
        QCOMPARE(shown(u"participantMenuAdmin"_s)->property("text").toString(), u"Give admin rights"_s);
        render(u"participant-menu"_s);
        clickShown(u"participantMenuAdmin"_s);
        QTRY_VERIFY(adminOf("gus"));
        QTRY_VERIFY(rowOf(u"gus"_s));
        QList<QQuickItem *> marks;
        QTRY_VERIFY((marks.clear(), collect(rowOf(u"gus"_s), u"groupParticipantAdminMark"_s, marks), !marks.isEmpty() && marks.first()->isVisible()));

        openMenu(u"hal"_s);
        clickShown(u"participantMenuRemove"_s);
        QString title;
        answer(mainWindow(), false, nullptr, &title);
        QCOMPARE(title, u"Remove participant ?"_s);
        waitSdkIdle();
        QCOMPARE(sdkParticipants(chat).size(), 2);
        openMenu(u"hal"_s);
        clickShown(u"participantMenuRemove"_s);
        answer(mainWindow(), true);
        QTRY_COMPARE(sdkParticipants(chat), QStringList{u"sip:gus@example.org"_s});
        QTRY_VERIFY(!rowOf(u"hal"_s));

        openMenu(u"gus"_s);
        clickShown(u"participantMenuCopy"_s);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"sip:gus@example.org"_s);
    }

    // The details' calls pass the pre-dial gate and the window's latch: a number on the
    // do-not-call list is not called and the user is told; a double click calls once; a group
    // call asks first, then invites every participant the gate lets through, never the user.
    void calls() {
        const QString blocked = u"+33622222222"_s, allowed = u"+33611111111"_s;
        m_gate->setRules({{u"622222222"_s, Decision::BlockDnc}});
        for (const QString &user : {blocked, allowed, u"gus"_s, u"hal"_s, u"alice"_s})
            party(user);

        const auto refused = oneToOne(u"sip:%1@example.org"_s.arg(blocked));
        QVERIFY(refused);
        show(refused);
        clickLabelButton(u"conversationCallButton"_s);
        QTRY_VERIFY(!toasts(m_window).isEmpty());
        waitSdkIdle();
        QCOMPARE(invites(blocked), 0);
        QCOMPARE(callsTo(blocked), 0);
        render(u"details-call-refused"_s, true);
        dropToasts();

        const auto peer = oneToOne(u"sip:%1@example.org"_s.arg(allowed));
        QVERIFY(peer);
        show(peer);
        doubleClick(labelButton(u"conversationCallButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(invites(allowed), 1, 20000);
        QTest::qWait(500);
        QCOMPARE(invites(allowed), 1);
        endAll();

        const auto team = group(u"Callers"_s, {u"sip:gus@example.org"_s, u"sip:%1@example.org"_s.arg(blocked), u"sip:hal@example.org"_s});
        QVERIFY(team);
        show(team);
        doubleClick(labelButton(u"conversationCallButton"_s));
        QString text;
        answer(m_window, true, &text);
        QCOMPARE(text, u"Start a group call ?"_s);
        // The second click asked nothing more.
        QTest::qWait(200);
        QVERIFY(!openConfirmation(m_window));
        QTRY_COMPARE_WITH_TIMEOUT(invites(u"gus"_s), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(invites(u"hal"_s), 1, 20000);
        QTRY_VERIFY(!toasts(m_window).isEmpty()); // the refused participant is told
        waitSdkIdle();
        QCOMPARE(invites(blocked), 0);
        QCOMPARE(callsTo(blocked), 0);
        QCOMPARE(invites(u"alice"_s), 0);
        QCOMPARE(callsTo(u"alice"_s), 0);
        QCOMPARE(callsTo(u"gus"_s), 1);
        QCOMPARE(callsTo(u"hal"_s), 1);
    }

    // Privacy mode: no number of a seeded party shows in clear on a panel or in an accessible
    // name (the title, the address, the room address, the participants and their menus); a
    // group's subject shows as it is.
    void privacy() {
        m_app->getSettings()->setPrivacyMode(true);
        const QString number = u"+33687654321"_s;
        // The first shown item whose text, accessible name or menu title holds the number's digits.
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
            walk(rootOf(m_window));
            return found;
        };
        const auto peer = oneToOne(u"sip:%1@example.org"_s.arg(number));
        QVERIFY(peer);
        show(peer);
        QTRY_VERIFY(shown(u"conversationTitle"_s));
        QVERIFY2(inClear().isEmpty(), qPrintable(inClear()));
        const QString title = shown(u"conversationTitle"_s)->property("text").toString();
        QVERIFY2(title.contains(u'*') && title.contains(u'1'), qPrintable(title));
        // The room's address, opened as the support staff would.
        QQuickItem *debug = shown(u"roomAddressButton"_s);
        QVERIFY(debug);
        QMetaObject::invokeMethod(debug, "open");
        QTRY_VERIFY(shown(u"roomAddressText"_s));
        QVERIFY2(inClear().isEmpty(), qPrintable(inClear()));
        render(u"details-privacy-one-to-one"_s);
        clickShown(u"roomAddressCopyButton"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), peer->getChatRoomAddress());

        const auto team = group(u"Sales 2"_s, {u"sip:%1@example.org"_s.arg(number), u"sip:gus@example.org"_s});
        QVERIFY(team);
        show(team);
        QTRY_COMPARE(shownAll(u"groupParticipantRow"_s).size(), 3);
        QCOMPARE(shown(u"conversationTitle"_s)->property("text").toString(), u"Sales 2"_s);
        QVERIFY2(inClear().isEmpty(), qPrintable(inClear()));
        render(u"details-privacy-group"_s);
    }

    // A message's details: the delivery status always has its four tabs, counted; the reactions
    // a total tab then one per emoji in the order of the last reaction with it, and only the
    // user's own reaction offers its removal, which reaches the room.
    void messageDetails() {
        const auto chat = group(u"Reviews"_s, {u"sip:gus@example.org"_s, u"sip:hal@example.org"_s, u"sip:ivy@example.org"_s});
        QVERIFY(chat);
        const auto room = roomOf(chat);
        // Sent in an earlier session, no notification yet.
        const auto message = inSdk([&] {
            auto made = tavrel::TestControl::createChatMessage(room->getLocalAddress(), room->getPeerAddress(), true, "ready for review");
            tavrel::TestControl::appendHistoryMessage(room, made, time(nullptr) - 60);
            return made;
        });
        QVERIFY(message);
        const auto messageCore = inSdk([&] { return ChatMessageCore::create(message); });
        QVERIFY(messageCore);
        show(chat);
        m_window->setProperty("chatMessage", QVariant::fromValue<QObject *>(new ChatMessageGui(messageCore)));
        m_window->setProperty("panel", u"imdn"_s);
        QTRY_COMPARE(panelName(), u"imdnInfos"_s);
        const auto tabs = [&] {
            QQuickItem *bar = shown(u"messageInfosTabBar"_s);
            return bar ? bar->property("model").toStringList() : QStringList();
        };
        // Delivered to the server: every recipient counts as sent, the other tabs stay with 0.
        QTRY_COMPARE(tabs(), (QStringList{u"read 0"_s, u"received 0"_s, u"sent 3"_s, u"error 0"_s}));
        QTRY_COMPARE(shownAll(u"imdnStatusRow"_s).size(), 0);
        inSdk([&] {
            const auto participants = room->getParticipants();
            auto it = participants.begin();
            const time_t now = time(nullptr);
            tavrel::TestControl::setRecipientImdnState(message, *it++, tavrel::ChatMessage::State::Displayed, now);
            tavrel::TestControl::setRecipientImdnState(message, *it++, tavrel::ChatMessage::State::Displayed, now - 86400);
            tavrel::TestControl::setRecipientImdnState(message, *it, tavrel::ChatMessage::State::DeliveredToUser, now);
        });
        QTRY_COMPARE(tabs(), (QStringList{u"read 2"_s, u"received 1"_s, u"sent 0"_s, u"error 0"_s}));
        QTRY_COMPARE(shownAll(u"imdnStatusRow"_s).size(), 2);
        QStringList times;
        for (QQuickItem *t : shownAll(u"imdnStatusTime"_s))
            times << t->property("text").toString();
        QVERIFY2(times.size() == 2 && times.at(1).startsWith(u"Yesterday | "_s), qPrintable(times.join(u", "_s)));
        render(u"message-status"_s);

        inSdk([&] {
            tavrel::TestControl::receiveReaction(message, sdkAddress(u"sip:gus@example.org"_s), "\xF0\x9F\x91\x8D");
            tavrel::TestControl::receiveReaction(message, sdkAddress(u"sip:hal@example.org"_s), "\xF0\x9F\x98\x82");
        });
        emit messageCore->lSendReaction(u"\U0001F44D"_s);
        m_window->setProperty("panel", u"reactions"_s);
        QTRY_COMPARE(panelName(), u"reactionsInfos"_s);
        QTRY_COMPARE(tabs(), (QStringList{u"Reactions 3"_s, u"\U0001F602 1"_s, u"\U0001F44D 2"_s}));
        QTRY_COMPARE(shownAll(u"reactionRow"_s).size(), 3);
        QTRY_COMPARE(shownAll(u"reactionDeleteHint"_s).size(), 1);
        render(u"message-reactions"_s);
        // Another's row does nothing.
        QQuickItem *mine = shown(u"reactionDeleteHint"_s);
        for (QQuickItem *row : shownAll(u"reactionRow"_s)) {
            QList<QQuickItem *> hint;
            collect(row, u"reactionDeleteHint"_s, hint);
            if (!hint.isEmpty() && !hint.first()->isVisible()) {
                click(row);
                break;
            }
        }
        waitSdkIdle();
        QCOMPARE(messageCore->getReactions().size(), 3);
        QQuickItem *mineRow = mine;
        while (mineRow && mineRow->objectName() != u"reactionRow"_s)
            mineRow = mineRow->parentItem();
        click(mineRow);
        QTRY_COMPARE(inSdk([&] { return int(message->getReactions().size()); }), 2);
        QTRY_COMPARE(tabs(), (QStringList{u"Reactions 2"_s, u"\U0001F44D 1"_s, u"\U0001F602 1"_s}));
    }

    // The shared files: a conversation without files says so by kind after loading; with files,
    // the media and the documents each list theirs, voice messages never.
    void sharedFiles() {
        const auto empty = oneToOne(u"sip:moe@example.org"_s);
        QVERIFY(empty);
        show(empty);
        clickAt([&] { return entry(u"mediaDocsGroup"_s, u"Shared medias"_s); });
        QTRY_COMPARE(panelName(), u"sharedFiles"_s);
        QTRY_VERIFY(shown(u"sharedFilesEmptyText"_s));
        QCOMPARE(shown(u"sharedFilesEmptyText"_s)->property("text").toString(), u"No media"_s);
        QCOMPARE(shown(u"messageInfosTitle"_s)->property("text").toString(), u"Shared medias"_s);
        clickShown(u"messageInfosBackButton"_s);
        QTRY_COMPARE(panelName(), u"conversationInfos"_s);
        clickAt([&] { return entry(u"mediaDocsGroup"_s, u"Shared documents"_s); });
        QTRY_VERIFY(shown(u"sharedFilesEmptyText"_s));
        QCOMPARE(shown(u"sharedFilesEmptyText"_s)->property("text").toString(), u"No document"_s);
        render(u"shared-documents-empty"_s);

        const auto chat = oneToOne(u"sip:ned@example.org"_s);
        QVERIFY(chat);
        const auto room = roomOf(chat);
        const auto file = [&](const QString &name, const char *type, const char *subtype, bool voice) {
            const QString path = m_files.filePath(name);
            if (QByteArray(type) == "image") {
                QImage picture(160, 120, QImage::Format_RGB32);
                picture.fill(QColor(u"#4AA8FF"_s));
                picture.save(path);
            } else {
                QFile f(path);
                f.open(QIODevice::WriteOnly);
                f.write(QByteArray(2048, 'x'));
            }
            auto content = std::make_shared<tavrel::Content>(path.toStdString());
            content->setType(type);
            content->setSubtype(subtype);
            content->setName(name.toStdString());
            content->setVoiceRecording(voice);
            content->setSize(2048);
            return content;
        };
        inSdk([&] {
            auto message = tavrel::TestControl::createChatMessage(sdkAddress(u"sip:ned@example.org"_s), room->getLocalAddress(), false, "");
            tavrel::TestControl::addChatMessageContent(message, file(u"contract.pdf"_s, "application", "pdf", false));
            tavrel::TestControl::addChatMessageContent(message, file(u"notes.txt"_s, "text", "plain", false));
            tavrel::TestControl::addChatMessageContent(message, file(u"photo.png"_s, "image", "png", false));
            tavrel::TestControl::addChatMessageContent(message, file(u"vocal_1.wav"_s, "audio", "wav", true));
            tavrel::TestControl::appendHistoryMessage(room, message, time(nullptr));
        });
        show(chat);
        const auto names = [&] {
            QStringList out;
            for (QQuickItem *n : shownAll(u"fileRowName"_s) + shownAll(u"fileCardName"_s))
                out << n->property("text").toString();
            out.sort();
            return out;
        };
        clickAt([&] { return entry(u"mediaDocsGroup"_s, u"Shared documents"_s); });
        QTRY_COMPARE(names(), (QStringList{u"contract.pdf"_s, u"notes.txt"_s}));
        QVERIFY(!shown(u"sharedFilesEmptyText"_s));
        render(u"shared-documents"_s);
        clickShown(u"messageInfosBackButton"_s);
        QTRY_COMPARE(panelName(), u"conversationInfos"_s);
        clickAt([&] { return entry(u"mediaDocsGroup"_s, u"Shared medias"_s); });
        QTRY_COMPARE(shownAll(u"sharedFileCell"_s).size(), 1);
        QVERIFY(!shown(u"sharedFilesEmptyText"_s));
        render(u"shared-medias"_s);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestChatDetails>(argc, argv);
}

#include "tst_ChatDetails.moc"
