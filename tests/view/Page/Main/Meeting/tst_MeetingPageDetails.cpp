// The meetings page's details and forms, over the signed-in application on the simulated
// network and its focus: the details as organizer and guest, copy and export, calling and joining
// through the window's gate, the cancel and delete confirmation and its offer, and a meeting made
// and edited through the forms; checked by what the user sees, what the simulated parties and the
// focus receive and what the desktop is asked to open; each main state rendered.
#include "tests/view/Page/Main/Meeting/MeetingPageDriver.h"

class TestMeetingPageDetails : public QObject, private MeetingPageDriver {
    Q_OBJECT

private slots:
    void initTestCase() {
        startPage(this, u"rurumeetingdetails"_s);
        if (QTest::currentTestFailed())
            return;
        seedMeetings();
    }
    void cleanupTestCase() {
        stopPage();
    }
    void init() {
        resetCase();
    }

    // The details as the organizer: edit shown, the organizer tag on the user's row only; as a
    // guest of someone else's meeting: no edit, texts shown as written, nothing fetched.
    void detailsOrganizerAndGuest() {
        selectRow(u"Review"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"editMeetingButton"_s), kWait);
        QCOMPARE(item(u"meetingDetailSubject"_s)->property("text").toString(), u"Review"_s);
        QCOMPARE(item(u"meetingLinkButton"_s)->property("text").toString(), m_uris[u"Review"_s]);
        QTRY_COMPARE_WITH_TIMEOUT(allShown(u"meetingDetailParticipantRow"_s).size(), 3, kWait);
        QCOMPARE(allShown(u"meetingOrganizerTag"_s).size(), 1);
        QVERIFY(shown(u"meetingJoinButton"_s));
        render(u"details-organizer"_s);

        const QString hostile = rowSubjects().at(3);
        selectRow(hostile);
        QTest::qWait(300);
        QVERIFY(!shown(u"editMeetingButton"_s));
        QCOMPARE(item(u"meetingDetailSubject"_s)->property("text").toString(), hostile);
        QCOMPARE(item(u"meetingDetailSubject"_s)->property("textFormat").toInt(), int(Qt::PlainText));
        QQuickItem *description = item(u"meetingDetailDescription"_s);
        QVERIFY(description->isVisible());
        QVERIFY(description->property("text").toString().startsWith(u"<b>Agenda</b> <img"_s));
        QCOMPARE(description->property("textFormat").toInt(), int(Qt::PlainText));
        for (QQuickItem *subject : allShown(u"meetingSubject"_s))
            QCOMPARE(subject->property("textFormat").toInt(), int(Qt::PlainText));
        QTRY_COMPARE_WITH_TIMEOUT(allShown(u"meetingDetailParticipantRow"_s).size(), 3, kWait);
        render(u"details-guest"_s);
        // Nothing asked the loopback listener for a picture.
        QTest::qWait(500);
        QVERIFY(!m_listener.hasPendingConnections());

        // Privacy, switched live: the number among the names and in the address is masked.
        // The names' digits, whatever the number's presentation.
        auto names = [&] {
            QString digits;
            for (QQuickItem *name : allShown(u"meetingDetailParticipantName"_s))
                for (const QChar c : name->property("text").toString())
                    if (c.isDigit())
                        digits += c;
            return digits;
        };
        QTRY_VERIFY_WITH_TIMEOUT(names().contains(u"612345678"_s), kWait);
        m_app->getSettings()->setPrivacyMode(true);
        QTRY_VERIFY_WITH_TIMEOUT(!names().contains(u"612345678"_s), kWait);
        render(u"details-guest-privacy"_s);
        m_app->getSettings()->setPrivacyMode(false);
        QTRY_VERIFY_WITH_TIMEOUT(names().contains(u"612345678"_s), kWait);
    }

    // Copy puts the raw address on the clipboard with its toast; export hands the desktop a
    // file Python's icalendar reads; a file that cannot be written is told as such.
    void copyAndExport() {
        selectRow(u"Review"_s);
        m_app->getSettings()->setPrivacyMode(true);
        QGuiApplication::clipboard()->clear();
        click(u"meetingCopyAddressButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), m_uris[u"Review"_s], kWait);
        QTRY_COMPARE_WITH_TIMEOUT(lastToast().value(u"description"_s).toString(), u"Meeting URI copied"_s, kWait);
        m_app->getSettings()->setPrivacyMode(false);

        m_opener.opened.clear();
        click(u"calendarPlusButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened.size(), 1, kWait);
        QFile file(m_opener.opened.first().toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject read = readWithPythonIcalendar(file.readAll());
        QCOMPARE(read.value(u"summary"_s).toString(), u"Review"_s);
        QVERIFY(read.value(u"url"_s).toString().contains(m_uris[u"Review"_s].mid(4)) ||
                read.value(u"location"_s).toString().contains(m_uris[u"Review"_s].mid(4)));
        QCOMPARE(read.value(u"attendees"_s).toArray().size(), 3);
        const QString path = file.fileName();
        file.close();

        // A folder where the file goes: nothing opened, the failure told.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path + u"/blocked"_s));
        closeToasts();
        m_opener.opened.clear();
        click(u"calendarPlusButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(toastCount(), 1, kWait);
        QCOMPARE(lastToast().value(u"isSuccess"_s).toBool(), false);
        QCOMPARE(lastToast().value(u"description"_s).toString(), u"The calendar file could not be written"_s);
        QCOMPARE(m_opener.opened.size(), 0);
        QVERIFY(QDir(path).removeRecursively());
    }

    // "Call the address": through the window's gate, which judges an outside number; a refused
    // one places nothing and says why.
    void callTheAddress_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("the focus's meeting") << u"Review"_s << false;
        QTest::newRow("an outside number") << u"Numbered"_s << false;
        QTest::newRow("an outside number on the do-not-call list") << u"Numbered"_s << true;
    }
    void callTheAddress() {
        QFETCH(QString, subject);
        QFETCH(bool, blocked);
        ensureNumbered();
        selectRow(subject);
        const QString uri = subject == u"Review"_s ? m_uris[subject] : Numbered;
        auto target = focusParty(uri);
        const int before = invitesAt(target);
        if (blocked)
            m_gate->setRules({{u"33612345678"_s, Decision::BlockDnc}});
        click(u"meetingLinkButton"_s);
        if (blocked) {
            QTRY_COMPARE_WITH_TIMEOUT(toastCount(), 1, kWait);
            QCOMPARE(lastToast().value(u"isSuccess"_s).toBool(), false);
            QTest::qWait(300);
            QCOMPARE(invitesAt(target), before);
            QCOMPARE(m_app->getCallList()->rowCount(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(invitesAt(target), before + 1, kWait);
            // The call in the list is this case's own, to the address called.
            QTRY_COMPARE_WITH_TIMEOUT(callsTo(uri), 1, kWait);
            QCOMPARE(m_app->getCallList()->rowCount(), 1);
        }
        endCalls();
    }

    // Only a SIP address is dialled, whatever the meeting holds.
    void meetingAddressSchemes_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("dialled");
        QTest::newRow("sip") << u"sip:conf-x@focus.example.org"_s << true;
        QTest::newRow("sips, upper case") << u"SIPS:conf-x@focus.example.org"_s << true;
        QTest::newRow("tel") << u"tel:+33612345678"_s << false;
        QTest::newRow("http") << u"http://127.0.0.1/join"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("scheme only") << u"sip:"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void meetingAddressSchemes() {
        QFETCH(QString, uri);
        QFETCH(bool, dialled);
        QCOMPARE(MeetingDial::isMeetingAddress(uri), dialled);
    }

    // The dialog: two buttons for a meeting the user may not cancel, three for one they may;
    // Back and Escape request nothing; "Cancel and delete" sends the cancel to the invited and
    // removes the meeting; a row's own popup deletes without touching the selection.
    void cancelAndDelete() {
        // Opened from the details of the user's meeting, before the organizer check answered or after.
        selectRow(u"Standup"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"editMeetingButton"_s), kWait);
        click(u"meetingOptionsButton"_s);
        click(u"meetingDetailDeleteButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        QVERIFY(shown(u"cancelAndDeleteButton"_s));
        QCOMPARE(item(u"deleteOnlyButton"_s)->property("text").toString(), u"Delete only"_s);
        render(u"dialog-cancel-and-delete"_s);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        QCOMPARE(rowOf(u"Standup"_s), 0);

        const int bobBefore = messagesTo(u"bob"_s);
        click(u"meetingOptionsButton"_s);
        click(u"meetingDetailDeleteButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        click(u"cancelAndDeleteButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        QCOMPARE(rightPanel(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(messagesTo(u"bob"_s), bobBefore + 1, kWait); // the cancel
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(u"Standup"_s), -1, kWait);
        // Once its row has gone, the meeting that moved up into its place is not selected in
        // its stead: nothing is, and the right side stays empty.
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        checkDrawnRows(); // the view has taken the removal in
        QCOMPARE(selectedSubject(), QString());
        QCOMPARE(highlightedSubject(), u"-"_s);
        QCOMPARE(rightPanel(), QString());

        // The received meeting, from its row's popup by keyboard, while Review is selected.
        selectRow(u"Review"_s);
        const QString hostile = rowSubjects().last();
        QQuickItem *area = rowArea(hostile);
        QVERIFY(area);
        activate();
        area->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"meetingDeleteButton"_s), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"meetingDeleteButton"_s)->hasActiveFocus(), kWait);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        QVERIFY(!shown(u"cancelAndDeleteButton"_s));
        QCOMPARE(item(u"deleteOnlyButton"_s)->property("text").toString(), u"Delete"_s);
        render(u"dialog-delete"_s);
        click(u"deleteBackButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        QVERIFY(rowOf(hostile) >= 0);
        clickAt(m_window, [&] { return listStandsStill() ? rowArea(hostile) : nullptr; }, u"the row of "_s + hostile,
                Qt::RightButton);
        click(u"meetingDeleteButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"cancelAndDeleteConfDialog.opened"_s).toBool(), kWait);
        click(u"deleteOnlyButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(hostile), -1, kWait);
        QCOMPARE(selectedSubject(), u"Review"_s);
    }

    // Join opens the waiting room in the call window; with the microphone switched off there,
    // the INVITE reaches the meeting's address at the focus and the call starts muted.
    void joinThroughWaitingRoom() {
        selectRow(u"Review"_s);
        click(u"meetingJoinButton"_s);
        showCallsWindow();
        QTRY_COMPARE_WITH_TIMEOUT(evalCalls(u"middleItemStackView.currentItem.objectName"_s).toString(), u"waitingRoom"_s, kWait);
        QQuickItem *subject = in(callsWindow(), u"waitingRoomSubject"_s);
        QTRY_COMPARE_WITH_TIMEOUT(subject->property("text").toString(), u"Review"_s, kWait);
        QQuickItem *micro = in(callsWindow(), u"waitingRoomMicroButton"_s);
        render(u"waiting-room-micro-on"_s, callsWindow());
        clickAt(callsWindow(), micro);
        QTRY_VERIFY_WITH_TIMEOUT(micro->property("checked").toBool(), kWait);
        QCOMPARE(in(callsWindow(), u"waitingRoom"_s)->property("microEnabled").toBool(), false);
        render(u"waiting-room-micro-off"_s, callsWindow());
        clickAt(callsWindow(), in(callsWindow(), u"waitingRoomSettingsButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(evalCalls(u"rightPanel.visible"_s).toBool(), kWait);
        render(u"waiting-room-settings"_s, callsWindow());

        auto focus = focusParty(m_uris[u"Review"_s]);
        const int before = invitesAt(focus);
        clickAt(callsWindow(), in(callsWindow(), u"waitingRoomJoinButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!evalCalls(u"rightPanel.visible"_s).toBool(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(invitesAt(focus), before + 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 1, kWait);
        const auto call = m_app->getCallList()->getSharedList<CallCore>().first();
        QCOMPARE(call->getRemoteAddress(), m_uris[u"Review"_s]);
        QTRY_VERIFY_WITH_TIMEOUT(call->getMicrophoneMuted(), kWait);
        QVERIFY(inSdk([&] { return m_core->getCurrentCall() && m_core->getCurrentCall()->getMicrophoneMuted(); }));
        endCalls();
    }

    // The gate decides the join too: a meeting at a blocked outside number places nothing.
    void joinRefusedByTheGate() {
        ensureNumbered();
        selectRow(u"Numbered"_s);
        // The address shown is an outside number: masked in privacy mode, switched live.
        QQuickItem *address = item(u"meetingLinkButton"_s);
        QVERIFY(address);
        QCOMPARE(address->property("text").toString(), Numbered);
        m_app->getSettings()->setPrivacyMode(true);
        QTRY_VERIFY_WITH_TIMEOUT(!address->property("text").toString().contains(u"612345678"_s), kWait);
        QVERIFY(!address->property("text").toString().isEmpty());
        m_app->getSettings()->setPrivacyMode(false);
        QTRY_COMPARE_WITH_TIMEOUT(address->property("text").toString(), Numbered, kWait);
        m_gate->setRules({{u"33612345678"_s, Decision::BlockDnc}});
        auto focus = focusParty(Numbered);
        const int before = invitesAt(focus);
        click(u"meetingJoinButton"_s);
        showCallsWindow();
        QTRY_COMPARE_WITH_TIMEOUT(evalCalls(u"middleItemStackView.currentItem.objectName"_s).toString(), u"waitingRoom"_s, kWait);
        // The refusal is told in a window of the application: the call window's or the main one's.
        auto refusals = [&] {
            return evalCalls(u"popupLayout.popupList.filter(p => !p.isSuccess).length"_s).toInt()
                   + eval(u"popupLayout.popupList.filter(p => !p.isSuccess).length"_s).toInt();
        };
        const int refusedBefore = refusals();
        clickAt(callsWindow(), in(callsWindow(), u"waitingRoomJoinButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(refusals(), refusedBefore + 1, kWait);
        QTest::qWait(300);
        QCOMPARE(invitesAt(focus), before);
        QCOMPARE(m_app->getCallList()->rowCount(), 0);
        // Cancel on the joining page leaves the window with no call.
        clickAt(callsWindow(), in(callsWindow(), u"waitingRoomCancelJoinButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!callsWindow() || !callsWindow()->isVisible(), kWait);
        endCalls();
    }

    // A meeting made through the forms: subject typed, the day picked in the calendar by keys,
    // the start typed, another zone chosen, participants picked; it shows selected in the list
    // once the focus allocated it, and the invited got it (the one without a phone is told).
    // Edited, it is sent again.
    void createAndEditThroughForms() {
        storeContact(u"Bob Martin"_s, u"sip:bob@example.org"_s);
        storeContact(u"Dave Stone"_s, u"sip:dave@example.org"_s);
        const int bobBefore = messagesTo(u"bob"_s);
        activate();
        click(u"newMeetingButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"leftCurrentItem.objectName"_s).toString(), u"createConf"_s, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rightPanel(), QString(), kWait);
        QQuickItem *title = item(u"meetingTitleField"_s);
        QVERIFY(title);
        title->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(title->hasActiveFocus(), kWait);
        typeText(u"Kick-off"_s);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"leftCurrentItem.conferenceInfoGui.core.subject"_s).toString(), u"Kick-off"_s, kWait);

        // Tomorrow, by keys in the calendar.
        QQuickItem *day = item(u"meetingStartDate"_s);
        QVERIFY(day);
        day->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Space);
        QQuickItem *calendar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((calendar = item(u"calendar"_s)) && calendar->isVisible(), kWait);
        QTest::qWait(300);
        render(u"form-calendar-open"_s);
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!(calendar = item(u"calendar"_s)) || !calendar->isVisible(), kWait);
        const QDate tomorrow = QDate::currentDate().addDays(1);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"leftCurrentItem.conferenceInfoGui.core.dateTime"_s).toDateTime().date(), tomorrow, kWait);

        // The start typed: the end follows an hour later.
        QQuickItem *startBox = item(u"meetingStartHour"_s);
        QVERIFY(startBox);
        QQuickItem *hidden = nullptr;
        QQuickItem *startInput = findIn(startBox, u"timeInput"_s, &hidden);
        QVERIFY(startInput || hidden);
        (startInput ? startInput : hidden)->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(u"1430"_s);
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"leftCurrentItem.conferenceInfoGui.core.dateTime"_s).toDateTime(),
                                  QDateTime(tomorrow, QTime(14, 30)), kWait);
        QCOMPARE(onPage(u"leftCurrentItem.conferenceInfoGui.core.duration"_s).toInt(), 60);

        // Another zone.
        QQuickItem *zone = item(u"meetingTimeZone"_s);
        QVERIFY(zone);
        const int zoneBefore = zone->property("currentIndex").toInt();
        clickAt(m_window, zone);
        QTRY_VERIFY_WITH_TIMEOUT(zone->property("popup").value<QObject *>()->property("opened").toBool(), kWait);
        key(zoneBefore > 0 ? Qt::Key_Up : Qt::Key_Down);
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!zone->property("popup").value<QObject *>()->property("opened").toBool(), kWait);
        QVERIFY(zone->property("currentIndex").toInt() != zoneBefore);

        // Participants: Bob and Dave (who has no phone on the network).
        click(u"addParticipantsButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"addParticipantsPanel"_s), kWait);
        pick(u"Bob"_s);
        pick(u"Dave"_s);
        QVERIFY(item(u"addParticipantsForm"_s));
        QTRY_COMPARE_WITH_TIMEOUT(item(u"addParticipantsForm"_s)->property("selectedParticipantsCount").toInt(), 2, kWait);
        render(u"form-add-participants"_s);
        click(u"addParticipantsApplyButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"addParticipantsPanel"_s), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"leftCurrentItem.conferenceInfoGui.core.participantCount"_s).toInt(), 2, kWait);
        render(u"form-new"_s);

        closeToasts();
        click(u"newMeetingCreateButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"leftCurrentItem.objectName"_s).toString(), u"listLayout"_s,
                                  kAllocationWait); // the focus allocates it first
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(u"Kick-off"_s) >= 0, kWait);
        // The list selects the meeting just made, and keeps it through the reloads that follow.
        QTRY_COMPARE_WITH_TIMEOUT(selectedSubject(), u"Kick-off"_s, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(highlightedSubject(), u"Kick-off"_s, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rightPanel(), u"meetingDetail"_s, kWait);
        const QString uri = onPage(u"selectedConference.core.uri"_s).toString();
        QVERIFY2(uri.startsWith(u"sip:conf-"_s) && uri.endsWith(u"@focus.example.org"_s), qPrintable(uri));
        QTRY_COMPARE_WITH_TIMEOUT(messagesTo(u"bob"_s), bobBefore + 1, kWait);
        // Dave's invitation did not go: a toast names him.
        QTRY_VERIFY_WITH_TIMEOUT(eval(u"popupLayout.popupList.some(p => p.description.indexOf(\"sip:dave@example.org\") >= 0"
                                      " && !p.isSuccess)"_s).toBool(), kWait);

        // Edited: the subject changed in the header, saved, sent again.
        click(u"editMeetingButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rightPanel(), u"editConf"_s, kWait);
        QVERIFY(!onPage(u"leftCurrentItem.enabled"_s).toBool());
        QQuickItem *editTitle = item(u"editMeetingTitleField"_s);
        QVERIFY(editTitle);
        editTitle->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(editTitle->hasActiveFocus(), kWait);
        key(Qt::Key_End);
        typeText(u" 2"_s);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"selectedConference.core.subject"_s).toString(), u"Kick-off 2"_s, kWait);
        render(u"form-edit"_s);
        click(u"editMeetingSaveButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rightPanel(), u"meetingDetail"_s, kAllocationWait); // the focus updates it first
        QTRY_COMPARE_WITH_TIMEOUT(messagesTo(u"bob"_s), bobBefore + 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(u"Kick-off 2"_s) >= 0, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(selectedSubject(), u"Kick-off 2"_s, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(highlightedSubject(), u"Kick-off 2"_s, kWait);
    }

    // Whether the confirmation offers to cancel before deleting: from a row's popup, only for
    // the user's own meeting, not cancelled, that ends today or later; from the details' entry,
    // for the user's own meeting that is not cancelled (a cancelled one cannot be selected).
    // Last of the cases: the meetings stored here stand among the others' rows.
    void offeredCancel_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("fromRow");
        QTest::addColumn<bool>("fromDetails");
        QTest::newRow("the user's, ahead") << u"Mine ahead"_s << true << 40 << false << true << true;
        QTest::newRow("the user's, cancelled") << u"Mine cancelled"_s << true << 41 << true << false << false;
        QTest::newRow("someone else's") << u"Theirs ahead"_s << false << 42 << false << false << false;
        QTest::newRow("the user's, ended earlier today") << u"Mine this morning"_s << true << 0 << false << true << true;
        QTest::newRow("the user's, yesterday") << u"Mine yesterday"_s << true << -1 << false << false << true;
    }
    void offeredCancel() {
        QFETCH(QString, subject);
        QFETCH(bool, mine);
        QFETCH(int, daysAhead);
        QFETCH(bool, cancelled);
        QFETCH(bool, fromRow);
        QFETCH(bool, fromDetails);
        // Yesterday's meeting is listed only with the past shown.
        const bool pastBefore = m_app->getSettings()->getShowPastMeetings();
        if (daysAhead < 0)
            m_app->getSettings()->setShowPastMeetings(true);
        const QString uri = u"sip:conf-offered-%1@focus.example.org"_s.arg(daysAhead + 10);
        // The user's own meeting names the account's contact address as organizer, as one the
        // user scheduled does.
        const QString me = QString::fromStdString(inSdk([&] {
            const auto contact = m_core->getDefaultAccount()->getContactAddress();
            return contact ? contact->asStringUriOnly() : std::string();
        }));
        QVERIFY(!me.isEmpty());
        storeReceived(uri, subject, QString(), mine ? me : u"sip:dave@example.org"_s,
                      QDateTime(QDate::currentDate().addDays(daysAhead), QTime(0, 0)),
                      {u"sip:alice@example.org"_s, u"sip:bob@example.org"_s}, cancelled);
        emit m_app->getConferenceInfoList()->lUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(subject) >= 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(rowArea(subject), kWait); // scrolled to, its row built
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        const auto onRow = [&](const QString &property) {
            return onPage(u"(r => r ? r.%1 : null)(meetingList.itemAtIndex(%2))"_s.arg(property).arg(rowOf(subject)));
        };
        // The organizer check answers later: the offer is read once it has.
        QTRY_VERIFY_WITH_TIMEOUT(onRow(u"organizerChecked"_s).toBool(), kWait);
        QCOMPARE(onRow(u"canCancel"_s).toBool(), fromRow);
        clickAt(m_window, [&] { return listStandsStill() ? rowArea(subject) : nullptr; }, u"the row of "_s + subject,
                Qt::RightButton);
        click(u"meetingDeleteButton"_s);
        bool offered = false;
        readOfferAndGoBack(&offered);
        QCOMPARE(offered, fromRow);
        if (!cancelled) {
            selectRow(subject);
            const auto options = [&](const char *property) { return item(u"meetingOptionsButton"_s)->property(property).toBool(); };
            QTRY_VERIFY_WITH_TIMEOUT(options("organizerChecked"), kWait);
            QCOMPARE(options("canCancel"), fromDetails);
            click(u"meetingOptionsButton"_s);
            click(u"meetingDetailDeleteButton"_s);
            readOfferAndGoBack(&offered);
            QCOMPARE(offered, fromDetails);
        }
        QVERIFY(rowOf(subject) >= 0); // Back deleted nothing
        m_app->getSettings()->setShowPastMeetings(pastBefore);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestMeetingPageDetails>(argc, argv);
}

#include "tst_MeetingPageDetails.moc"
