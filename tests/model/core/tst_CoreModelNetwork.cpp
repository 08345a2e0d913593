#include "app/App.h"
#include "model/auth/LineSecrets.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedNetwork.h"
#include "tool/network/NetworkReachabilityWatch.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using R = QNetworkInformation::Reachability;

// The network watch over the real core owner in the application's SDK thread: reachability
// reports move the core's network state and re-register the lines.
class TestCoreModelNetwork : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    bool reachable() {
        return inSdk([&] { return m_core->isNetworkReachable(); });
    }
    size_t registers() {
        return inSdk([&] { return tavrel::TestControl::network(m_core)->registerRequests().size(); });
    }
    // The REGISTERs the registrar saw from one user.
    size_t registersOf(const std::string &user) {
        return inSdk([&] {
            size_t count = 0;
            for (const auto &request : tavrel::TestControl::network(m_core)->registerRequests())
                if (request.header("To").find("sip:" + user + "@") != std::string::npos)
                    ++count;
            return count;
        });
    }
    void report(R reachability) {
        App::getInstance()->postModelSync([&] {
            m_model->findChild<NetworkReachabilityWatch *>()->onReachabilityChanged(reachability);
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"ruruapp"_s, "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                                             "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                                             "[proxy_1]\nreg_identity=sip:bob@example.com\n"
                                             "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                                             "[ui]\nrc_version=10\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }

    void cleanupTestCase() { stopCoreModel(); }

    // A drop shorter than the offline delay never reaches the core; the return re-registers.
    void shortDropRefreshesTheLines() {
        const size_t before = registers();
        report(R::Disconnected);
        QTest::qWait(500);
        report(R::Online);
        QTRY_VERIFY(registers() > before);
        QVERIFY(reachable());
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }

    // A lasting loss makes the core unreachable; the return makes it reachable and registers.
    void lossAndReturnMoveTheRegistrations() {
        report(R::Disconnected);
        QTRY_VERIFY_WITH_TIMEOUT(!reachable(), 5000);
        const size_t before = registers();
        report(R::Online);
        QTRY_VERIFY(reachable());
        QTRY_VERIFY(registers() > before);
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }

    // A line whose stored secret the broker refuses stays out of the refresh when the network
    // comes back; the other line re-registers.
    void refusedLineIsNotRefreshed() {
        const QString alice = lineSecretKeyId(u"alice"_s, u"example.com"_s);
        inSdk([&] {
            NativeSecureKeyStore store;
            App::getInstance()->lineSecretBroker().onRegistrationForbidden(alice, store);
        });
        QTRY_VERIFY(registersOf("bob") > 0);
        const size_t aliceBefore = registersOf("alice");
        const size_t bobBefore = registersOf("bob");
        report(R::Disconnected);
        QTest::qWait(500);
        report(R::Online);
        QTRY_VERIFY(registersOf("bob") > bobBefore);
        QCOMPARE(registersOf("alice"), aliceBefore);
        // Registered again (here by hand), the line takes part in the next refresh.
        inSdk([&] { App::getInstance()->lineAuthFlow().onRegistrationOk(alice, u"alice"_s, QString()); });
        report(R::Disconnected);
        QTest::qWait(500);
        report(R::Online);
        QTRY_VERIFY(registersOf("alice") > aliceBefore);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestCoreModelNetwork>(argc, argv);
}

#include "tst_CoreModelNetwork.moc"
