// How the edge service classes a failed registration of the signed-in line, over the real core
// owner and the simulated network, on a manual clock: a refusal by the server (403) stops
// the retries until the line registers again; a network error or a 503 is a transport failure, retried
// after the retry delay; a certificate that fails the edge's pins is a transport failure that is
// also reported as an encrypted-connection failure of the current edge. While the machine is
// offline (as the network information reports it, here through an installed reader) no
// failure is retried nor reported: failover cannot help. A failure of another line than the
// signed-in one is not classed at all.
#include "app/App.h"
#include "model/auth/SignInOutcome.h"
#include "model/core/CoreModel.h"
#include "model/edge/EdgeClock.h"
#include "model/edge/EdgeListStore.h"
#include "model/edge/EdgeService.h"
#include "model/edge/EdgeTlsPinning.h"
#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedNetwork.h"
#include "sim/SimCertificates.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include <QFile>
#include <QNetworkInformation>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {
const QString kPinEu = QString::fromLatin1(QByteArray(32, '\x11').toBase64());

const QByteArray kEdgeList = u"{\"version\":1,\"edges\":["
                              "{\"code\":\"eu1\",\"name\":\"Madrid A\",\"host\":\"edge-eu1.invalid\",\"port\":5061,"
                              "\"spki_sha256\":[\"%1\"]}]}"_s.arg(kPinEu)
                                 .toUtf8();

// The signed-in line registers through the one edge.
const QByteArray kProfile = "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                            "reg_proxy=sip:edge-eu1.invalid:5061;transport=tls\n"
                            "reg_route=sip:edge-eu1.invalid:5061;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";

// Longer than the service's retry delay after a transport failure.
constexpr qint64 kPastRetry = 10001;

struct Seen {
    int failures = 0; // failed registrations that reached the service
    int refreshRequests = 0;
    QStringList secureFailures;
};
} // namespace

class TestEdgeServiceFailures : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_dir;
    EdgeListStore *m_store = nullptr; // SDK thread
    EdgeService *m_service = nullptr; // SDK thread
    EdgeClock *m_clock = nullptr;     // SDK thread
    std::shared_ptr<Seen> m_seen = std::make_shared<Seen>();
    using Reachability = QNetworkInformation::Reachability;
    std::shared_ptr<std::atomic_int> m_reachability =
        std::make_shared<std::atomic_int>(int(Reachability::Online));
    sim::SimCertificates m_certificates;

    int accountState() {
        return inSdk([this] {
            const auto account = m_core->getDefaultAccount();
            return account ? int(account->getState()) : -1;
        });
    }
    void script(tavrel::SimulatedNetwork::Answer answer, const std::string &user = "alice") {
        inSdk([&] {
            tavrel::SimulatedNetwork::RegistrarScript s;
            s.answer = answer;
            tavrel::TestControl::network(m_core)->setScript(user, s);
        });
    }
    void refresh() {
        inSdk([this] { m_core->getDefaultAccount()->refreshRegister(); });
    }
    // What the network information reports to the offline check, read in any thread.
    void setMachineOnline(bool online) {
        m_reachability->store(int(online ? Reachability::Online : Reachability::Disconnected));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const auto reachability = m_reachability;
        setNetworkReachabilityReader([reachability] { return std::optional(Reachability(reachability->load())); });
        QVERIFY2(m_certificates.generate({u"edge-eu1.invalid"_s}), qPrintable(m_certificates.errorString()));
        QFile shipped(m_dir.filePath(u"edges.json"_s));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.write(kEdgeList);
        shipped.close();
        QVERIFY(createCoreModel(u"ruruapp"_s, kProfile));
        const QString path = shipped.fileName();
        inSdk([this, path] {
            m_store = new EdgeListStore(path, QString(), nullptr);
            m_store->load();
            EdgeService::setEdgeListStoreForTests(m_store);
        });
        QVERIFY(startCoreModel());
        inSdk([this] {
            m_clock = new EdgeClock(EdgeClock::Mode::Manual);
            m_service = new EdgeService(nullptr, nullptr, m_clock);
            m_service->start();
            auto seen = m_seen;
            connect(&m_service->manager(), &EdgeManagerCore::registerRefreshRequested, m_service,
                    [seen] { ++seen->refreshRequests; });
            connect(&m_service->manager(), &EdgeManagerCore::secureConnectionFailed, m_service,
                    [seen](const QString &edge) { seen->secureFailures << edge; });
            // Connected after the service: a counted failure has been classed already.
            connect(CoreModel::getInstance().get(), &CoreModel::accountRegistrationStateChanged, m_service,
                    [seen](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &,
                           tavrel::RegistrationState state, const std::string &) {
                        if (state == tavrel::RegistrationState::Failed)
                            ++seen->failures;
                    });
        });
        QTRY_COMPARE(accountState(), int(tavrel::RegistrationState::Ok));
        QCOMPARE(EdgeTlsPinning::expectedPeer().pins, QStringList{kPinEu});
    }

    void cleanupTestCase() {
        inSdk([this] {
            delete m_service;
            delete m_clock;
            EdgeService::setEdgeListStoreForTests(nullptr);
            delete m_store;
        });
        stopCoreModel();
        setNetworkReachabilityReader({});
    }

    void cleanup() { waitSdkIdle(); }

    void classified_data() {
        QTest::addColumn<int>("cause");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("retried");
        QTest::addColumn<bool>("secureFailure");
        QTest::newRow("forbidden: refused") << 0 << true << false << false;
        QTest::newRow("forbidden offline: refused") << 0 << false << false << false;
        // The SDK reports a 503 as an I/O error, as the network stack does.
        QTest::newRow("service unavailable: transport") << 1 << true << true << false;
        QTest::newRow("network unreachable: transport") << 2 << true << true << false;
        QTest::newRow("network unreachable offline: local cause") << 2 << false << false << false;
        QTest::newRow("pin refusal: transport") << 3 << true << true << true;
        QTest::newRow("pin refusal offline: local cause") << 3 << false << false << false;
    }
    void classified() {
        QFETCH(int, cause);
        QFETCH(bool, online);
        QFETCH(bool, retried);
        QFETCH(bool, secureFailure);

        // From a registered line, the edge presenting no certificate to check.
        setMachineOnline(true);
        script(tavrel::SimulatedNetwork::Answer::Accept);
        inSdk([this] {
            tavrel::TestControl::setNetworkReachable(m_core, true);
            tavrel::TestControl::network(m_core)->setTlsServer("edge-eu1.invalid", 5061, {});
        });
        refresh();
        QTRY_COMPARE(accountState(), int(tavrel::RegistrationState::Ok));
        inSdk([this] { *m_seen = Seen(); });

        setMachineOnline(online);
        switch (cause) {
        case 0:
            script(tavrel::SimulatedNetwork::Answer::Forbidden);
            break;
        case 1:
            script(tavrel::SimulatedNetwork::Answer::Unavailable);
            break;
        case 2:
            inSdk([this] { tavrel::TestControl::setNetworkReachable(m_core, false); });
            break;
        case 3: {
            // A real certificate whose key is not the edge's pin.
            const std::string der = m_certificates.serverCertificate().toDer().toStdString();
            inSdk([this, der] {
                tavrel::TestControl::network(m_core)->setTlsServer("edge-eu1.invalid", 5061, {{der}, true, true});
            });
            break;
        }
        }
        refresh();
        QTRY_VERIFY(inSdk([this] { return m_seen->failures > 0; }));
        QCOMPARE(accountState(), int(tavrel::RegistrationState::Failed));
        inSdk([this] { m_clock->advance(kPastRetry); });
        waitSdkIdle();
        const Seen seen = inSdk([this] { return *m_seen; });
        QCOMPARE(seen.refreshRequests > 0, retried);
        // Each refused handshake of the retries is reported too, always for the current edge.
        QCOMPARE(!seen.secureFailures.isEmpty(), secureFailure);
        for (const QString &edge : seen.secureFailures)
            QCOMPARE(edge, u"Madrid A"_s);
    }

    // A failure of a line other than the signed-in one is not classed at all: were it taken
    // for the signed-in line's, a 503 there would have the signed-in line retried.
    void otherLineFailure() {
        setMachineOnline(true);
        script(tavrel::SimulatedNetwork::Answer::Accept);
        inSdk([this] {
            tavrel::TestControl::setNetworkReachable(m_core, true);
            tavrel::TestControl::network(m_core)->setTlsServer("edge-eu1.invalid", 5061, {});
        });
        refresh();
        QTRY_COMPARE(accountState(), int(tavrel::RegistrationState::Ok));
        inSdk([this] { *m_seen = Seen(); });

        script(tavrel::SimulatedNetwork::Answer::Unavailable, "bob");
        const auto other = inSdk([this] {
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse("sip:bob@example.com"));
            params->setServerAddress(tavrel::Address::parse("sip:edge-eu1.invalid:5061;transport=tls"));
            params->enableRegister(true);
            auto account = m_core->createAccount(params);
            return m_core->addAccount(account) == 0 ? account : nullptr;
        });
        QVERIFY(other);
        QTRY_VERIFY(inSdk([this] { return m_seen->failures > 0; }));
        QCOMPARE(inSdk([other] { return other->getState(); }), tavrel::RegistrationState::Failed);
        inSdk([this] { m_clock->advance(kPastRetry); });
        waitSdkIdle();
        const Seen seen = inSdk([this] { return *m_seen; });
        QCOMPARE(seen.refreshRequests, 0);
        QVERIFY(seen.secureFailures.isEmpty());
        QCOMPARE(accountState(), int(tavrel::RegistrationState::Ok));
        inSdk([this, other] { m_core->removeAccount(other); });
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestEdgeServiceFailures>(argc, argv);
}

#include "tst_EdgeServiceFailures.moc"
