/*
 * Checks how StartupPinState::resolve gets a peer's host, port and matching edge from an account,
 * with plain structs standing in for the SDK objects. A data row names a setup and the expected
 * peer; resolve() builds a FakeCore from it, fills in route and server where given, and compares
 * the three results. Host and port can be set while the edge is empty, so a known peer need not be
 * a listed edge.
 */
#include "model/edge/StartupPinState.h"

#include <QtTest>

#include <list>
#include <string>

using namespace Qt::StringLiterals;

namespace {
const QString kPin = QString::fromLatin1(QByteArray(32, '\x5a').toBase64());

// A core double with just what resolve reads.
struct FakeAddress {
    std::string uri;
    std::string asStringUriOnly() const { return uri; }
};
struct FakeParams {
    std::list<std::shared_ptr<FakeAddress>> routes;
    std::shared_ptr<FakeAddress> server;
    std::list<std::shared_ptr<FakeAddress>> getRoutesAddresses() const { return routes; }
    std::shared_ptr<FakeAddress> getServerAddress() const { return server; }
};
struct FakeAccount {
    std::shared_ptr<FakeParams> params;
    std::shared_ptr<FakeParams> getParams() const { return params; }
};
// The preferred account can be null while the list is filled; resolve then has to take the account
// from the list.
struct FakeCore {
    std::shared_ptr<FakeAccount> preferred;
    std::list<std::shared_ptr<FakeAccount>> accounts;
    std::shared_ptr<FakeAccount> getDefaultAccount() const { return preferred; }
    std::list<std::shared_ptr<FakeAccount>> getAccountList() const { return accounts; }
};

// The text is copied into the address, so the temporary byte array at the call may end with its
// statement.
std::shared_ptr<FakeAddress> address(const char *uri) {
    return uri ? std::make_shared<FakeAddress>(FakeAddress{uri}) : nullptr;
}

QList<Edge> edges() {
    Edge eu;
    eu.code = u"eu1"_s;
    eu.name = u"Madrid A"_s;
    eu.host = u"edge-eu1.example.com"_s;
    eu.port = 5061;
    eu.fallbackPort = 5071;
    eu.pins = {kPin};
    // As a copy of eu it shares both ports, so the "-" pin is what keeps an otherwise equal host
    // and port from matching.
    Edge placeholder = eu;
    placeholder.code = u"us1"_s;
    placeholder.host = u"edge-us1.example.com"_s;
    placeholder.pins = {u"-"_s};
    return {eu, placeholder};
}
} // namespace

// Which edge the configured account points to at start-up.
class TestStartupPinState : public QObject {
    Q_OBJECT

private slots:
    void resolve_data() {
        QTest::addColumn<QString>("setup"); // "none", "no account", "no params", or "default"/"first"
        QTest::addColumn<QString>("route");  // empty: none
        QTest::addColumn<QString>("server"); // empty: none
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("edge");
        QTest::newRow("no core") << u"none"_s << QString() << QString() << QString() << 0 << QString();
        QTest::newRow("no account") << u"no account"_s << QString() << QString() << QString() << 0 << QString();
        QTest::newRow("no parameters") << u"no params"_s << QString() << QString() << QString() << 0 << QString();
        // The host is matched without regard to case but returned as the URI spells it.
        QTest::newRow("route on the main port") << u"default"_s << u"sip:Edge-EU1.example.com:5061;transport=tls"_s
                                                << QString() << u"Edge-EU1.example.com"_s << 5061 << u"eu1"_s;
        // Covers two things at once: an account that is in the list but not the default, and a
        // match on the second port, 5071.
        QTest::newRow("route on the fallback port") << u"first"_s << u"sip:edge-eu1.example.com:5071;transport=tls"_s
                                                    << QString() << u"edge-eu1.example.com"_s << 5071 << u"eu1"_s;
        // A route settles the peer even when no edge has its host. The server address, which would
        // match eu1, is not used.
        QTest::newRow("route decides over server") << u"default"_s << u"sip:other.example.com:5061;transport=tls"_s
                                                   << u"sip:edge-eu1.example.com:5061;transport=tls"_s
                                                   << u"other.example.com"_s << 5061 << QString();
        QTest::newRow("server without route") << u"default"_s << QString()
                                              << u"sip:edge-eu1.example.com:5061;transport=tls"_s
                                              << u"edge-eu1.example.com"_s << 5061 << u"eu1"_s;
        // The peer is still reported in full; only the edge stays empty.
        QTest::newRow("placeholder-pinned edge") << u"default"_s << u"sip:edge-us1.example.com:5061;transport=tls"_s
                                                 << QString() << u"edge-us1.example.com"_s << 5061 << QString();
        // The host name belongs to eu1, but without a SIP scheme neither host nor port is taken
        // from the URI.
        QTest::newRow("route not a SIP URI") << u"default"_s << u"https://edge-eu1.example.com"_s << QString()
                                             << QString() << 0 << QString();
    }
    void resolve() {
        QFETCH(QString, setup);
        QFETCH(QString, route);
        QFETCH(QString, server);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, edge);
        // Stays null for "none", so resolve is also called without a core.
        std::shared_ptr<FakeCore> core;
        if (setup != u"none"_s) {
            core = std::make_shared<FakeCore>();
            if (setup != u"no account"_s) {
                auto account = std::make_shared<FakeAccount>();
                if (setup != u"no params"_s) {
                    account->params = std::make_shared<FakeParams>();
                    if (!route.isEmpty())
                        account->params->routes.push_back(address(route.toUtf8().constData()));
                    if (!server.isEmpty())
                        account->params->server = address(server.toUtf8().constData());
                }
                // The account is listed even without parameters, so resolve meets a null
                // getParams() result.
                core->accounts.push_back(account);
                if (setup != u"first"_s)
                    core->preferred = account;
            }
        }
        const StartupPinState::Peer peer = StartupPinState::resolve(core, edges());
        QCOMPARE(peer.host, host);
        QCOMPARE(int(peer.port), port);
        // An empty code stands for no edge, which lets one string column cover both outcomes.
        QCOMPARE(peer.edge ? peer.edge->code : QString(), edge);
    }
};

QTEST_GUILESS_MAIN(TestStartupPinState)
#include "tst_StartupPinState.moc"
