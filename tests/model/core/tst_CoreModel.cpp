#include "model/core/CoreModel.h"
#include "model/logger/LoggerModel.h"
#include "model/tool/ToolModel.h"
#include "tests/support/TestSupport.h"

#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "tool/network/NetworkReachabilityWatch.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const char kProvider[] = "sip.rururarezov.example";

// An account of the provider's SIP service with a UDP server and a STUN policy, as an old
// version of the program wrote it. It does not register, so no network work is involved.
QByteArray providerAccount(const char *section = "proxy_0") {
    return QByteArray("[") + section +
           "]\n"
           "reg_identity=sip:alice@sip.rururarezov.example\n"
           "reg_proxy=sip:sip.rururarezov.example;transport=udp\n"
           "reg_sendregister=0\n"
           "nat_policy_ref=nat_policy_0\n"
           "[nat_policy_0]\n"
           "stun_server=stun.example.org\n"
           "protocols=stun,ice\n";
}

} // namespace

class TestCoreModel : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QThread> m_thread;
    std::weak_ptr<CoreModel> m_model;
    std::shared_ptr<tavrel::Core> m_core;

    QString configFile() const {
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/tavrelrc"_s;
    }

    void writeConfig(const QByteArray &text) {
        QVERIFY(QDir().mkpath(QFileInfo(configFile()).path()));
        QFile file(configFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Runs the callable in the SDK thread and waits for it.
    template <typename F>
    void inSdk(F &&callable) {
        auto model = m_model.lock();
        QVERIFY(model);
        QMetaObject::invokeMethod(model.get(), std::forward<F>(callable), Qt::BlockingQueuedConnection);
    }

    // Makes the core owner in a fresh SDK thread and runs its start sequence there. The test
    // keeps no strong reference, so the owner dies in the SDK thread when that thread ends.
    bool start() {
        m_thread = std::make_unique<QThread>();
        m_thread->start();
        auto model = CoreModel::create(QString(), m_thread.get());
        m_model = model;
        bool started = false;
        QMetaObject::invokeMethod(
            model.get(), [&] { started = model->start(); m_core = model->getCore(); },
            Qt::BlockingQueuedConnection);
        return started;
    }

    std::shared_ptr<const tavrel::AccountParams> firstAccount() {
        std::shared_ptr<const tavrel::AccountParams> params;
        inSdk([&] { params = m_core->getAccountList().front()->getParams()->clone(); });
        return params;
    }

private slots:
    void init() {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        qputenv("XDG_DATA_HOME", (m_root->path() + u"/data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_root->path() + u"/config"_s).toUtf8());
        QCoreApplication::setOrganizationName(u"ruruorg"_s);
        QCoreApplication::setApplicationName(u"ruruapp"_s);
    }

    void cleanup() {
        if (m_thread) {
            m_thread->quit();
            QVERIFY(m_thread->wait(10000));
            m_thread.reset();
        }
        // The thread-finished handler released the singleton and, with it, the owner.
        QVERIFY(!CoreModel::getInstance());
        QVERIFY(m_model.expired());
        m_core.reset();
    }

    void secondCreateReturnsTheFirst() {
        m_thread = std::make_unique<QThread>();
        m_thread->start();
        auto first = CoreModel::create(u"a"_s, m_thread.get());
        QThread other;
        auto second = CoreModel::create(u"b"_s, &other);
        QCOMPARE(second, first);
        QCOMPARE(CoreModel::getInstance(), first);
        QCOMPARE(first->thread(), m_thread.get());
        m_model = first;
    }

    // A configuration that asks for UDP and trusts servers by chain alone starts TLS-only with
    // the host name checked; the forced keys land in the real file.
    void forcedKeysAreWrittenIntoTheFile() {
        writeConfig("[sip]\nsip_port=5060\nsip_tls_port=0\nverify_server_cn=0\nsave_auth_info=1\n"
                    "media_encryption=none\n[misc]\nconfig-uri=https://provisioning.example/rc\n");
        QVERIFY(start());
        auto config = tavrel::Config::create(configFile().toStdString(), "");
        QVERIFY(config);
        QCOMPARE(config->getInt("sip", "sip_port", -9), 0);
        QCOMPARE(config->getInt("sip", "sip_tcp_port", -9), 0);
        QCOMPARE(config->getInt("sip", "sip_dtls_port", -9), 0);
        QCOMPARE(config->getInt("sip", "sip_tls_port", -9), -1);
        QCOMPARE(config->getInt("sip", "keepalive_period", -9), 15000);
        QCOMPARE(config->getInt("sip", "session_expires_value", -9), 1800);
        QCOMPARE(config->getString("sip", "media_encryption", ""), std::string("srtp"));
        QCOMPARE(config->getInt("sip", "media_encryption_mandatory", -9), 1);
        QCOMPARE(config->getInt("rtp", "nortp_timeout", -9), 15);
        QCOMPARE(config->getInt("sip", "verify_server_certs", -9), 1);
        QCOMPARE(config->getInt("sip", "verify_server_cn", -9), 1);
        QVERIFY(QString::fromStdString(config->getString("sip", "root_ca", ""))
                    .endsWith(u"/rururarezov/rururarezov-edges-ca.pem"_s));
        QCOMPARE(config->getInt("sip", "save_auth_info", -9), 0);
        QCOMPARE(config->getInt("sip", "store_auth_info", -9), 0);
        QCOMPARE(config->getInt("video", "capture", -9), 0);
        QCOMPARE(config->getInt("vanta", "enabled", -9), 0);
        QCOMPARE(config->getString("misc", "config-uri", "x"), std::string());
        QCOMPARE(config->getString("misc", "log_collection_upload_server_url", "x"), std::string());
    }

    // The running core reports the policy: no pinned edge here, so the host name is verified.
    void policyIsReadBackFromTheCore() {
        writeConfig(providerAccount() + "[ui]\nrc_version=10\n");
        QVERIFY(start());
        inSdk([&] {
            QVERIFY(m_core->isVerifyServerCertificates());
            QVERIFY(m_core->isVerifyServerCn());
            QCOMPARE(m_core->getMediaEncryption(), tavrel::MediaEncryption::SRTP);
            QVERIFY(m_core->isMediaEncryptionMandatory());
            QCOMPARE(m_core->getNortpTimeout(), 15);
            QVERIFY(!m_core->videoEnabled());
            QVERIFY(!m_core->chatEnabled());
            QVERIFY(!m_core->isFriendListSubscriptionEnabled());
            const auto transports = m_core->getTransports();
            QCOMPARE(transports->getUdpPort(), 0);
            QCOMPARE(transports->getTcpPort(), 0);
            QCOMPARE(transports->getDtlsPort(), 0);
            QVERIFY(transports->getTlsPort() != 0);
            // G.711 first (PCMA before PCMU), telephone events next, every other type off behind.
            QStringList order;
            for (const auto &type : m_core->getAudioPayloadTypes())
                order << QString::fromStdString(type->getMimeType()).toUpper() +
                             (type->enabled() ? u"+"_s : u"-"_s);
            QVERIFY2(order.size() >= 3, qPrintable(order.join(u' ')));
            QCOMPARE(order.mid(0, 3), (QStringList{u"PCMA+"_s, u"PCMU+"_s, u"TELEPHONE-EVENT+"_s}));
            for (const QString &rest : order.mid(3))
                QVERIFY2(rest.endsWith(u'-'), qPrintable(order.join(u' ')));
            // The UDP server is rewritten to TLS and STUN is off.
            const auto params = m_core->getAccountList().front()->getParams();
            QCOMPARE(params->getServerAddress()->getTransport(), tavrel::TransportType::Tls);
            const auto nat = params->getNatPolicy();
            QVERIFY(!nat || (nat->getStunServer().empty() && !nat->stunEnabled() && !nat->iceEnabled()));
        });
    }

    void migration_data() {
        QTest::addColumn<int>("version"); // -1: no rc_version entry
        QTest::addColumn<bool>("provider");
        QTest::addColumn<int>("expires");
        QTest::addColumn<int>("publishExpires");
        QTest::addColumn<bool>("route");
        QTest::addColumn<QString>("vantaAlgo");
        QTest::addColumn<QString>("contactUri");
        QTest::addColumn<bool>("videoStep");
        QTest::addColumn<int>("storedVersion");
        QTest::newRow("0 provider") << -1 << true << 300 << 120 << true << u"c25519"_s << u"ob"_s << true << 10;
        QTest::newRow("0 other domain") << -1 << false << 300 << 600 << false << u"c25519"_s << u"ob"_s << true << 10;
        QTest::newRow("6") << 6 << true << 300 << 600 << true << u"c25519"_s << u"ob"_s << true << 10;
        QTest::newRow("7") << 7 << true << 300 << 600 << false << QString() << u"ob"_s << true << 10;
        QTest::newRow("8") << 8 << true << 300 << 600 << false << QString() << u"ob"_s << true << 10;
        QTest::newRow("9") << 9 << true << 300 << 600 << false << QString() << u"ob"_s << false << 10;
        QTest::newRow("10") << 10 << true << 3600 << 600 << false << QString() << QString() << false << 10;
        QTest::newRow("11") << 11 << true << 3600 << 600 << false << QString() << QString() << false << 11;
    }

    // Migration by the stored layout version, on a real configuration and core.
    void migration() {
        QFETCH(int, version);
        QFETCH(bool, provider);
        QFETCH(int, expires);
        QFETCH(int, publishExpires);
        QFETCH(bool, route);
        QFETCH(QString, vantaAlgo);
        QFETCH(QString, contactUri);
        QFETCH(bool, videoStep);
        QFETCH(int, storedVersion);
        QByteArray rc = provider ? providerAccount()
                                 : QByteArray("[proxy_0]\nreg_identity=sip:bob@other.example\nreg_sendregister=0\n");
        if (version >= 0)
            rc += "[ui]\nrc_version=" + QByteArray::number(version) + "\n";
        writeConfig(rc);
        LogCapture logs;
        QVERIFY(start());
        const auto params = firstAccount();
        QCOMPARE(params->getExpires(), expires);
        QCOMPARE(params->getPublishExpires(), publishExpires);
        QCOMPARE(!params->getRoutesAddresses().empty(), route);
        if (route) {
            const auto first = params->getRoutesAddresses().front();
            QCOMPARE(first->getDomain(), std::string(kProvider));
            QCOMPARE(first->getTransport(), tavrel::TransportType::Tls);
        }
        QCOMPARE(QString::fromStdString(params->getVantaAlgo()), vantaAlgo);
        QCOMPARE(QString::fromStdString(params->getContactUriParameters()), contactUri);
        const QString contact = QString::fromStdString(params->getContactParameters());
        QCOMPARE(contact.contains(u"reg-id=1"_s), version < 10);
        QVERIFY(!contact.contains(u"message-expires"_s));

        const int effective = version < 0 ? 0 : version;
        if (provider && effective < 1) {
            QVERIFY(params->getConferenceFactoryAddress());
            QVERIFY(params->getAudioVideoConferenceFactoryAddress());
            QVERIFY(params->cpimInBasicChatRoomEnabled());
            QVERIFY(!params->rtpBundleEnabled()); // set by step 4, turned off by the wire defaults
        }
        if (!provider)
            QVERIFY(!params->getConferenceFactoryAddress());
        if (effective < 10)
            QCOMPARE(params->getAvpfMode(), tavrel::AVPFMode::Disabled);

        auto config = tavrel::Config::create(configFile().toStdString(), "");
        QCOMPARE(config->getInt("ui", "rc_version", -1), storedVersion);
        QCOMPARE(config->getInt("video", "automatically_accept_direction", -1) == 2, videoStep);

        QCOMPARE(logs.count(QtWarningMsg, u"is more recent than app rc file version"_s), version > 10 ? 1 : 0);
        QCOMPARE(logs.count(QtInfoMsg, u"Migrat"_s) > 0, version < 10);
    }

    // The iterate timer brings the core to On; the end of the SDK thread stops it.
    void startThenStopWithTheThread() {
        writeConfig("[ui]\nrc_version=10\n");
        QVERIFY(start());
        bool initialized = false;
        inSdk([&] { initialized = m_model.lock()->isInitialized(); });
        QVERIFY(initialized);
        QTRY_VERIFY([&] {
            tavrel::GlobalState state{};
            inSdk([&] { state = m_core->getGlobalState(); });
            return state == tavrel::GlobalState::On;
        }());
        m_thread->quit();
        QVERIFY(m_thread->wait(10000));
        m_thread.reset();
        QCOMPARE(m_core->getGlobalState(), tavrel::GlobalState::Off);
    }

    // The profile cannot be prepared: nothing is built, and the storage text explains why.
    void storageRefused() {
        QVERIFY(QDir().mkpath(configFile())); // a folder where the configuration file belongs
        QVERIFY(!start());
        QVERIFY(!m_core);
        inSdk([&] {
            auto model = m_model.lock();
            QVERIFY(!model->isInitialized());
            QVERIFY(!model->storageReady());
            QVERIFY(!model->storageFailureMessage().isEmpty());
            QVERIFY(model->startFailureMessage().isEmpty());
            QVERIFY(!model->findChild<NetworkReachabilityWatch *>());
        });
    }

    // The watch is built over the core; a missing backend is only logged.
    void networkWatchIsStarted() {
        writeConfig("[ui]\nrc_version=10\n");
        LogCapture logs;
        QVERIFY(start());
        inSdk([&] { QVERIFY(m_model.lock()->findChild<NetworkReachabilityWatch *>()); });
        QCOMPARE(logs.count(QtInfoMsg, u"Network watch: QNetworkInformation backend connected"_s) +
                     logs.count(QtWarningMsg,
                                u"Network watch: no QNetworkInformation backend; relying on the SDK's own network handling"_s),
                 1);
    }

    void interpretUrl() {
        writeConfig("[proxy_0]\nreg_identity=sip:alice@example.com\nreg_sendregister=0\n[ui]\nrc_version=10\n");
        QVERIFY(start());
        inSdk([&] {
            QVERIFY(!ToolModel::interpretUrl(QString()));
            auto plain = ToolModel::interpretUrl(u"bob"_s);
            QVERIFY(plain);
            QCOMPARE(plain->asStringUriOnly(), std::string("sip:bob@example.com"));
            // A blank after the scheme is rejected by the SDK, then retried without "sip".
            auto retried = ToolModel::interpretUrl(u"sip: carol@example.com"_s);
            QVERIFY(retried);
            QCOMPARE(retried->getUsername(), std::string("carol"));
            // No retry for the element in capitals.
            QVERIFY(!ToolModel::interpretUrl(u"SIP: carol@example.com"_s));
            QVERIFY(!ToolModel::interpretUrl(u"tel: carol@example.com"_s));
        });
    }
};

QTEST_GUILESS_MAIN(TestCoreModel)
#include "tst_CoreModel.moc"
