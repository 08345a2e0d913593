// The call window's transfers over the signed-in application on the simulated network: the
// transfer page through the gate (REFERs the parties receive, blocks that send nothing), its
// targets (extension, address, contact), consult calls and a transfer left unanswered.
#include "tests/view/Page/Window/Call/CallsWindowDriver.h"

class TestCallTransfers : public QObject, private CallsWindowDriver {
    Q_OBJECT

private slots:
    void initTestCase() { startCallsWindowApp(this, u"rurucalltransfers"_s); }
    void cleanupTestCase() { stopCallsWindowApp(); }
    void init() { resetBeforeTest(); }
    void cleanup() { endAll(); }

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

};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestCallTransfers>(argc, argv);
}

#include "tst_CallTransfers.moc"
