#include "app/App.h"
#include "core/edge/EdgeStatusCore.h"
#include "model/edge/EdgeClock.h"
#include "model/edge/EdgeListStore.h"
#include "model/edge/EdgeService.h"
#include "model/edge/EdgeTlsPinning.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestCertificates.h"

#include "sdk/Account.h"
#include "sdk/TestControl.h"

#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Never matches a real certificate: a TLS peer of eu1 is always refused by the pin check.
const QString kPinEu = QString::fromLatin1(QByteArray(32, '\x11').toBase64());
const QString kPinUs = QString::fromLatin1(QByteArray(32, '\x22').toBase64());

// Host names under .invalid never resolve, so every probe fails at once and nothing moves the
// line; the simulated registrar answers whatever host a REGISTER names.
const QByteArray kEdgeList =
    "{\"version\":1,\"edges\":["
    "{\"code\":\"eu1\",\"name\":\"Madrid A\",\"host\":\"edge-eu1.invalid\",\"port\":5061,\"spki_sha256\":[\"" +
    kPinEu.toLatin1() +
    "\"]},"
    "{\"code\":\"us1\",\"name\":\"Lyon B\",\"host\":\"edge-us1.invalid\",\"port\":5061,\"spki_sha256\":[\"" +
    kPinUs.toLatin1() + "\"]}]}";

// The line registers through eu1, which the user pinned (so no scan result moves it).
const QByteArray kProfile = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                            "reg_proxy=sip:edge-eu1.invalid:5061;transport=tls\n"
                            "reg_route=sip:edge-eu1.invalid:5061;transport=tls\nreg_sendregister=1\n"
                            "[edges]\nselection_mode=manual\npinned_code=eu1\n"
                            "[ui]\nrc_version=10\n";

// The edge manager's pause before it retries a line after a transport failure.
constexpr qint64 kRetryMs = 10000;
} // namespace

// How the edge service classifies a failed registration of the default line, over the real
// core owner in the application's SDK thread and the simulated network: a refusal stops every
// failover step, a transport failure is retried, and a pin refusal is also reported as a
// failed secure connection. The edge manager runs on a manual clock.
class TestEdgeServiceFailures : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    std::string m_rogueDer;
    EdgeStatusCore m_status;          // GUI thread
    EdgeListStore *m_store = nullptr; // SDK thread
    EdgeClock *m_clock = nullptr;     // SDK thread
    EdgeService *m_service = nullptr; // SDK thread

    // What the manager reported, written and read in the SDK thread.
    struct Reports {
        int failures = 0; // failed registrations the service has seen
        int refreshRequests = 0;
        QStringList secureFailures;
    };
    std::shared_ptr<Reports> m_reports = std::make_shared<Reports>();

    std::shared_ptr<tavrel::Account> line() {
        return inSdk([this] { return m_core->getDefaultAccount(); });
    }
    std::shared_ptr<tavrel::SimulatedNetwork> network() {
        return inSdk([this] { return tavrel::TestControl::network(m_core); });
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_certificates.make(m_dir.path()), qPrintable(m_certificates.error()));
        const auto rogue = QSslCertificate::fromPath(m_certificates.rogueCertificate());
        QCOMPARE(rogue.size(), 1);
        m_rogueDer = rogue.first().toDer().toStdString();
        QFile shipped(m_dir.filePath(u"edges.json"_s));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.write(kEdgeList);
        shipped.close();

        QVERIFY(createCoreModel(u"ruruedgefailures"_s, kProfile));
        const QString path = shipped.fileName();
        inSdk([this, path] {
            m_store = new EdgeListStore(path, QString(), nullptr);
            m_store->load();
            EdgeService::setEdgeListStoreForTests(m_store);
        });
        QVERIFY(startCoreModel());
        const auto reports = m_reports;
        inSdk([this, reports] {
            m_clock = new EdgeClock(EdgeClock::Mode::Manual);
            m_service = new EdgeService(&m_status, nullptr, m_clock);
            m_service->start();
            QObject::connect(&m_service->manager(), &EdgeManagerCore::registerRefreshRequested, m_service,
                             [reports] { ++reports->refreshRequests; });
            // Made after the service's own connection, so it runs once the service has
            // classified the failure.
            QObject::connect(m_model.get(), &CoreModel::accountRegistrationStateChanged, m_service,
                             [reports](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &,
                                       tavrel::RegistrationState state, const std::string &) {
                                 if (state == tavrel::RegistrationState::Failed)
                                     ++reports->failures;
                             });
            QObject::connect(&m_service->manager(), &EdgeManagerCore::secureConnectionFailed, m_service,
                             [reports](const QString &name) { reports->secureFailures << name; });
        });
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        QTRY_VERIFY_WITH_TIMEOUT(inSdk([this] { return !m_service->manager().picker().scanning(); }), 20000);
        QCOMPARE(EdgeTlsPinning::expectedPeer().host, u"edge-eu1.invalid"_s);
        waitSdkIdle();
    }

    void cleanupTestCase() {
        inSdk([this] {
            delete m_service;
            delete m_clock;
            EdgeService::setEdgeListStoreForTests(nullptr);
            delete m_store;
        });
        stopCoreModel();
    }

    // Each case starts from a registered line and leaves one.
    void cleanup() {
        const auto net = network();
        inSdk([net] {
            net->setDefaultScript({});
            net->setReachable(true);
            net->setTlsServer("edge-eu1.invalid", 5061, {});
        });
        inSdk([this] { m_core->getDefaultAccount()->refreshRegister(); });
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        waitSdkIdle();
    }

    void registrationFailure_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("reason");        // tavrel::Reason the line fails with
        QTest::addColumn<bool>("retried");      // Transport: a new registration after the pause
        QTest::addColumn<bool>("secureFailed"); // the pin check refused the edge
        QTest::newRow("forbidden while online: refused, failover stops")
            << u"forbidden"_s << int(tavrel::Reason::Forbidden) << false << false;
        QTest::newRow("I/O error while online: transport")
            << u"network"_s << int(tavrel::Reason::IOError) << true << false;
        QTest::newRow("pin refusal: transport and a failed secure connection")
            << u"pin"_s << int(tavrel::Reason::IOError) << true << true;
    }

    void registrationFailure() {
        QFETCH(QString, cause);
        QFETCH(int, reason);
        QFETCH(bool, retried);
        QFETCH(bool, secureFailed);
        const auto reports = m_reports;
        inSdk([reports] { *reports = Reports(); });
        const auto net = network();
        const std::string rogue = m_rogueDer;
        inSdk([net, cause, rogue] {
            if (cause == u"forbidden"_s) {
                tavrel::SimulatedNetwork::RegistrarScript script;
                script.answer = tavrel::SimulatedNetwork::Answer::Forbidden;
                net->setDefaultScript(script);
            } else if (cause == u"network"_s) {
                net->setReachable(false);
            } else {
                tavrel::SimulatedNetwork::TlsServer server;
                server.derChain = {rogue};
                net->setTlsServer("edge-eu1.invalid", 5061, server);
            }
        });
        if (secureFailed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^EdgeTlsPinning: refused TLS peer"_s));
        inSdk([this] { m_core->getDefaultAccount()->refreshRegister(); });
        QTRY_COMPARE(inSdk([reports] { return reports->failures; }), 1);
        QCOMPARE(int(inSdk([this] { return m_core->getDefaultAccount()->getError(); })), reason);
        QCOMPARE(inSdk([reports] { return reports->secureFailures; }),
                 secureFailed ? QStringList{u"Madrid A"_s} : QStringList());
        // The pause before a retry passes: only a transport failure asks for a new registration.
        inSdk([this] { m_clock->advance(kRetryMs); });
        waitSdkIdle();
        QCOMPARE(inSdk([reports] { return reports->refreshRequests; }) > 0, retried);
    }
};

int main(int argc, char *argv[]) {
    App app(argc, argv);
    TestEdgeServiceFailures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_EdgeServiceFailures.moc"
