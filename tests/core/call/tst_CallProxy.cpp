#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "core/call/CallProxy.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include "sdk/TestControl.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using State = TavrelEnums::CallState;
using OnInvite = tavrel::SimulatedCallParty::OnInvite;

// The filtered view of the call list over real calls: current-call filtering, the address
// filter, the cached handle and the queued republication of the list's flags.
class TestCallProxy : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<CallList> m_list;

    void answeringParty(const std::string &user) {
        inSdk([&] {
            auto p = tavrel::TestControl::party(m_core, user, "example.com");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = OnInvite::Answer;
            p->setScript(script);
        });
    }
    QSharedPointer<CallCore> dialAndWait(const std::string &user) {
        const int before = m_list->rowCount();
        answeringParty(user);
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl("sip:" + user + "@example.com", false)); });
        if (!QTest::qWaitFor([&] { return m_list->rowCount() == before + 1; }))
            return nullptr;
        const auto core = m_list->getSharedList<CallCore>().last();
        if (!QTest::qWaitFor([&] { return core->getState() == State::StreamsRunning; }))
            return nullptr;
        return core;
    }
    QStringList addresses(CallProxy &proxy) {
        QStringList list;
        for (int i = 0; i < proxy.rowCount(); ++i) {
            auto *gui = proxy.getAt(i).value<CallGui *>();
            list << (gui ? gui->getCore()->getRemoteAddress() : QString());
        }
        return list;
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurucallproxy"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                               "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        m_list = CallList::create();
        App::getInstance()->setCallList(m_list);
    }
    void cleanupTestCase() {
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(m_list->rowCount(), 0);
        App::getInstance()->setCallList(nullptr);
        m_list.reset();
        stopCoreModel();
    }

    void withoutSource() {
        CallProxy proxy;
        QVERIFY(!proxy.getHaveCall());
        QVERIFY(!proxy.getHaveNonAdminMeeting());
        QCOMPARE(proxy.getCurrentCall(), nullptr);
        proxy.setCurrentCall(nullptr); // ignored without a list
        QVERIFY(!proxy.getAt(0).isValid());
    }

    void rowsAndFilters() {
        CallProxy proxy;
        // Warnings only: every read of a row gives a new handle, which the tester's text and
        // equality rules cannot fit; its structural findings are checked at the end.
        LogCapture logs;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy haveCall(&proxy, &CallProxy::haveCallChanged);
        proxy.setSourceModel(m_list.data());
        const auto first = dialAndWait("bob.smith");
        QVERIFY(first);
        QTRY_COMPARE(haveCall.count(), 1); // queued after the list's own signal
        QVERIFY(proxy.getHaveCall());
        const auto second = dialAndWait("bobxsmith");
        QVERIFY(second);
        QTRY_COMPARE(m_list->getCurrentCallCore(), second);
        QCOMPARE(addresses(proxy), (QStringList{u"sip:bob.smith@example.com"_s, u"sip:bobxsmith@example.com"_s}));

        // The current call can be left out; toggling announces the change and the count.
        QSignalSpy show(&proxy, &CallProxy::showCurrentCallChanged);
        QSignalSpy count(&proxy, &CallProxy::countChanged);
        proxy.setShowCurrentCall(false);
        QCOMPARE(addresses(proxy), QStringList{u"sip:bob.smith@example.com"_s});
        proxy.setShowCurrentCall(false);
        QCOMPARE(show.count(), 1);
        QCOMPARE(count.count(), 1);
        proxy.setShowCurrentCall(true);
        QCOMPARE(proxy.rowCount(), 2);

        // The filter is literal text, compared without case.
        proxy.setFilterText(u"BOB.SMITH"_s);
        QCOMPARE(addresses(proxy), QStringList{u"sip:bob.smith@example.com"_s});
        proxy.setFilterText(u"b.s"_s); // as a pattern the dot would match the x as well
        QCOMPARE(addresses(proxy), QStringList{u"sip:bob.smith@example.com"_s});
        proxy.setFilterText(u"XSMITH"_s);
        QCOMPARE(addresses(proxy), QStringList{u"sip:bobxsmith@example.com"_s});
        proxy.setFilterText(u"b+"_s);
        QCOMPARE(proxy.rowCount(), 0);
        proxy.setFilterText(u"*"_s);
        QCOMPARE(proxy.rowCount(), 2);
        proxy.setFilterText(QString());
        QCOMPARE(proxy.rowCount(), 2);

        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(proxy.rowCount(), 0);
        QTRY_VERIFY(!proxy.getHaveCall());
        QStringList faults;
        for (const QString &line : logs.lines())
            if (line.contains(u"FAIL!"_s) && !line.contains(u"canConvert<QString>"_s) && !line.contains(u"Compared values"_s))
                faults << line;
        QCOMPARE(faults, QStringList());
    }

    // The transfer list: with A current, B connected and C ringing the view holds B and C,
    // and when the current call changes the rows are filtered again at once, so the list
    // never offers the call being transferred to itself.
    void transferModeRefilters() {
        CallProxy proxy;
        proxy.setSourceModel(m_list.data());
        proxy.setShowCurrentCall(false);
        const auto b = dialAndWait("bravo");
        QVERIFY(b);
        inSdk([&] {
            auto p = tavrel::TestControl::party(m_core, "charlie", "example.com");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = OnInvite::Ring;
            p->setScript(script);
            m_core->inviteAddress(m_core->interpretUrl("sip:charlie@example.com", false));
        });
        QTRY_COMPARE(m_list->rowCount(), 2);
        const auto a = dialAndWait("alpha");
        QVERIFY(a);
        QTRY_COMPARE(m_list->getCurrentCallCore(), a);
        QTRY_COMPARE(addresses(proxy), (QStringList{u"sip:bravo@example.com"_s, u"sip:charlie@example.com"_s}));

        // B becomes current: A comes back in (rows keep the list's order), B leaves, without
        // any row being added to or removed from the list.
        QSignalSpy count(&proxy, &CallProxy::countChanged);
        m_list->setCurrentCallCore(b);
        QTRY_COMPARE(addresses(proxy), (QStringList{u"sip:charlie@example.com"_s, u"sip:alpha@example.com"_s}));
        QVERIFY(count.count() >= 1);
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(m_list->rowCount(), 0);
    }

    // One handle per current call; a change announced by the list gives a new one, after the
    // list's own signal; a collected handle is fetched again.
    void currentCallHandle() {
        CallProxy proxy;
        proxy.setSourceModel(m_list.data());
        const auto first = dialAndWait("dave");
        QVERIFY(first);
        QTRY_COMPARE(m_list->getCurrentCallCore(), first);
        QCoreApplication::processEvents();
        CallGui *handle = proxy.getCurrentCall();
        QVERIFY(handle);
        QCOMPARE(handle->getCore(), first.data());
        QCOMPARE(proxy.getCurrentCall(), handle);

        QStringList order;
        connect(m_list.data(), &CallList::currentCallChanged, &proxy, [&] { order << u"list"_s; });
        connect(&proxy, &CallProxy::currentCallChanged, &proxy, [&] { order << u"proxy"_s; });
        const auto second = dialAndWait("erin");
        QVERIFY(second);
        QTRY_COMPARE(order.size(), 2);
        QCOMPARE(order, (QStringList{u"list"_s, u"proxy"_s}));
        CallGui *next = proxy.getCurrentCall();
        QCOMPARE(next->getCore(), second.data());

        delete next; // the engine collected it
        CallGui *again = proxy.getCurrentCall();
        QVERIFY(again);
        QCOMPARE(again->getCore(), second.data());

        // A write goes to the list, which announces it.
        proxy.setCurrentCall(handle);
        QCOMPARE(m_list->getCurrentCallCore(), first);
        QTRY_COMPARE(proxy.getCurrentCall()->getCore(), first.data());
        delete handle;
        delete again;
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(m_list->rowCount(), 0);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestCallProxy>(argc, argv);
}

#include "tst_CallProxy.moc"
