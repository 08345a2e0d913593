#include "app/App.h"
#include "model/core/CoreModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include "sdk/TestControl.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using State = tavrel::Call::State;

// What follows an automatic answer in the GUI thread: the call view is asked for only when the
// UI exists, looked up once more a turn later, and its absence is reported, the call staying up.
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
        App::getInstance()->setMainWindow(nullptr);
        stopCoreModel();
    }

    void callView_data() {
        QTest::addColumn<bool>("withWindow");
        QTest::addColumn<int>("warnings");
        QTest::newRow("no UI") << false << 0;
        QTest::newRow("main window, no call list") << true << 1;
    }
    void callView() {
        QFETCH(bool, withWindow);
        QFETCH(int, warnings);
        QObject window;
        App::getInstance()->setMainWindow(withWindow ? &window : nullptr);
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
        // The answer posts the view request; its retry runs one turn later. Both have run once
        // two further turns of this loop have passed.
        QTRY_COMPARE(logs.count(QtInfoMsg, u"Auto answer is enabled, accepting incoming call"_s), 1);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QTRY_COMPARE(logs.count(QtWarningMsg, u"not found in call list, no call view displayed"_s), warnings);
        QCOMPARE(logs.count(QtWarningMsg, callId), warnings);
        State state{};
        inSdk([&] { state = call->getState(); });
        QCOMPARE(state, State::StreamsRunning); // the call stays up without its view
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        App::getInstance()->setMainWindow(nullptr);
    }
};

int main(int argc, char *argv[]) {
    App app(argc, argv);
    TestCoreModelAutoAnswer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CoreModelAutoAnswer.moc"
