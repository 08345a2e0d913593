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

// A GUI-thread manager whose owner may go only after the application object (a child of it):
// endAll() ends its transfers while the application is whole. Qt's network thread of a manager
// ended later closes its kept-alive TLS connections after the application is gone, which sets
// Qt's TLS backend up again and connects it to the missing application. The manager leaves the
// list when it is destroyed.
void endWithApplication(QNetworkAccessManager &network, QObject *context);
// endTransfers for each of those managers still there; the application's clean-up, once no
// event loop runs any more (a transfer still going then would be cut by its owner's end anyway).
void endAll();
} // namespace NetworkTeardown
