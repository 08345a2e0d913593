#include "app/App.h"
#include "model/core/CoreModel.h"

#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedNetwork.h"
#include "tool/network/NetworkReachabilityWatch.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using R = QNetworkInformation::Reachability;

// The network watch over the real core owner in the application's SDK thread: reachability
// reports move the core's network state and re-register the lines.
class TestCoreModelNetwork : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    std::shared_ptr<CoreModel> m_model;
    std::shared_ptr<tavrel::Core> m_core;

    template <typename T, typename F>
    T inSdk(F &&callable) {
        T result{};
        App::getInstance()->postModelSync([&] { result = callable(); });
        return result;
    }

    bool reachable() {
        return inSdk<bool>([&] { return m_core->isNetworkReachable(); });
    }
    size_t registers() {
        return inSdk<size_t>([&] { return tavrel::TestControl::network(m_core)->registerRequests().size(); });
    }
    tavrel::RegistrationState state() {
        return inSdk<tavrel::RegistrationState>([&] { return m_core->getAccountList().front()->getState(); });
    }
    void report(R reachability) {
        App::getInstance()->postModelSync([&] {
            m_model->findChild<NetworkReachabilityWatch *>()->onReachabilityChanged(reachability);
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        qputenv("XDG_DATA_HOME", (m_root.path() + u"/data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_root.path() + u"/config"_s).toUtf8());
        QCoreApplication::setOrganizationName(u"ruruorg"_s);
        QCoreApplication::setApplicationName(u"ruruapp"_s);
        const QString rc = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/tavrelrc"_s;
        QVERIFY(QDir().mkpath(QFileInfo(rc).path()));
        QFile file(rc);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[proxy_0]\nreg_identity=sip:alice@example.com\n"
                   "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n");
        file.close();

        App::getInstance()->init();
        m_model = CoreModel::create(QString(), App::getTavrelThread());
        bool started = false;
        App::getInstance()->postModelSync([&] {
            started = m_model->start();
            m_core = m_model->getCore();
        });
        QVERIFY(started);
        QTRY_COMPARE(state(), tavrel::RegistrationState::Ok);
    }

    void cleanupTestCase() {
        m_core.reset();
        m_model.reset();
    }

    // A drop shorter than the offline delay never reaches the core; the return re-registers.
    void shortDropRefreshesTheLines() {
        const size_t before = registers();
        report(R::Disconnected);
        QTest::qWait(500);
        report(R::Online);
        QTRY_VERIFY(registers() > before);
        QVERIFY(reachable());
        QTRY_COMPARE(state(), tavrel::RegistrationState::Ok);
    }

    // A lasting loss makes the core unreachable; the return makes it reachable and registers.
    void lossAndReturnMoveTheRegistrations() {
        report(R::Disconnected);
        QTRY_VERIFY_WITH_TIMEOUT(!reachable(), 5000);
        const size_t before = registers();
        report(R::Online);
        QTRY_VERIFY(reachable());
        QTRY_VERIFY(registers() > before);
        QTRY_COMPARE(state(), tavrel::RegistrationState::Ok);
    }
};

int main(int argc, char *argv[]) {
    App app(argc, argv);
    TestCoreModelNetwork test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CoreModelNetwork.moc"
