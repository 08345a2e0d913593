// Meetings in the call window as the application opens it, over the signed-in application on
// the simulated network: the waiting room before a meeting is joined, a conference merged from
// calls and ended, and participants invited from its page; checked by what the simulated parties
// receive and by the pages and texts the user sees.
#include "core/conference/ConferenceInfoCore.h"
#include "core/conference/ConferenceInfoGui.h"
#include "tests/support/SceneFrames.h"
#include "tests/view/Page/Window/Call/CallsWindowDriver.h"

#include <QPointer>

class TestCallsWindowMeetings : public QObject, private CallsWindowDriver {
    Q_OBJECT

    // The waiting room's page: 0 ready, 1 joining.
    static int page(QQuickItem *room) {
        auto *stack = room ? room->property("stackLayout").value<QObject *>() : nullptr;
        return stack ? stack->property("currentIndex").toInt() : -1;
    }

    // Calls out to frank and grace, each answered by its party: the two calls, in that order.
    void answerTwoCalls(QSharedPointer<CallCore> &first, QSharedPointer<CallCore> &second) {
        first = callOut(u"frank"_s);
        QVERIFY(first);
        answer(u"frank"_s, first);
        second = callOut(u"grace"_s);
        QVERIFY(second);
        answer(u"grace"_s, second);
    }
    // Those two calls merged here by the merge button, the conference up.
    void mergeTwoCalls(QSharedPointer<CallCore> &first, QSharedPointer<CallCore> &second) {
        answerTwoCalls(first, second);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(shown(u"mergeCallsButton"_s));
        click(u"mergeCallsButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(eval(u"conference !== null && conference !== undefined"_s).toBool(), 10000);
    }

private slots:
    void initTestCase() { startCallsWindowApp(this, u"rurucallswindowmeetings"_s); }
    void cleanupTestCase() { stopCallsWindowApp(); }
    void init() { resetBeforeTest(); }
    void cleanup() { endAll(); }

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

    // The waiting room's controls and what the call window makes of them, pressed in turn from a
    // new room: each toggle changes its own choice only, the settings toggle shows and hides the
    // device page, Join hides that page and shows the joining page before the meeting's address
    // goes out with the microphone and camera as the toggles left them (the call starts so),
    // and each Cancel emits its own request only: the window closes with no call, or the call
    // placed is ended. A meeting whose address is no SIP address is not called, and the user is
    // told.
    void waitingRoomSignalsAndOptions_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<bool>("microEnabled");
        QTest::addColumn<bool>("localVideoEnabled");
        const QString join = u"waitingRoomJoinButton"_s, micro = u"waitingRoomMicroButton"_s,
                      video = u"waitingRoomVideoButton"_s, settings = u"waitingRoomSettingsButton"_s,
                      cancel = u"waitingRoomCancelButton"_s, cancelJoin = u"waitingRoomCancelJoinButton"_s;
        const QString joined = u"joinConfRequested"_s;
        const QString meeting = u"sip:conf-weekly@example.org"_s;
        QTest::newRow("join as it opens") << meeting << QStringList{join} << QStringList{joined} << true << true;
        QTest::newRow("microphone off") << meeting << QStringList{micro, join} << QStringList{joined} << false << true;
        QTest::newRow("microphone off and on again") << meeting << QStringList{micro, micro, join} << QStringList{joined} << true << true;
        QTest::newRow("camera off") << meeting << QStringList{video, join} << QStringList{joined} << true << false;
        QTest::newRow("camera and microphone off") << meeting << QStringList{video, micro, join} << QStringList{joined} << false << false;
        QTest::newRow("join with the settings open") << meeting << QStringList{settings, join} << QStringList{joined} << true << true;
        QTest::newRow("settings opened and closed") << meeting << QStringList{settings, settings} << QStringList{} << true << true;
        QTest::newRow("cancel on the ready page") << meeting << QStringList{micro, cancel} << QStringList{u"cancelJoiningRequested"_s}
                                                  << false << true;
        QTest::newRow("cancel on the joining page") << meeting << QStringList{settings, join, cancelJoin}
                                                    << QStringList{joined, u"cancelAfterJoinRequested"_s} << true << true;
        QTest::newRow("an address that is no SIP address") << u"http://127.0.0.1:9/join"_s << QStringList{micro, join}
                                                          << QStringList{joined} << false << true;
    }
    void waitingRoomSignalsAndOptions() {
        QFETCH(QString, uri);
        QFETCH(QStringList, presses);
        QFETCH(QStringList, emitted);
        QFETCH(bool, microEnabled);
        QFETCH(bool, localVideoEnabled);
        const bool sip = uri.startsWith(u"sip:"_s);
        party(u"conf-weekly"_s);
        const bool videoBefore = m_app->getSettings()->getVideoEnabled();
        m_app->getSettings()->setVideoEnabled(true);
        auto meeting = ConferenceInfoCore::create(nullptr);
        // Someone else's invitation may hold markup: shown as written.
        meeting->setSubject(u"<b>Weekly</b>"_s);
        meeting->setUri(uri);
        ConferenceInfoGui gui(meeting);

        QVERIFY(m_app->getOrCreateCallsWindow());
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // Wide enough that the device page stands beside the room, not over its buttons.
        window()->resize(1260, 820);
        QTRY_COMPARE(window()->size(), QSize(1260, 820));
        QVERIFY(QMetaObject::invokeMethod(window(), "setupConference", Q_ARG(QVariant, QVariant::fromValue<QObject *>(&gui))));
        QTRY_COMPARE(eval(u"middleItemStackView.currentItem.objectName"_s).toString(), u"waitingRoom"_s);
        QPointer<QQuickItem> room = item(u"waitingRoom"_s);
        QVERIFY(room);
        QTRY_COMPARE(text(u"waitingRoomSubject"_s), u"<b>Weekly</b>"_s);
        QCOMPARE(item(u"waitingRoomSubject"_s)->property("textFormat").toInt(), int(Qt::PlainText));
        // A new room: ready, microphone on, camera asked for, no device page; settings shown, speaker not.
        QCOMPARE(room->property("microEnabled").toBool(), true);
        QCOMPARE(room->property("localVideoEnabled").toBool(), true);
        QCOMPARE(room->property("settingsButtonChecked").toBool(), false);
        QCOMPARE(page(room), 0);
        QVERIFY(shown(u"waitingRoomSettingsButton"_s));
        QVERIFY(!shown(u"waitingRoomSpeakerButton"_s));

        QSignalSpy joins(room.data(), SIGNAL(joinConfRequested(QString)));
        QSignalSpy cancels(room.data(), SIGNAL(cancelJoiningRequested()));
        QSignalSpy cancelsAfterJoin(room.data(), SIGNAL(cancelAfterJoinRequested()));
        auto *dial = eval(u"meetingDial"_s).value<QObject *>();
        QVERIFY(dial);
        QSignalSpy dialled(dial, SIGNAL(joined(QString,QVariantMap)));
        useGate();
        activate();
        const auto refusals = [&] {
            return eval(u"popupLayout.popupList.filter(p => !p.isSuccess).length"_s).toInt()
                   + evalMain(u"popupLayout.popupList.filter(p => !p.isSuccess).length"_s).toInt();
        };
        const int refusedBefore = refusals();

        for (const QString &press : presses) {
            const bool micro = room->property("microEnabled").toBool();
            const bool video = room->property("localVideoEnabled").toBool();
            const bool settings = room->property("settingsButtonChecked").toBool();
            click(press);
            if (press == u"waitingRoomMicroButton"_s) {
                QTRY_COMPARE(room->property("microEnabled").toBool(), !micro);
                QCOMPARE(item(press)->property("checked").toBool(), micro);
            } else if (press == u"waitingRoomVideoButton"_s) {
                QTRY_COMPARE(room->property("localVideoEnabled").toBool(), !video);
                QCOMPARE(item(press)->property("checked").toBool(), video);
                QCOMPARE(room->property("microEnabled").toBool(), micro);
            } else if (press == u"waitingRoomSettingsButton"_s) {
                QTRY_COMPARE(room->property("settingsButtonChecked").toBool(), !settings);
                QTRY_COMPARE(panelVisible(), !settings);
                if (!settings)
                    QTRY_COMPARE(loadedPage(), u"settingsPanel"_s);
            } else if (press == u"waitingRoomJoinButton"_s) {
                QTRY_COMPARE(joins.count(), 1);
                QCOMPARE(joins.first().first().toString(), uri);
                QCOMPARE(room->property("settingsButtonChecked").toBool(), false);
                QTRY_VERIFY(!panelVisible());
                QVERIFY(room);
                QCOMPARE(page(room), 1);
                QVERIFY(!shown(u"waitingRoomSettingsButton"_s));
                QVERIFY(shown(u"waitingRoomSpeakerButton"_s));
                if (!sip) {
                    // Not called, and told so.
                    QTRY_COMPARE(refusals(), refusedBefore + 1);
                    QTest::qWait(300);
                    QCOMPARE(dialled.count(), 0);
                    QCOMPARE(m_app->getCallList()->rowCount(), 0);
                    QCOMPARE(callsNb(), 0);
                    continue;
                }
                // The address as the meeting holds it, the choices as the toggles left them.
                QTRY_COMPARE(dialled.count(), 1);
                QCOMPARE(dialled.first().at(0).toString(), uri);
                const QVariantMap options = dialled.first().at(1).toMap();
                QCOMPARE(options.value(u"microEnabled"_s).toBool(), microEnabled);
                QCOMPARE(options.value(u"localVideoEnabled"_s).toBool(), localVideoEnabled);
                // The call to the meeting starts with the microphone as chosen.
                QTRY_COMPARE(m_app->getCallList()->rowCount(), 1);
                const auto call = coreAt(0);
                QCOMPARE(call->getRemoteAddress(), uri);
                QTRY_COMPARE(call->getMicrophoneMuted(), !microEnabled);
            } else if (press == u"waitingRoomCancelButton"_s) {
                QTRY_VERIFY(!window() || !window()->isVisible());
                QCOMPARE(m_app->getCallList()->rowCount(), 0);
            } else if (press == u"waitingRoomCancelJoinButton"_s) {
                // The joining page stays while the call placed ends.
                if (room) {
                    QCOMPARE(room->property("settingsButtonChecked").toBool(), false);
                    QCOMPARE(page(room), 1);
                }
                QTRY_COMPARE(m_app->getCallList()->rowCount(), 0);
            }
        }
        QStringList got;
        for (int i = 0; i < joins.count(); ++i)
            got << u"joinConfRequested"_s;
        for (int i = 0; i < cancelsAfterJoin.count(); ++i)
            got << u"cancelAfterJoinRequested"_s;
        for (int i = 0; i < cancels.count(); ++i)
            got << u"cancelJoiningRequested"_s;
        QCOMPARE(got, emitted);
        if (!emitted.contains(u"joinConfRequested"_s) || !sip)
            QCOMPARE(dialled.count(), 0);
        if (sip)
            QCOMPARE(refusals(), refusedBefore);
        if (room && !emitted.contains(u"cancelJoiningRequested"_s) && !emitted.contains(u"cancelAfterJoinRequested"_s)) {
            // The choices the room holds are the ones the row expects.
            QCOMPARE(room->property("microEnabled").toBool(), microEnabled);
            QCOMPARE(room->property("localVideoEnabled").toBool(), localVideoEnabled);
        }
        m_app->getSettings()->setVideoEnabled(videoBefore);
        if (m_app->getCallList()->rowCount() == 0 && m_app->getCallsWindow())
            m_app->closeCallsWindow();
    }

    // Two connected calls merged from the call list: one merge request, the conference closes the
    // call list and frees the merge; End in that conference ends its calls one by one and no
    // other: the request to end every call is not sent.
    void mergeThenEndConference() {
        QSharedPointer<CallCore> first, second;
        answerTwoCalls(first, second);
        if (QTest::currentTestFailed())
            return;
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

    // A conference held by a focus (the line has a conference factory): the dock offers what the
    // program carries, each control with its caption, and nothing for screen sharing, which
    // neither engine can send.
    void focusConferenceDock() {
        QSharedPointer<CallCore> first, second;
        mergeTwoCalls(first, second);
        if (QTest::currentTestFailed())
            return;
        const QString factory = u"AppCpp.currentAccount.core.audioVideoConferenceFactoryAddress"_s;
        const QString before = eval(factory).toString();
        eval(factory + u" = 'sip:conference-factory@example.org'"_s);
        QTRY_VERIFY(!eval(u"isLocalConference"_s).toBool());
        QTRY_VERIFY(shown(u"participantListButton"_s));
        QVERIFY(!shown(u"screencastPanelButton"_s));
        QStringList uncaptioned;
        for (const QString &group : {u"controlCallButtons"_s, u"connectedCallButtons"_s}) {
            QQuickItem *row = item(group);
            QVERIFY(row);
            for (QQuickItem *control : row->childItems()) {
                if (!control->isVisible() || !control->property("caption").isValid())
                    continue;
                if (control->property("caption").toString().isEmpty())
                    uncaptioned << control->property("toolTipText").toString();
            }
        }
        QVERIFY2(uncaptioned.isEmpty(), qPrintable(uncaptioned.join(u", "_s)));
        QCOMPARE(text(u"participantListButtonCaption"_s), u"Participants"_s);
        render(u"focus-conference-dock"_s);
        eval(factory + u" = '"_s + before + u"'"_s);
        click(u"endCallButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 0, 10000);
    }

    // A row of the call list in a conference merged here: both read as a group call; the first
    // row's end hangs up that member alone (its party's call ends), the other member stays
    // connected and the window stays open with it.
    void callListRowEndsOneMember() {
        QSharedPointer<CallCore> first, second;
        mergeTwoCalls(first, second);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(!panelVisible());
        click(u"callListButton"_s);
        QTRY_COMPARE(loadedPage(), u"callListPanel"_s);
        const auto states = [&] {
            QStringList texts;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
                if (at->objectName() == u"callListState"_s && at->isVisible())
                    texts << at->property("text").toString();
                for (QQuickItem *child : at->childItems())
                    walk(child);
            };
            walk(window()->contentItem());
            return texts;
        };
        QTRY_COMPARE(states(), (QStringList{u"Group call in progress"_s, u"Group call in progress"_s}));
        render(u"local-conference-call-list"_s);
        QQuickItem *row = item(u"callListRow0"_s);
        QVERIFY(row);
        const auto *rowCall = qobject_cast<CallCore *>(row->property("callCore").value<QObject *>());
        QVERIFY(rowCall);
        const auto other = rowCall == first.data() ? second : first;
        auto otherParty = party(rowCall == first.data() ? u"grace"_s : u"frank"_s);
        auto leaving = party(rowCall == first.data() ? u"frank"_s : u"grace"_s);
        QQuickItem *end = nullptr;
        std::function<void(QQuickItem *)> find = [&](QQuickItem *at) {
            if (!end && at->objectName() == u"callListEndButton"_s)
                end = at;
            for (QQuickItem *child : at->childItems())
                find(child);
        };
        find(row);
        QVERIFY(end);
        const QPoint centre = end->mapToScene(QPointF(end->width() / 2, end->height() / 2)).toPoint();
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY_WITH_TIMEOUT(!inSdk([&] { return leaving->inCall(); }), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 1, kWait);
        QTest::qWait(500);
        QCOMPARE(other->getState(), State::StreamsRunning);
        QVERIFY(inSdk([&] { return otherParty->inCall(); }));
        QVERIFY(window() && window()->isVisible());
        render(u"local-conference-member-left"_s);
    }

    // The conference's participants page with the real picker: a contact picked there is invited
    // through the pre-dial gate; while the gate refuses the number (do-not-call) nobody is called.
    void inviteFromTheParticipantsPage() {
        // A number: the gate judges numbers.
        const QString hank = u"+33655507777"_s;
        storeContact(u"Hank Hill"_s, u"sip:"_s + hank + u"@example.org"_s);
        party(hank);
        QSharedPointer<CallCore> first, second;
        mergeTwoCalls(first, second);
        if (QTest::currentTestFailed())
            return;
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
            // The second time, once the picker of the first has slid out of the page.
            QQuickItem *add = item(u"addParticipantsButton"_s);
            QVERIFY(add);
            QTRY_VERIFY(SceneFrames::standsStill(add));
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
                // A row takes a click once its search has answered (while one runs the rows
                // are hidden and take none), the picker has slid in and the section's scroll has
                // brought the row into view.
                QQuickItem *list = item(u"participantContactList"_s);
                QVERIFY(list);
                QTRY_VERIFY(!list->property("loading").toBool() && !list->property("rowsHidden").toBool()
                            && area->isEnabled() && area->isVisible());
                QTRY_VERIFY(SceneFrames::standsStill(area));
                const QPoint centre = area->mapToScene(QPointF(area->width() / 2, area->height() / 2)).toPoint();
                QTest::mouseClick(window(), Qt::LeftButton, {}, centre);
                // Said when the click was not taken: where the row and its list stood then.
                QTRY_VERIFY2(eval(u"rightPanel.headerSubtitleText"_s).toString() == u"1 selected participant"_s,
                             qPrintable(u"clicked at %1,%2; the row now at %3,%4 %5x%6, enabled %7, visible %8; list loading %9, rows hidden %10"_s
                                            .arg(centre.x()).arg(centre.y())
                                            .arg(area->mapToScene(QPointF(0, 0)).x()).arg(area->mapToScene(QPointF(0, 0)).y())
                                            .arg(area->width()).arg(area->height())
                                            .arg(area->isEnabled()).arg(area->isVisible())
                                            .arg(list->property("loading").toBool()).arg(list->property("rowsHidden").toBool())));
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
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestCallsWindowMeetings>(argc, argv);
}

#include "tst_CallsWindowMeetings.moc"
