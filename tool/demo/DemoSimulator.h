// The simulated servers the demo program talks to, as the demo launcher hands them over; any thread.
// Only the demo program (rururarezov-demo) reads them (DemoSimulator.cpp); every other program
// links the answer "none" (DemoSimulatorOff.cpp), so no other can be pointed elsewhere or made to
// trust another certificate authority this way.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace DemoSimulator {

struct Servers {
    QUrl platform;           // the platform's REST origin (https)
    QString edgeListBaseUrl; // where edges.json and its signature lie, ending with "/"
    QString caFile;          // the simulator's certificate authority (PEM)
    QByteArray signingKey;   // the raw 32-byte Ed25519 key that signs the edge list and the update manifests
    QUrl updateBase;         // the release service's update base URL (https, path "/phone")
    // The demo SIP server's domain, the lines' domain (tests/support/sip/kamailio.cfg).
    QString sipDomain = QStringLiteral("127.0.0.1");
};

// The state folder of the running simulator, named by RURU_DEMO_SIMULATOR, read once: its
// sim.json and ca.pem. Nothing without the variable; a folder that does not hold a usable
// description ends the program, since a demo pointed half at the simulator would mislead.
const std::optional<Servers> &servers();

} // namespace DemoSimulator
