#include "NetworkTeardown.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace NetworkTeardown {
namespace {
struct Ended {
    QPointer<QNetworkAccessManager> network;
    QPointer<QObject> context;
};

// GUI thread only, as the managers it lists.
QList<Ended> &endedWithApplication() {
    static QList<Ended> managers;
    return managers;
}
} // namespace

void endTransfers(QNetworkAccessManager &network, QObject *context) {
    const QList<QNetworkReply *> replies = network.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies) {
        QObject::disconnect(reply, nullptr, context, nullptr);
        reply->abort();
        delete reply;
    }
    network.clearConnectionCache();
}

void endWithApplication(QNetworkAccessManager &network, QObject *context) {
    QList<Ended> &managers = endedWithApplication();
    managers.removeIf([](const Ended &entry) { return entry.network.isNull(); });
    managers.append({&network, context});
}

void endAll() {
    // Taken out first: ending a transfer runs no handler of ours, but the list stays ours alone.
    const QList<Ended> managers = std::exchange(endedWithApplication(), {});
    for (const Ended &entry : managers)
        if (entry.network)
            endTransfers(*entry.network, entry.context);
}

} // namespace NetworkTeardown
