#include "app/App.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "model/core/CoreModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include "sdk/TestControl.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using State = tavrel::Call::State;

// What follows an automatic answer in the GUI thread: with the UI's call list the call window
// is opened on the answered call; without one (no UI built) nothing is opened and nothing is
// logged. The call stays up either way.
class TestCoreModelAutoAnswer : public QObject, private CoreModelFixture {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"ruruautoanswer"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                               "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\nauto_answer=1\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }

    void cleanupTestCase() {
        App::getInstance()->setCallsWindow(nullptr);
        App::getInstance()->setCallList(nullptr);
        stopCoreModel();
    }

    void callView_data() {
        QTest::addColumn<bool>("withList");
        QTest::newRow("no UI") << false;
        QTest::newRow("call list") << true;
    }
    void callView() {
        QFETCH(bool, withList);
        QObject window; // the call window: its "call" property names the call shown
        App::getInstance()->setCallsWindow(&window);
        QSharedPointer<CallList> list = withList ? CallList::create() : nullptr;
        App::getInstance()->setCallList(list);
        LogCapture logs;
        std::shared_ptr<tavrel::SimulatedCallParty> gina;
        inSdk([&] { gina = tavrel::TestControl::party(m_core, "gina", "example.com"); });
        inSdk([&] { gina->call("alice", "example.com"); });
        QTRY_COMPARE(callsNb(), 1);
        std::shared_ptr<tavrel::Call> call;
        QString callId;
        inSdk([&] {
            call = m_core->getCalls().front();
            callId = QString::fromStdString(call->getCallLog()->getCallId());
        });
        QTRY_VERIFY([&] {
            State state{};
            inSdk([&] { state = call->getState(); });
            return state == State::StreamsRunning;
        }());
        QTRY_COMPARE(logs.count(QtInfoMsg, u"Auto answer is enabled, accepting incoming call"_s), 1);
        if (withList) {
            QTRY_VERIFY(window.property("call").value<CallGui *>());
            QCOMPARE(window.property("call").value<CallGui *>()->getCore()->getCallId(), callId);
            // The window owns the handle it shows: the handle goes with the window.
            QCOMPARE(window.property("call").value<CallGui *>()->parent(), &window);
        } else {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            QVERIFY(!window.property("call").isValid());
        }
        QCOMPARE(logs.count(QtWarningMsg, u"not found in call list"_s), 0);
        State state{};
        inSdk([&] { state = call->getState(); });
        QCOMPARE(state, State::StreamsRunning); // the call stays up
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        if (list)
            QTRY_COMPARE(list->rowCount(), 0);
        App::getInstance()->setCallList(nullptr);
        App::getInstance()->setCallsWindow(nullptr);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestCoreModelAutoAnswer>(argc, argv);
}

#include "tst_CoreModelAutoAnswer.moc"
