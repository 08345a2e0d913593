// OpenID Connect sign-in against the platform simulator's provider, started the way the SDK
// starts it (a bearer challenge to the core owner), with a stand-in browser that follows the
// provider's redirect to the local listener. Covers the granted flow with PKCE and a client
// secret, refused authorization servers and endpoints, broken discovery documents, and that
// every failure gives the SDK's request up and no token reaches the log.
#include "model/auth/OIDCModel.h"
#include "sdk/TestControl.h"
#include "sim/PlatformSim.h"
#include "tests/support/AppProgram.h"
#include "tests/support/BrowserStandIn.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/CrossThreadSpy.h"
#include "tests/support/TestSupport.h"
#include "tool/Utils.h"
#include "tool/paths/Paths.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

class TestOIDCModel : public QObject, public CoreModelFixture {
    Q_OBJECT

    sim::PlatformSim m_sim;
    BrowserStandIn m_browser;

    // Neither a log file nor the configuration file holds the secret.
    void noSecretOnDisk(const QByteArray &secret) {
        const QStringList files = filesContaining(Paths::getLogsDirPath(), secret);
        QVERIFY2(files.isEmpty(), qPrintable(files.join(u", "_s)));
        QVERIFY2(!readFileBytes(tavrelrcPath()).contains(secret), "secret in the configuration");
    }

    void setConfig(const char *key, const QString &value) {
        inSdk([&] { m_core->getConfig()->setString("app", key, value.toStdString()); });
    }
    std::list<std::string> aborted() {
        return inSdk([&] { return tavrel::TestControl::abortedAuthentications(m_core); });
    }
    // The credential of the user as the core holds it after the flow, or null.
    std::shared_ptr<const tavrel::AuthInfo> stored(const std::string &user) {
        return inSdk([&] {
            std::shared_ptr<const tavrel::AuthInfo> found;
            for (const auto &info : m_core->getAuthInfoList())
                if (info->getUsername() == user && info->getAccessToken())
                    found = info;
            return found;
        });
    }
    void challenge(const std::string &user, const QString &server) {
        inSdk([&] {
            auto info = tavrel::AuthInfo::create(user, "", "", "", "sim", "sip.sim.test");
            info->setAuthorizationServer(server.toStdString());
            m_model->onAuthenticationRequested(m_core, info, tavrel::AuthMethod::Bearer);
        });
    }
    QUrl issuerWith(const QString &query) const {
        QUrl url = m_sim.oidcIssuer();
        url.setQuery(query);
        return url;
    }

private slots:
    void initTestCase() {
        m_sim.loadDemo();
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_sim.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);
        m_sim.world().oidcClaims = QJsonObject{{u"preferred_username"_s, u"ana@sip.sim.test"_s}};
        m_sim.world().oidcClients.append({u"confidential"_s, u"s3cret-Value"_s});
        QDesktopServices::setUrlHandler(u"https"_s, &m_browser, "openUrl");
        QVERIFY(startCoreModel(u"rurutestoidc"_s, "[ui]\nrc_version=10\n"));
    }

    void init() {
        m_browser.follow = true;
        m_browser.opened.clear();
        m_sim.clearRequests();
        setConfig(OIDCModel::IssuerKey, m_sim.oidcIssuer().toString());
    }

    void cleanup() { waitSdkIdle(); }

    void cleanupTestCase() {
        QDesktopServices::unsetUrlHandler(u"https"_s);
        stopCoreModel();
        App::getInstance()->clean();
    }

    // The whole road: discovery, browser, redirect to the loopback listener, token request
    // with the PKCE verifier the provider checks itself, and the tokens in the core.
    void grant_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("claimsJson");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("scope");
        QTest::newRow("preferred username with domain")
            << u"client_id=rururarezov&scope=openid profile"_s << u"{\"preferred_username\":\"ana@sip.sim.test\"}"_s
            << u"ana"_s << u"openid profile"_s;
        QTest::newRow("sip identity wins")
            << u"client_id=rururarezov"_s
            << u"{\"sip_identity\":\"sip:bo@sip.sim.test\",\"preferred_username\":\"other\"}"_s << u"bo"_s
            << u"offline_access"_s;
        QTest::newRow("username claim")
            << u"client_id=rururarezov&scope=openid"_s << u"{\"username\":\"cy\"}"_s << u"cy"_s << u"openid"_s;
    }
    void grant() {
        QFETCH(QString, query);
        QFETCH(QString, claimsJson);
        QFETCH(QString, user);
        QFETCH(QString, scope);
        m_sim.world().oidcClaims = QJsonDocument::fromJson(claimsJson.toUtf8()).object();
        CrossThreadSpy added(m_model.get(), &CoreModel::bearerAccountAdded);
        QVERIFY(added.isValid());
        LogCapture logs;
        const std::string challenged = "challenged-" + user.toStdString();
        const auto abortedBefore = aborted().size();
        challenge(challenged, issuerWith(query).toString());
        QVERIFY(!added.isEmpty() || added.wait(20000)); // it may have come during challenge()
        QCOMPARE(m_browser.opened.size(), 1);

        const auto authorize = m_sim.requestsTo(u"/oidc/authorize"_s);
        QCOMPARE(authorize.size(), 1);
        const QUrl redirect(authorize.first().query.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
        QCOMPARE(redirect.host(), u"127.0.0.1"_s);
        QCOMPARE(authorize.first().query.queryItemValue(u"code_challenge_method"_s), u"S256"_s);
        QVERIFY(!authorize.first().query.queryItemValue(u"code_challenge"_s).isEmpty());
        QCOMPARE(authorize.first().query.queryItemValue(u"scope"_s, QUrl::FullyDecoded), scope);
        QCOMPARE(m_sim.requestsTo(u"/oidc/token"_s).size(), 1);

        const auto info = stored(user.toStdString());
        QVERIFY(info);
        const QString access = QString::fromStdString(info->getAccessToken()->getToken());
        QCOMPARE(Utils::decodeJwtPayload(access).value(u"aud"_s).toString(), u"rururarezov"_s);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QVERIFY(info->getAccessToken()->getExpirationTime() > now);
        QVERIFY(info->getRefreshToken());
        QCOMPARE(info->getRefreshToken()->getExpirationTime(), info->getAccessToken()->getExpirationTime());
        QCOMPARE(QString::fromStdString(info->getTokenEndpointUri()), m_sim.oidcIssuer().toString() + u"/token"_s);
        QCOMPARE(info->getClientId(), std::string("rururarezov"));
        QCOMPARE(aborted().size(), abortedBefore);
        // Tokens never reach the log, its files or the configuration.
        for (const QString &line : logs.lines())
            QVERIFY2(!line.contains(access.left(40)), qPrintable(line));
        noSecretOnDisk(access.right(40).toUtf8());
    }

    // A confidential client: the secret of the core's credential for that client reaches the
    // provider's token endpoint (the provider refuses the exchange without it), and the log
    // never shows it.
    void clientSecret_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("granted");
        QTest::newRow("secret known") << u"s3cret-Value"_s << true;
        QTest::newRow("wrong secret") << u"not-it"_s << false;
    }
    void clientSecret() {
        QFETCH(QString, secret);
        QFETCH(bool, granted);
        m_sim.world().oidcClaims = QJsonObject{{u"preferred_username"_s, u"dee"_s}};
        inSdk([&] {
            auto holder = tavrel::AuthInfo::create("client-holder", "", "", "", "oidc", "sim");
            holder->setClientId("confidential");
            holder->setClientSecret(secret.toStdString());
            m_core->addAuthInfo(holder);
        });
        CrossThreadSpy added(m_model.get(), &CoreModel::bearerAccountAdded);
        CrossThreadSpy failed(m_model.get(), &CoreModel::timeoutTimerStopped);
        LogCapture logs;
        const auto abortedBefore = aborted().size();
        challenge("secret-user", issuerWith(u"client_id=confidential"_s).toString());
        if (granted) {
            QVERIFY(!added.isEmpty() || added.wait(20000)); // it may have come during challenge()
            QVERIFY(stored("dee"));
            QCOMPARE(aborted().size(), abortedBefore);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(aborted().size() == abortedBefore + 1, 20000);
            QCOMPARE(added.size(), 0);
        }
        QCOMPARE(m_sim.requestsTo(u"/oidc/token"_s).size() >= 1, true);
        for (const QString &line : logs.lines())
            QVERIFY2(!line.contains(secret), qPrintable(line));
        noSecretOnDisk(secret.toUtf8());
        inSdk([&] {
            for (const auto &info : m_core->getAuthInfoList())
                if (info->getUsername() == "client-holder")
                    m_core->removeAuthInfo(info);
        });
    }

    // A challenge may name only the configured issuer, over https: anything else is refused
    // before a single request leaves, the failure is relayed and the SDK's request given up.
    void refusedServer_data() {
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<QString>("server");
        const QString https = m_sim.oidcIssuer().toString();
        QUrl plain = m_sim.httpUrl();
        plain.setPath(u"/oidc"_s);
        QUrl otherPath = m_sim.oidcIssuer();
        otherPath.setPath(u"/elsewhere"_s);
        QUrl otherHost = m_sim.oidcIssuer();
        otherHost.setHost(u"localhost"_s);
        QTest::newRow("plain http issuer") << plain.toString() << plain.toString();
        QTest::newRow("other path") << https << otherPath.toString();
        QTest::newRow("other host") << https << otherHost.toString();
        QTest::newRow("no issuer configured") << QString() << https;
        QTest::newRow("user info") << https << QString(https).replace(u"https://"_s, u"https://x@"_s);
    }
    void refusedServer() {
        QFETCH(QString, issuer);
        QFETCH(QString, server);
        setConfig(OIDCModel::IssuerKey, issuer);
        CrossThreadSpy failed(m_model.get(), &CoreModel::oidcRequestFailed);
        QVERIFY(failed.isValid());
        const auto abortedBefore = aborted().size();
        challenge("refused-user", server);
        QVERIFY(!failed.isEmpty() || failed.wait(30000)); // it may have come during challenge()
        QCOMPARE(failed.first().first().toString(), u"Authorization server refused"_s);
        QTRY_COMPARE(aborted().size(), abortedBefore + 1);
        QCOMPARE(aborted().back(), "refused-user " + server.toStdString());
        QVERIFY(m_sim.requests().isEmpty());
        QVERIFY(m_browser.opened.isEmpty());
    }

    // Broken or foreign discovery documents end the flow with their text, once, and give the
    // SDK's request up; nothing is opened in the browser.
    void discovery_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const QByteArray base = m_sim.oidcIssuer().toString().toUtf8();
        QTest::newRow("empty") << QByteArray() << u"OIDC reply is empty !"_s;
        QTest::newRow("not json") << QByteArray("<html>") << u"OIDC reply is empty !"_s;
        QTest::newRow("array") << QByteArray("[1,2]") << u"No authorization endpoint found in OpenID configuration"_s;
        QTest::newRow("no token endpoint") << QByteArray("{\"authorization_endpoint\":\"" + base + "/authorize\"}")
                                           << u"No token endpoint found in OpenID configuration"_s;
        QTest::newRow("foreign token endpoint")
            << QByteArray("{\"authorization_endpoint\":\"" + base +
                          "/authorize\",\"token_endpoint\":\"https://attacker.sim.test/token\"}")
            << u"Authorization server refused"_s;
        QTest::newRow("plain authorization endpoint")
            << QByteArray("{\"authorization_endpoint\":\"" + m_sim.httpUrl().toString().toUtf8() +
                          "/oidc/authorize\",\"token_endpoint\":\"" + base + "/token\"}")
            << u"Authorization server refused"_s;
    }
    void discovery() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        m_sim.script().next("GET", u"/oidc/.well-known/openid-configuration"_s,
                            sim::SimAnswer::bytes(200, "application/json", body));
        CrossThreadSpy failed(m_model.get(), &CoreModel::oidcRequestFailed);
        const auto abortedBefore = aborted().size();
        challenge("discovery-user", m_sim.oidcIssuer().toString());
        QVERIFY(!failed.isEmpty() || failed.wait(30000)); // it may have come during challenge()
        QCOMPARE(failed.first().first().toString(), error);
        QTRY_COMPARE(aborted().size(), abortedBefore + 1);
        QVERIFY(m_browser.opened.isEmpty());
        QVERIFY(m_sim.requestsTo(u"/oidc/token"_s).isEmpty());
    }

    // The user never comes back from the browser: abandoning the flow stops the count-down,
    // closes the listener and gives the SDK's request up exactly once.
    void abandoned() {
        m_browser.follow = false;
        CrossThreadSpy stopped(m_model.get(), &CoreModel::timeoutTimerStopped);
        const auto abortedBefore = aborted().size();
        challenge("slow-user", issuerWith(u"client_id=rururarezov"_s).toString());
        QTRY_COMPARE_WITH_TIMEOUT(m_browser.opened.size(), 1, 20000);
        const QUrl redirect(QUrlQuery(m_browser.opened.first()).queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
        QVERIFY(redirect.port() > 0);
        inSdk([&] { emit m_model->forceOidcTimeout(); });
        QTRY_VERIFY(!stopped.isEmpty());
        QTRY_COMPARE(aborted().size(), abortedBefore + 1);
        // The listener is closed: the late redirect finds nobody.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
        QVERIFY(!probe.waitForConnected(2000));
        inSdk([&] { emit m_model->forceOidcTimeout(); });
        waitSdkIdle();
        QCOMPARE(aborted().size(), abortedBefore + 1);
    }

    // The configured port is used, on the loopback address only; a taken port fails at once.
    void listenerPort() {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        setConfig(OIDCModel::PortKey, QString::number(taken.serverPort()));
        const auto abortedBefore = aborted().size();
        LogCapture logs;
        challenge("port-user", issuerWith(u"client_id=rururarezov"_s).toString());
        QCOMPARE(logs.count(QtWarningMsg, u"OAuthHttpServerReplyHandler is not listening on port"_s), 1);
        QCOMPARE(aborted().size(), abortedBefore + 1);
        QVERIFY(m_sim.requests().isEmpty());
        const quint16 port = taken.serverPort();
        taken.close();
        setConfig(OIDCModel::PortKey, QString::number(port));
        m_browser.follow = false;
        challenge("port-user2", issuerWith(u"client_id=rururarezov"_s).toString());
        QTRY_COMPARE_WITH_TIMEOUT(m_browser.opened.size(), 1, 20000);
        const QUrl redirect(QUrlQuery(m_browser.opened.first()).queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
        QCOMPARE(redirect.port(), int(port));
        QCOMPARE(redirect.host(), u"127.0.0.1"_s);
        inSdk([&] { emit m_model->forceOidcTimeout(); });
        setConfig(OIDCModel::PortKey, u"0"_s);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestOIDCModel>(argc, argv);
}

#include "tst_OIDCModel.moc"
