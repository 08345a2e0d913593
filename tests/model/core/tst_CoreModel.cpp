#include "model/core/CoreModel.h"
#include "model/edge/EdgeTlsPinning.h"
#include "sdk/TlsCertificateCheck.h"
#include "model/logger/LoggerModel.h"
#include "model/tool/ToolModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "tool/network/NetworkReachabilityWatch.h"
#include "tool/paths/Paths.h"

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

class TestCoreModel : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    std::shared_ptr<const tavrel::AccountParams> firstAccount() {
        std::shared_ptr<const tavrel::AccountParams> params;
        inSdk([&] { params = m_core->getAccountList().front()->getParams()->clone(); });
        return params;
    }

private slots:
    void init() { QVERIFY(makeProfile(u"ruruapp"_s)); }

    void cleanup() {
        QVERIFY(stopOwnThread());
        // The thread-finished handler released the singleton and, with it, the owner.
        QVERIFY(!CoreModel::getInstance());
        QVERIFY(m_ownModel.expired());
        m_core.reset();
    }

    void secondCreateReturnsTheFirst() {
        auto first = createInOwnThread(u"a"_s);
        QThread other;
        auto second = CoreModel::create(u"b"_s, &other);
        QCOMPARE(second, first);
        QCOMPARE(CoreModel::getInstance(), first);
        QCOMPARE(first->thread(), m_ownThread.get());
    }

    // A configuration that asks for UDP and trusts servers by chain alone starts TLS-only with
    // the host name checked; the forced keys land in the real file.
    void forcedKeysAreWrittenIntoTheFile() {
        QVERIFY(writeTavrelrc("[sip]\nsip_port=5060\nsip_tls_port=0\nverify_server_cn=0\nsave_auth_info=1\n"
                              "media_encryption=none\n[misc]\nconfig-uri=https://provisioning.example/rc\n"));
        QVERIFY(startInOwnThread());
        auto config = tavrel::Config::create(tavrelrcPath().toStdString(), "");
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
        QVERIFY(writeTavrelrc(providerAccount() + "[ui]\nrc_version=10\n"));
        QVERIFY(startInOwnThread());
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

    // Chat follows [ui] disable_chat_feature (off unless set to 0): while off the core refuses
    // every MESSAGE but, while [ui] disable_meetings_feature is 0, meeting invitations. The
    // rooms and messages are kept in the profile's message history.
    void chatFollowsItsSetting() {
        QVERIFY(writeTavrelrc(providerAccount() + "[ui]\nrc_version=10\ndisable_chat_feature=0\n"));
        QVERIFY(startInOwnThread());
        inSdk([&] {
            QVERIFY(m_core->chatEnabled());
            QVERIFY(!m_core->meetingInvitationsWithoutChatEnabled());
            QCOMPARE(QString::fromStdString(m_core->getConfig()->getString("storage", "uri", "")),
                     Paths::getMessageHistoryFilePath());
            m_core->getConfig()->setInt("ui", "disable_chat_feature", 1);
            CoreModel::getInstance()->applyChatFeature();
            QVERIFY(!m_core->chatEnabled());
            QVERIFY(!m_core->meetingInvitationsEnabled());
            m_core->getConfig()->setInt("ui", "disable_meetings_feature", 0);
            CoreModel::getInstance()->applyChatFeature();
            QVERIFY(!m_core->chatEnabled());
            QVERIFY(m_core->meetingInvitationsEnabled());
            m_core->getConfig()->setInt("ui", "disable_meetings_feature", 1);
            CoreModel::getInstance()->applyChatFeature();
            QVERIFY(!m_core->meetingInvitationsEnabled());
        });
    }

    // A pinned edge does not turn the host-name check off for the whole core: every other
    // server still needs its name, and the stack asks the per-connection rule.
    void pinnedEdgeKeepsHostNamesForOthers() {
        EdgeTlsPinning::setExpectedPeer(u"edge.example.com"_s, 5061,
                                        {QString::fromLatin1(QByteArray(32, '\x11').toBase64())});
        QVERIFY(writeTavrelrc(providerAccount() + "[ui]\nrc_version=10\n"));
        QVERIFY(startInOwnThread());
        bool verifyCn = false;
        inSdk([&] {
            m_ownModel.lock()->enforceSecurityPolicy();
            verifyCn = m_core->isVerifyServerCn();
        });
        EdgeTlsPinning::clearExpectedPeer();
        QVERIFY(verifyCn);
        QVERIFY(tavrel::TlsCertificateCheck::isInstalled());
        QVERIFY(!tavrel::TlsCertificateCheck::accept({"sip.example.org", 5061, true, false, std::string(32, '\x11')}));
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
        QVERIFY(writeTavrelrc(rc));
        LogCapture logs;
        QVERIFY(startInOwnThread());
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

        auto config = tavrel::Config::create(tavrelrcPath().toStdString(), "");
        QCOMPARE(config->getInt("ui", "rc_version", -1), storedVersion);
        QCOMPARE(config->getInt("video", "automatically_accept_direction", -1) == 2, videoStep);
        // The video step hands the core a policy built from the [video] keys, whose accept
        // switch defaults to on, not only the direction key.
        std::shared_ptr<tavrel::VideoActivationPolicy> policy;
        inSdk([&] { policy = m_core->getVideoActivationPolicy(); });
        QVERIFY(policy);
        QCOMPARE(policy->getAutomaticallyAccept(), videoStep);
        QVERIFY(!policy->getAutomaticallyInitiate());
        QCOMPARE(policy->getAutomaticallyAcceptDirection(),
                 videoStep ? tavrel::MediaDirection::RecvOnly : tavrel::MediaDirection::SendRecv);

        QCOMPARE(logs.count(QtWarningMsg, u"is more recent than app rc file version"_s), version > 10 ? 1 : 0);
        QCOMPARE(logs.count(QtInfoMsg, u"Migrat"_s) > 0, version < 10);
    }

    // The iterate timer brings the core to On; the end of the SDK thread stops it.
    void startThenStopWithTheThread() {
        QVERIFY(writeTavrelrc("[ui]\nrc_version=10\n"));
        QVERIFY(startInOwnThread());
        bool initialized = false;
        inSdk([&] { initialized = m_ownModel.lock()->isInitialized(); });
        QVERIFY(initialized);
        QTRY_VERIFY([&] {
            tavrel::GlobalState state{};
            inSdk([&] { state = m_core->getGlobalState(); });
            return state == tavrel::GlobalState::On;
        }());
        QVERIFY(stopOwnThread());
        QCOMPARE(m_core->getGlobalState(), tavrel::GlobalState::Off);
    }

    // Once the core is On, the account manager's pages named in an account's section become
    // the account's custom parameters; an account without them keeps none. The SDK answers On
    // before its listeners hear of it: the owner imports when it hears, at a later iteration.
    void settingsPagesAreImportedWhenOn() {
        QVERIFY(writeTavrelrc("[proxy_0]\nreg_identity=sip:alice@example.com\nreg_sendregister=0\n"
                              "durvani_call_forwarding_settings_url=https://pages.example.com/forward\n"
                              "durvani_voicemail_settings_url=https://pages.example.com/voicemail\n"
                              "[proxy_1]\nreg_identity=sip:bob@example.com\nreg_sendregister=0\n"
                              "[ui]\nrc_version=10\n"));
        QVERIFY(startInOwnThread());
        QTRY_VERIFY(inSdk([&] { return m_core->getGlobalState() == tavrel::GlobalState::On; }));
        const auto pages = [&] {
            QStringList found;
            inSdk([&] {
                for (const auto &account : m_core->getAccountList())
                    for (const char *key : {"durvani_call_forwarding_settings_url", "durvani_voicemail_settings_url"})
                        found << QString::fromStdString(account->getParams()->getCustomParam(key));
            });
            return found;
        };
        QTRY_COMPARE(pages(), (QStringList{u"https://pages.example.com/forward"_s,
                                           u"https://pages.example.com/voicemail"_s, QString(), QString()}));
    }

    // The profile cannot be prepared: nothing is built, and the storage text explains why.
    void storageRefused() {
        QVERIFY(QDir().mkpath(tavrelrcPath())); // a folder where the configuration file belongs
        QVERIFY(!startInOwnThread());
        QVERIFY(!m_core);
        inSdk([&] {
            auto model = m_ownModel.lock();
            QVERIFY(!model->isInitialized());
            QVERIFY(!model->storageReady());
            QVERIFY(!model->storageFailureMessage().isEmpty());
            QVERIFY(model->startFailureMessage().isEmpty());
            QVERIFY(!model->findChild<NetworkReachabilityWatch *>());
        });
    }

    // The watch is built over the core; a missing backend is only logged.
    void networkWatchIsStarted() {
        QVERIFY(writeTavrelrc("[ui]\nrc_version=10\n"));
        LogCapture logs;
        QVERIFY(startInOwnThread());
        inSdk([&] { QVERIFY(m_ownModel.lock()->findChild<NetworkReachabilityWatch *>()); });
        QCOMPARE(logs.count(QtInfoMsg, u"Network watch: QNetworkInformation backend connected"_s) +
                     logs.count(QtInfoMsg,
                                u"Network watch: no QNetworkInformation backend; relying on the SDK's own network handling"_s),
                 1);
    }

    void interpretUrl() {
        QVERIFY(writeTavrelrc("[proxy_0]\nreg_identity=sip:alice@example.com\nreg_sendregister=0\n[ui]\nrc_version=10\n"));
        QVERIFY(startInOwnThread());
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
