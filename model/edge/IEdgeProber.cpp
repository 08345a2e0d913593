#include "IEdgeProber.h"

#include <QTcpSocket>
#include <QTimer>

void IEdgeProber::abortSocketProbes() {
    // A TLS probe's socket is a QTcpSocket too.
    for (QTcpSocket *socket : findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly)) {
        if (auto *timer = socket->findChild<QTimer *>())
            timer->stop();
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    }
}
