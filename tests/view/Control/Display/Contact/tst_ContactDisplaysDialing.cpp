// The contact displays' dialing over the real search on seeded contacts, the application object
// and the simulated network: the call buttons of the main layout's search popup and of a picker
// window through the pre-dial gate, and the one dial latch they share per target, held and
// released; checked by the INVITEs at the simulated parties, the toasts and questions, and a
// render of the popup.
#include "tests/view/Control/Display/Contact/ContactDisplaysFixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestContactDisplaysDialing : public ContactDisplaysFixture {
    Q_OBJECT

public:
    TestContactDisplaysDialing() : ContactDisplaysFixture(u"rurucontactdisplaysdialing"_s) {}

private slots:
    // The search popup under the main search bar: its rows' call and video-call buttons ask the
    // gate and take the latch the calls tab's dialer shares. Both clicks land before the SDK
    // thread places the first request.
    void searchPopupDials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("decision");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("party");
        QTest::addColumn<int>("expected");
        QTest::newRow("double call") << u"Xena"_s << u"callButton"_s << int(Decision::Allow) << QString() << u"5550203"_s << 1;
        QTest::newRow("double video call") << u"Xena"_s << u"videoCallButton"_s << int(Decision::Allow) << QString() << u"5550203"_s << 1;
        QTest::newRow("do-not-call") << u"Dina"_s << u"callButton"_s << int(Decision::BlockDnc) << QString() << u"5550208"_s << 0;
        QTest::newRow("confirm, call anyway") << u"Carl"_s << u"callButton"_s << int(Decision::Confirm) << u"accept"_s << u"5550209"_s << 1;
        QTest::newRow("confirm, cancel") << u"Carl"_s << u"callButton"_s << int(Decision::Confirm) << u"reject"_s << u"5550209"_s << 0;
    }
    void searchPopupDials() {
        QFETCH(QString, name);
        QFETCH(QString, button);
        QFETCH(int, decision);
        QFETCH(QString, answer);
        QFETCH(QString, party);
        QFETCH(int, expected);
        settings()->setVideoEnabled(true);
        m_gate->decision = Decision(decision);
        const int before = invites(party);
        typeInSearchBar(name);
        QObject *list = item(m_mainWindow, u"magicSearchBar"_s)->property("contactList").value<QObject *>();
        QVERIFY(list);
        QTRY_COMPARE(list->property("searchedText").toString(), name);
        QQuickItem *contacts = list->property("contactsList").value<QQuickItem *>();
        QQuickItem *r = onlyRow(contacts, name);
        QVERIFY(r);
        QQuickItem *target = part(r, button.toUtf8().constData());
        if (QTest::currentDataTag() == u"double call"_s)
            render(m_mainWindow, u"search-popup"_s);
        {
            SdkGate held;
            clickItem(m_mainWindow, target);
            clickItem(m_mainWindow, target);
            if (!answer.isEmpty()) {
                QVariant count;
                QTRY_VERIFY((QMetaObject::invokeMethod(m_mainWindow, "dialogCount", Q_RETURN_ARG(QVariant, count)), count.toInt() >= 1));
                QObject *dialog = nullptr;
                QVariant last;
                QMetaObject::invokeMethod(m_mainWindow, "lastDialog", Q_RETURN_ARG(QVariant, last));
                dialog = last.value<QObject *>();
                QVERIFY(dialog);
                QCOMPARE(dialog->property("title").toString(), u"Call anyway?"_s);
                // The fixture's question hands its signal to the dispatch's callback.
                QMetaObject::invokeMethod(dialog, answer == u"accept"_s ? "accepted" : "rejected");
                QMetaObject::invokeMethod(dialog, "close");
            }
            held.open();
        }
        waitSdkIdle();
        QTest::qWait(300);
        waitSdkIdle();
        QTRY_COMPARE(invites(party) - before, expected);
        if (decision == int(Decision::BlockDnc)) {
            QTRY_VERIFY(toastCount(m_mainWindow) > 0);
            QCOMPARE(lastToast(m_mainWindow).value(u"description"_s).toString(),
                     u"Not called: this number is on the do-not-call list."_s);
        }
        endCalls();
    }

    // One latch per target across rows and screens: the same contact in two sections of the
    // picker, or a row and a second screen of the main layout, give one INVITE.
    void oneLatchPerTarget() {
        searchPicker(QString());
        QQuickItem *favorites = section(u"favoritesList"_s);
        QQuickItem *contacts = section(u"contactsList"_s);
        QTRY_VERIFY(favorites->property("count").toInt() >= 1);
        QQuickItem *favoriteRow = row(favorites, 0);
        QCOMPARE(nameOf(favoriteRow), u"Zoe Star"_s);
        QQuickItem *contactRow = contactRowFor(u"sip:5550201@example.org"_s);
        QVERIFY(contactRow);
        QCOMPARE(nameOf(contactRow), u"Zoe Star"_s);
        Q_UNUSED(contacts);
        // Back to the top, where the favourite's row is made again.
        picker()->property("flickable").value<QObject *>()->setProperty("contentY", 0);
        QTRY_VERIFY((favoriteRow = row(favorites, 0)) != nullptr);
        QCOMPARE(nameOf(favoriteRow), u"Zoe Star"_s);
        const int before = invites(u"5550201"_s);
        {
            SdkGate held;
            clickItem(m_picker, part(favoriteRow, "callButton"));
            // The list makes only the rows in view: the contact's row, scrolled to again, shows
            // the latch the favourite's row took.
            contactRow = contactRowFor(u"sip:5550201@example.org"_s);
            QVERIFY(contactRow);
            QVERIFY(!part(contactRow, "callButton")->isEnabled());
            QCOMPARE(contactRow->property("inFlightDialTarget").toString(), u"5550201"_s);
            // Disabled, yet a programmatic press must not dial either.
            QMetaObject::invokeMethod(part(contactRow, "callButton"), "clicked");
            held.open();
        }
        waitSdkIdle();
        QTest::qWait(300);
        QTRY_COMPARE(invites(u"5550201"_s) - before, 1);
        endCalls();

        // The search popup's row and the layout's dial of another screen on one number.
        const int second = invites(u"5550203"_s);
        typeInSearchBar(u"Xena"_s);
        QObject *list = item(m_mainWindow, u"magicSearchBar"_s)->property("contactList").value<QObject *>();
        QTRY_COMPARE(list->property("searchedText").toString(), u"Xena"_s);
        QQuickItem *popupContacts = list->property("contactsList").value<QQuickItem *>();
        QQuickItem *popupRow = onlyRow(popupContacts, u"Xena"_s);
        QVERIFY(popupRow);
        {
            SdkGate held;
            clickItem(m_mainWindow, part(popupRow, "callButton"));
            bool placed = true;
            QVERIFY(QMetaObject::invokeMethod(m_layout, "dialFromScreen", Q_RETURN_ARG(bool, placed),
                                              Q_ARG(QString, u"5550203"_s), Q_ARG(QVariant, QVariantMap())));
            QCOMPARE(placed, false);
            held.open();
        }
        waitSdkIdle();
        QTest::qWait(300);
        QTRY_COMPARE(invites(u"5550203"_s) - second, 1);
        endCalls();
    }

    // The latch holds while the call to the target (a "+" number reached as a sip: address) is
    // current and frees at its end, on a failed creation for it, and after the time-out of a
    // request whose call never showed; then the row dials again.
    void latchReleases_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("release");
        QTest::newRow("current call, then its end") << u"Paul Plus"_s << u"+5550217"_s << u"call"_s;
        QTest::newRow("creation failed") << u"Fred Fail"_s << u"5550215"_s << u"failure"_s;
        QTest::newRow("time-out") << u"Tim Timeout"_s << u"5550216"_s << u"time-out"_s;
    }
    void latchReleases() {
        QFETCH(QString, name);
        QFETCH(QString, party);
        QFETCH(QString, release);
        searchPicker(name);
        QQuickItem *contacts = section(u"contactsList"_s);
        QQuickItem *r = onlyRow(contacts, name);
        QVERIFY(r);
        QObject *latch = m_picker->property("dialLatch").value<QObject *>();
        QVERIFY(latch);
        latch->setProperty("timeoutMs", release == u"time-out"_s ? 800 : 5000);
        const int before = invites(party);
        // The latch holds the target's dial number.
        const QString key = party;
        if (release == u"call"_s) {
            clickItem(m_picker, part(r, "callButton"));
            QTRY_COMPARE(invites(party) - before, 1);
            QTRY_VERIFY(m_app->getCallList()->getCurrentCallCore());
            QCOMPARE(r->property("inFlightDialTarget").toString(), key);
            QVERIFY(!part(r, "callButton")->isEnabled());
            inSdk([&] { m_core->terminateAllCalls(); });
            QTRY_COMPARE(r->property("inFlightDialTarget").toString(), QString());
            QVERIFY(part(r, "callButton")->isEnabled());
            endCalls();
        } else {
            {
                SdkGate held;
                clickItem(m_picker, part(r, "callButton"));
                QCOMPARE(r->property("inFlightDialTarget").toString(), key);
                if (release == u"failure"_s)
                    emit m_app->getCallList()->callCreateFailed(u"sip:"_s + party + u"@example.org"_s);
                QTRY_COMPARE(r->property("inFlightDialTarget").toString(), QString());
                clickItem(m_picker, part(r, "callButton"));
                QCOMPARE(r->property("inFlightDialTarget").toString(), key);
                held.open();
            }
            waitSdkIdle();
            QTRY_COMPARE(invites(party) - before, 2);
            endCalls();
        }
        latch->setProperty("timeoutMs", 5000);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestContactDisplaysDialing>(argc, argv);
}

#include "tst_ContactDisplaysDialing.moc"
