#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallList.h"
#include "core/predial/DialLatch.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tool/number/ConfiguredCountry.h"

#include "sdk/TestControl.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The latch every manual dial takes: one key per number whatever its form, freed by the events
// that answer that key and by no other.
class TestDialLatch : public QObject, private CoreModelFixture {
    Q_OBJECT

    using OnInvite = tavrel::SimulatedCallParty::OnInvite;
    void partyAnswers(const std::string &user, bool answers) { partyDoes(user, answers ? OnInvite::Answer : OnInvite::Ring); }
    void partyDoes(const std::string &user, OnInvite onInvite, int64_t delayMs = 0) {
        inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, user, "example.com");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = onInvite;
            script.delayMs = delayMs;
            party->setScript(script);
        });
    }
    void dial(const std::string &user) {
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl("sip:" + user + "@example.com", false)); });
    }

private slots:
    // The number as the dial plan places it: the typed text and the address its call comes back
    // with read alike, in the line's country when there is one.
    void keyFor_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("key");
        QTest::newRow("digits") << u"5551234"_s << QString() << u"5551234"_s;
        QTest::newRow("plus and blanks around") << u"  +15551234 "_s << QString() << u"+15551234"_s;
        QTest::newRow("tel address") << u"tel:+15551234"_s << QString() << u"+15551234"_s;
        QTest::newRow("sip address of a number") << u"sip:5551234@example.org;user=phone"_s << QString() << u"5551234"_s;
        QTest::newRow("service code") << u"*21#"_s << QString() << u"*21#"_s;
        QTest::newRow("sip user, trimmed") << u" sip:bob@example.org "_s << QString() << u"sip:bob@example.org"_s;
        QTest::newRow("number with separators dials its digits") << u"555-1234"_s << QString() << u"5551234"_s;
        QTest::newRow("national, no country") << u"030 123456"_s << QString() << u"030123456"_s;
        QTest::newRow("national, typed") << u"030 123456"_s << u"DE"_s << u"+4930123456"_s;
        QTest::newRow("national, its call's address") << u"sip:030123456@example.com"_s << u"DE"_s << u"+4930123456"_s;
        QTest::newRow("international, written out") << u"+49 (30) 123456"_s << u"DE"_s << u"+4930123456"_s;
        QTest::newRow("national in another country") << u"2125550101"_s << u"US"_s << u"+12125550101"_s;
        QTest::newRow("extension stays as dialled") << u"sip:204@example.com"_s << u"DE"_s << u"204"_s;
        QTest::newRow("blank") << u"   "_s << u"DE"_s << QString();
    }
    void keyFor() {
        QFETCH(QString, target);
        QFETCH(QString, country);
        QFETCH(QString, key);
        ConfiguredCountry::set(country);
        const auto restore = qScopeGuard([] { ConfiguredCountry::set(QString()); });
        QCOMPARE(DialLatch::keyFor(target), key);
    }

    // Each row: a target taken, then one event; whether the latch is still held after it.
    void releases_data() {
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("held");
        QTest::newRow("same number again is refused") << u"5551234"_s << u"take"_s << u"5551234"_s << true;
        QTest::newRow("failure of that number") << u"5551234"_s << u"failed"_s << u"5551234"_s << false;
        QTest::newRow("failure of another form of it") << u"5551234"_s << u"failed"_s << u"sip:5551234@x.org"_s << false;
        QTest::newRow("failure without target") << u"5551234"_s << u"failed"_s << QString() << false;
        QTest::newRow("failure of another number") << u"5551234"_s << u"failed"_s << u"5559999"_s << true;
        QTest::newRow("text still dials it") << u"5551234"_s << u"text"_s << u"tel:5551234"_s << true;
        QTest::newRow("text edited to another number") << u"5551234"_s << u"text"_s << u"555123"_s << false;
        QTest::newRow("text emptied") << u"5551234"_s << u"text"_s << QString() << false;
    }
    void releases() {
        QFETCH(QString, taken);
        QFETCH(QString, event);
        QFETCH(QString, argument);
        QFETCH(bool, held);
        DialLatch latch;
        QSignalSpy changed(&latch, &DialLatch::targetChanged);
        QVERIFY(changed.isValid());
        QVERIFY(latch.take(taken));
        QVERIFY(latch.holds(taken));
        if (event == u"take")
            QVERIFY(!latch.take(argument));
        else if (event == u"failed")
            latch.releaseFailed(argument);
        else if (event == u"text")
            latch.followText(argument);
        QCOMPARE(latch.holds(taken), held);
        QCOMPARE(latch.target().isEmpty(), !held);
        QCOMPARE(changed.count(), held ? 1 : 2);
    }

    // A blank target takes nothing; a second number moves the latch and holds the first no more.
    void moves() {
        DialLatch latch;
        QVERIFY(!latch.take(u"  "_s));
        QVERIFY(latch.target().isEmpty());
        QVERIFY(latch.take(u"5551234"_s));
        QVERIFY(latch.take(u"5559999"_s));
        QCOMPARE(latch.target(), u"5559999"_s);
        QVERIFY(!latch.holds(u"5551234"_s));
        latch.releaseFailed(u"5551234"_s);
        QCOMPARE(latch.target(), u"5559999"_s);
    }

    // The time-out frees the latch; a new key restarts it, so the first key's time-out passes
    // without freeing the second.
    void timesOut() {
        DialLatch latch;
        latch.setTimeoutMs(1000);
        QSignalSpy changed(&latch, &DialLatch::targetChanged);
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        QVERIFY(latch.take(u"5551234"_s));
        QTest::qWait(600);
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        QVERIFY(latch.take(u"5559999"_s));
        QTest::qWait(600);
        QVERIFY(sinceFirst.elapsed() > 1000);
        // Checked only while the second key's own time-out cannot have passed yet.
        if (sinceSecond.elapsed() < 950)
            QCOMPARE(latch.target(), u"5559999"_s);
        QTRY_VERIFY(latch.target().isEmpty());
        QCOMPARE(changed.count(), 3);
        QVERIFY(sinceSecond.elapsed() >= 1000);
    }

    // The call list's failure report frees a latch of that key; after the list is gone or
    // unset its reports reach the latch no more.
    void followsCallList() {
        DialLatch latch;
        auto *list = new CallList();
        latch.setCalls(list);
        QCOMPARE(latch.calls(), list);
        QVERIFY(latch.take(u"5551234"_s));
        emit list->callCreateFailed(u"5559999"_s);
        QCOMPARE(latch.target(), u"5551234"_s);
        emit list->callCreateFailed(u"5551234"_s);
        QVERIFY(latch.target().isEmpty());
        // No current call: a call event frees nothing.
        QVERIFY(latch.take(u"5551234"_s));
        emit list->currentCallChanged();
        QCOMPARE(latch.target(), u"5551234"_s);
        latch.setCalls(nullptr);
        emit list->callCreateFailed(u"5551234"_s);
        QCOMPARE(latch.target(), u"5551234"_s);
        latch.setCalls(list);
        delete list;
        QVERIFY(!latch.calls());
    }

    // Over real calls: the call the latch was taken for showing (ringing and current) leaves it
    // held, so that the second press of a double click dials nothing; that call ending frees it
    // at once, for a redial; another call ending does not.
    void followsCalls() {
        startCalls();
        const auto list = App::getInstance()->getCallList();
        DialLatch latch;
        latch.setTimeoutMs(600000); // only the calls free it here, however slow the machine
        latch.setCalls(list.data());
        const QString bob = u"sip:bob@example.com"_s;

        partyAnswers("carol", true);
        dial("carol");
        QTRY_VERIFY(list->getCurrentCallCore() &&
                    list->getCurrentCallCore()->getState() == TavrelEnums::CallState::StreamsRunning);
        QVERIFY(latch.take(bob));
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(list->rowCount(), 0);
        QCOMPARE(latch.target(), bob);

        partyAnswers("bob", false);
        dial("bob");
        QTRY_VERIFY(list->getCurrentCallCore() && list->getCurrentCallCore()->getRemoteAddress() == bob);
        QTRY_COMPARE(list->getCurrentCallCore()->getState(), TavrelEnums::CallState::OutgoingRinging);
        QCOMPARE(latch.target(), bob);
        QVERIFY(latch.holds(u" sip:bob@example.com"_s));
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_VERIFY(latch.target().isEmpty());

        QTRY_COMPARE(list->rowCount(), 0);
        latch.setCalls(nullptr);
    }

    // The time-out frees a request whose call never showed, not a call that still rings or
    // talks: a press then would call the same party a second time. Its end frees it.
    void callUpOutlivesTheTimeout_data() {
        QTest::addColumn<bool>("answers");
        QTest::newRow("ringing") << false;
        QTest::newRow("talking") << true;
    }
    void callUpOutlivesTheTimeout() {
        QFETCH(bool, answers);
        startCalls();
        const auto list = App::getInstance()->getCallList();
        DialLatch latch;
        latch.setTimeoutMs(200);
        latch.setCalls(list.data());
        const std::string user = answers ? "dora" : "dave";
        const QString address = u"sip:%1@example.com"_s.arg(QString::fromStdString(user));
        partyAnswers(user, answers);
        dial(user);
        const auto state = answers ? TavrelEnums::CallState::StreamsRunning : TavrelEnums::CallState::OutgoingRinging;
        QTRY_VERIFY(list->getCurrentCallCore() && list->getCurrentCallCore()->getState() == state);
        // Taken once the call shows, however slow the machine was to place it: several
        // time-outs then pass with the call up.
        QVERIFY(latch.take(address));
        QTest::qWait(700);
        QCOMPARE(latch.target(), address);
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_VERIFY(latch.target().isEmpty());
        QTRY_COMPARE(list->rowCount(), 0);

        // No call at all: the time-out alone frees it.
        QVERIFY(latch.take(address));
        QTRY_VERIFY(latch.target().isEmpty());
        latch.setCalls(nullptr);
    }

    // A national number the dial plan turns into its international form: a busy answer to its
    // call frees the latch taken for the typed text, at once, for the redial.
    void busyNationalNumberIsFreed() {
        startCalls();
        ConfiguredCountry::set(u"DE"_s);
        const auto restore = qScopeGuard([] { ConfiguredCountry::set(QString()); });
        const auto list = App::getInstance()->getCallList();
        DialLatch latch;
        latch.setTimeoutMs(600000);
        latch.setCalls(list.data());
        partyDoes("030123456", OnInvite::Refuse);
        QVERIFY(latch.take(u"030 123456"_s));
        QSignalSpy ended(list.data(), &CallList::callEnded);
        QVERIFY(ended.isValid());
        dial("030123456");
        QTRY_VERIFY(ended.count() >= 1);
        QTRY_VERIFY(latch.target().isEmpty());
        QTRY_COMPARE(list->rowCount(), 0);
        latch.setCalls(nullptr);
    }

    void cleanupTestCase() {
        if (!m_started)
            return;
        App::getInstance()->setCallList(nullptr);
        stopCoreModel();
    }

private:
    // The core and the application's call list, made once for the tests over real calls.
    void startCalls() {
        if (m_started)
            return;
        QVERIFY(startCoreModel(u"rurudiallatch"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                               "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        App::getInstance()->setCallList(CallList::create());
        m_started = true;
    }
    bool m_started = false;
};

int main(int argc, char *argv[]) {
    return runWithApp<TestDialLatch>(argc, argv);
}
#include "tst_DialLatch.moc"
