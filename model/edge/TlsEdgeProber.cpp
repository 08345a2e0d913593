#include "TlsEdgeProber.h"

#include "EdgePinVerifier.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace {
// Shared by the handlers of one probe; the first report wins.
struct TlsProbe {
    QPointer<QSslSocket> socket;
    QElapsedTimer stopwatch;
    bool done = false;
    qint64 connectMs = -1;
    QString code;
    quint64 requestId = 0;
    QStringList pins;
};
} // namespace

void TlsEdgeProber::probe(const Edge &edge, int timeoutMs, quint64 requestId) {
    auto *socket = new QSslSocket(this);
    auto *timer = new QTimer(socket);
    auto state = std::make_shared<TlsProbe>();
    state->socket = socket;
    state->code = edge.code;
    state->requestId = requestId;
    state->pins = edge.validPins();

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->setSslConfiguration(tls);

    const auto report = [this, state](bool ok) {
        if (state->done)
            return;
        state->done = true;
        const int latency = ok ? int(state->connectMs) : -1;
        if (state->socket) {
            state->socket->abort();
            state->socket->deleteLater();
        }
        emit finished(state->code, latency, qulonglong(state->requestId));
    };
    connect(socket, &QAbstractSocket::hostFound, socket, [state] { state->stopwatch.restart(); });
    connect(socket, &QAbstractSocket::connected, socket, [state] { state->connectMs = state->stopwatch.elapsed(); });
    connect(timer, &QTimer::timeout, socket, [report] { report(false); });
    connect(socket, &QSslSocket::encrypted, socket, [state, report] {
        const bool ok = state->socket && EdgePinVerifier::matches(state->socket->peerCertificate(), state->pins);
        report(ok);
    });
    connect(socket, &QAbstractSocket::errorOccurred, socket, [report] { report(false); });
    connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->ignoreSslErrors(); });

    state->stopwatch.start();
    timer->setSingleShot(true);
    timer->start(timeoutMs);
    socket->connectToHostEncrypted(edge.host, edge.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void TlsEdgeProber::cancel() {
    abortSocketProbes();
}
