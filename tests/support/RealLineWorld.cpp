/*
 * Sets up the server side of a call test: certificates first, then a kamailio that uses them, then
 * a registered line for alice. addLine() and kamailioUdpAddress() read kamailio's ports, so they
 * need a successful start(). The other methods supply scenarios, addresses and arguments for the
 * far party, bob.
 */
#include "tests/support/RealLineWorld.h"

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tool/paths/Paths.h"

#include <QDir>

using namespace Qt::StringLiterals;

RealLineWorld::~RealLineWorld() {
    stop();
}

bool RealLineWorld::start(const QString &folder, const QList<KamailioServer::User> &parties) {
    const QString certificateFolder = folder + u"/certificates"_s;
    if (!QDir().mkpath(certificateFolder) || !m_certificates.make(certificateFolder)) {
        m_error = m_certificates.error();
        return false;
    }
    const QString kamailioFolder = folder + u"/kamailio"_s;
    if (!QDir().mkpath(kamailioFolder)) {
        m_error = u"cannot make "_s + kamailioFolder;
        return false;
    }
    // The line dials a number as user@127.0.0.1, without a port: for kamailio to look the
    // party up rather than relay to port 5060, that address is its own too.
    if (!parties.isEmpty())
        m_kamailio.setAliases({u"127.0.0.1:5060"_s});
    // alice and bob are in every set of users. alice's password has to equal the one addLine()
    // gives the core.
    const QList<KamailioServer::User> users =
        QList<KamailioServer::User>{{u"alice"_s, u"alicepw1"_s}, {u"bob"_s, bobPassword()}} + parties;
    if (!m_kamailio.start(kamailioFolder, users, m_certificates.serverChain(), m_certificates.serverKey())) {
        m_error = m_kamailio.error();
        return false;
    }
    // Set only once kamailio runs, so a failed start() leaves the path alone; m_started tells
    // stop() whether there is something to reset.
    Paths::setEdgeCaFileForTests(m_certificates.caFile());
    m_started = true;
    return true;
}

void RealLineWorld::stop() {
    m_kamailio.stop();
    if (m_started)
        Paths::setEdgeCaFileForTests({});
    m_started = false;
}

QByteArray RealLineWorld::tavrelrc() {
    return "[sip]\nengine=real\nbind_address=127.0.0.1\n[ui]\nrc_version=10\n";
}

std::shared_ptr<tavrel::Account> RealLineWorld::addLine(tavrel::Core &core) const {
    using tavrel::Address;
    // The identity carries no port, so the route, marked ;lr for loose routing, is what takes
    // requests to kamailio's TLS port.
    const std::string edge = "sip:127.0.0.1:" + std::to_string(m_kamailio.tlsPort()) + ";transport=tls";
    auto params = core.createAccountParams();
    params->setIdentityAddress(Address::parse("sip:alice@127.0.0.1"));
    params->setServerAddress(Address::parse(edge));
    params->setRoutesAddresses({Address::parse(edge + ";lr")});
    params->setExpires(600);
    params->enableRegister(true);
    // Added before the account, so the credentials are there when its registration is challenged.
    core.addAuthInfo(tavrel::Factory::get()->createAuthInfo("alice", "", "alicepw1", "", "", "127.0.0.1"));
    auto account = core.createAccount(params);
    // Zero means the account was accepted; otherwise the default account is left as it was.
    if (core.addAccount(account) != 0)
        return nullptr;
    core.setDefaultAccount(account);
    return account;
}

QString RealLineWorld::answeringScenario() {
    return answeringScenario(u"m=audio [media_port] RTP/SAVP 8\na=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:[$key]"_s);
}

QString RealLineWorld::answeringScenario(const QString &media) {
    // The leading :: picks the free function; without it this overload would call itself.
    QString scenario = ::answeringScenario(media);
    // The first answer is the INVITE's 200, which makes the dialog.
    const QString callId = u"[last_Call-ID:]\n"_s;
    // indexOf() finds the first such line, and the header goes in right below it. With
    // Record-Route copied into the 200, the caller sends later requests of the dialog through
    // kamailio too.
    scenario.insert(scenario.indexOf(callId) + callId.size(), u"[last_Record-Route:]\n"_s);
    return scenario;
}

QString RealLineWorld::farAddress(quint16 port) {
    return u"sip:bob@127.0.0.1:%1;transport=udp"_s.arg(port);
}

// SIPp options: -s is the user to call, -key fills [caller] in the scenario, and -au and -ap
// answer the digest challenge.
QStringList RealLineWorld::callerArguments() const {
    return {u"-s"_s, u"alice"_s, u"-key"_s, u"caller"_s, u"bob"_s, u"-au"_s, u"bob"_s, u"-ap"_s, bobPassword()};
}

QString RealLineWorld::kamailioUdpAddress() const {
    return u"127.0.0.1:"_s + QString::number(m_kamailio.port());
}

QString RealLineWorld::callerScenarioFile() {
    return QStringLiteral(RURU_SIP_PEERS_DIR) + u"/demo-caller.xml"_s;
}
