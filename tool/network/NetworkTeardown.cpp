#include "NetworkTeardown.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace NetworkTeardown {

void endTransfers(QNetworkAccessManager &network, QObject *context) {
    const QList<QNetworkReply *> replies = network.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies) {
        QObject::disconnect(reply, nullptr, context, nullptr);
        reply->abort();
        delete reply;
    }
    network.clearConnectionCache();
}

} // namespace NetworkTeardown
