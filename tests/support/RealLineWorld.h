// The real SIP world of a core owner's end-to-end test: a throw-away CA the owner is told to
// trust, kamailio over TLS in front of sipp far parties on UDP, and the agent's line; test thread.
#pragma once

#include "tests/support/KamailioServer.h"
#include "tests/support/TestCertificates.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavrel {
class Account;
class Core;
} // namespace tavrel

// The owner's policy holds as in the program (TLS only, SRTP mandatory, certificates checked
// against the edges' CA): the CA is handed over through the Paths test hook, kamailio's
// certificate is one it signs for 127.0.0.1, and every call leaves over the line's TLS route
// to kamailio, which relays it on UDP to the far party's address. Kamailio knows the users
// "alice" (the agent) and "bob" (a far party calling in, password bobPassword()).
class RealLineWorld {
public:
    ~RealLineWorld();
    // False, with the reason in error(), when the certificates or kamailio cannot be had;
    // folder must exist and stay until stop(). Kamailio knows the parties too: far ends that
    // register under their user (a phone number, say) and are reached by it.
    bool start(const QString &folder, const QList<KamailioServer::User> &parties = {});
    // Stops kamailio by its pid and gives the packaged CA back to the owner.
    void stop();

    // The profile's configuration: the real engine on loopback.
    static QByteArray tavrelrc();
    // Adds the agent's line to the core (SDK thread): registered over TLS at kamailio, which is
    // its outbound route too. Null when the core refuses it.
    std::shared_ptr<tavrel::Account> addLine(tavrel::Core &core) const;
    // sipp's scenario for a far party behind kamailio that answers with SRTP keyed by the
    // offer's own SDES key: the answer keeps kamailio's Record-Route, so that the ACK and the
    // BYE come back over the line's TLS route.
    static QString answeringScenario();
    // The same with the answer's media line given (its SDES key may name the offer's as [$key]),
    // for a far party whose RTP port is a socket of the test.
    static QString answeringScenario(const QString &media);
    // A far party listening at that UDP port, reached through kamailio.
    static QString farAddress(quint16 port);
    // sipp's arguments and remote to call the agent as "bob" through kamailio with
    // tests/support/sip/demo-caller.xml (SRTP offer, the proxy's challenge answered).
    QStringList callerArguments() const;
    QString kamailioUdpAddress() const;
    static QString callerScenarioFile();
    static QString bobPassword() { return QStringLiteral("bobpw123"); }

    KamailioServer &kamailio() { return m_kamailio; }
    const TestCertificates &certificates() const { return m_certificates; }
    QString error() const { return m_error; }

private:
    TestCertificates m_certificates;
    KamailioServer m_kamailio;
    QString m_error;
    bool m_started = false;
};
