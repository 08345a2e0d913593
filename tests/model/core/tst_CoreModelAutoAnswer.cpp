#include "app/App.h"
#include "model/core/CoreModel.h"
#include "tests/support/TestSupport.h"

#include "sdk/TestControl.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using State = tavrel::Call::State;

// What follows an automatic answer in the GUI thread: the call view is asked for only when the
// UI exists, looked up once more a turn later, and its absence is reported, the call staying up.
class TestCoreModelAutoAnswer : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    std::shared_ptr<CoreModel> m_model;
    std::shared_ptr<tavrel::Core> m_core;

    template <typename F>
    void inSdk(F &&callable) {
        App::getInstance()->postModelSync(std::forward<F>(callable));
    }
    int callsNb() {
        int n = -1;
        inSdk([&] { n = m_core->getCallsNb(); });
        return n;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        qputenv("XDG_DATA_HOME", (m_root.path() + u"/data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_root.path() + u"/config"_s).toUtf8());
        QCoreApplication::setOrganizationName(u"ruruorg"_s);
        QCoreApplication::setApplicationName(u"ruruautoanswer"_s);
        const QString rc = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/tavrelrc"_s;
        QVERIFY(QDir().mkpath(QFileInfo(rc).path()));
        QFile file(rc);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[proxy_0]\nreg_identity=sip:alice@example.com\n"
                   "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\nauto_answer=1\n");
        file.close();

        App::getInstance()->init();
        m_model = CoreModel::create(QString(), App::getTavrelThread());
        bool started = false;
        inSdk([&] {
            started = m_model->start();
            m_core = m_model->getCore();
        });
        QVERIFY(started);
        QTRY_VERIFY([&] {
            tavrel::RegistrationState state{};
            inSdk([&] { state = m_core->getDefaultAccount()->getState(); });
            return state == tavrel::RegistrationState::Ok;
        }());
    }

    void cleanupTestCase() {
        App::getInstance()->setMainWindow(nullptr);
        m_core.reset();
        m_model.reset();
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
