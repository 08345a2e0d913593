// Ends what an access manager still has going before the manager itself goes; the manager's thread.
#pragma once

class QNetworkAccessManager;
class QObject;

namespace NetworkTeardown {
// Cuts the handlers the context connected to each reply of the manager (the owner they report
// to is going, and aborting emits finished), aborts and deletes the replies, then clears the
// connection cache, which ends the connections and Qt's network thread while the manager is
// whole. Left to the manager's destructor, the connection of a transfer cut short (a TLS session
// in the middle of its handshake) stayed allocated until the process ended.
void endTransfers(QNetworkAccessManager &network, QObject *context);
} // namespace NetworkTeardown
