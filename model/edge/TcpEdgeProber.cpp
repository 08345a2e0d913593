#include "TcpEdgeProber.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {
struct TcpProbe {
    QPointer<QTcpSocket> socket;
    QElapsedTimer stopwatch;
    bool done = false;
    QString code;
    quint64 requestId = 0;
};
} // namespace

void TcpEdgeProber::probe(const Edge &edge, int timeoutMs, quint64 requestId) {
    auto *socket = new QTcpSocket(this);
    auto *timer = new QTimer(socket);
    auto state = std::make_shared<TcpProbe>();
    state->socket = socket;
    state->code = edge.code;
    state->requestId = requestId;

    const auto report = [this, state](bool ok) {
        if (state->done)
            return;
        state->done = true;
        const int latency = ok ? int(state->stopwatch.elapsed()) : -1;
        if (state->socket) {
            state->socket->abort();
            state->socket->deleteLater();
        }
        emit finished(state->code, latency, qulonglong(state->requestId));
    };
    connect(timer, &QTimer::timeout, socket, [report] { report(false); });
    connect(socket, &QAbstractSocket::connected, socket, [report] { report(true); });
    connect(socket, &QAbstractSocket::errorOccurred, socket, [report] { report(false); });

    state->stopwatch.start();
    timer->setSingleShot(true);
    timer->start(timeoutMs);
    socket->connectToHost(edge.host, edge.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void TcpEdgeProber::cancel() {
    abortSocketProbes();
}
