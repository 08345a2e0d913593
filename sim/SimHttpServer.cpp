#include "sim/SimHttpServer.h"

#include <QHttpServerRequest>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace sim {

SimHttpServer::SimHttpServer(Handler handler, QObject *parent)
    : QAbstractHttpServer(parent), m_handler(std::move(handler)) {}

SimRequest SimHttpServer::copyRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    SimRequest r;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: r.method = "GET"; break;
    case QHttpServerRequest::Method::Put: r.method = "PUT"; break;
    case QHttpServerRequest::Method::Delete: r.method = "DELETE"; break;
    case QHttpServerRequest::Method::Post: r.method = "POST"; break;
    case QHttpServerRequest::Method::Head: r.method = "HEAD"; break;
    case QHttpServerRequest::Method::Options: r.method = "OPTIONS"; break;
    case QHttpServerRequest::Method::Patch: r.method = "PATCH"; break;
    case QHttpServerRequest::Method::Connect: r.method = "CONNECT"; break;
    case QHttpServerRequest::Method::Trace: r.method = "TRACE"; break;
    default: r.method = "UNKNOWN"; break;
    }
    const QUrl url = request.url();
    r.path = url.path(QUrl::FullyEncoded);
    if (r.path.isEmpty()) r.path = QStringLiteral("/");
    r.segments = SimRequest::splitPath(r.path);
    r.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    r.headers = request.headers();
    r.body = request.body();
    auto *ssl = qobject_cast<QSslSocket *>(socket);
    r.secure = ssl && ssl->isEncrypted();
    return r;
}

bool SimHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    const SimRequest copy = copyRequest(request, socket);
    const SimAnswer answer = m_handler(copy);
    QPointer<QTcpSocket> guarded(socket);
    const bool head = copy.method == "HEAD";
    if (answer.delayMs > 0) {
        QTimer::singleShot(answer.delayMs, socket, [guarded, answer, head] { writeAnswer(guarded, answer, head); });
    } else {
        writeAnswer(guarded, answer, head);
    }
    return true;
}

void SimHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    writeAnswer(QPointer<QTcpSocket>(socket), SimAnswer::error(404, QStringLiteral("not_found")), false);
}

void SimHttpServer::writeAnswer(QPointer<QTcpSocket> socket, const SimAnswer &answer, bool head) {
    if (!socket) return;
    if (answer.dropConnection) {
        socket->abort();
        return;
    }
    QByteArray block = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                       SimAnswer::reasonPhrase(answer.status) + "\r\n";
    bool hasLength = false;
    for (const auto &h : answer.headers) {
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0) hasLength = true;
        block += h.first + ": " + h.second + "\r\n";
    }
    const bool noBodyStatus = answer.status == 204 || answer.status == 304 || answer.status < 200;
    const bool closeAfter = answer.noContentLength || answer.truncateAt >= 0;
    if (!hasLength && !answer.noContentLength && !noBodyStatus)
        block += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (closeAfter) block += "Connection: close\r\n";
    block += "\r\n";
    socket->write(block);

    QByteArray body = (head || noBodyStatus) ? QByteArray() : answer.body;
    if (answer.truncateAt >= 0 && answer.truncateAt < body.size()) body.truncate(answer.truncateAt);
    if (answer.bodyDelayMs > 0) {
        QTimer::singleShot(answer.bodyDelayMs, socket.data(),
                           [socket, answer, body, closeAfter] { writeBody(socket, answer, body, closeAfter); });
    } else {
        writeBody(socket, answer, body, closeAfter);
    }
}

void SimHttpServer::writeBody(QPointer<QTcpSocket> socket, const SimAnswer &answer, QByteArray body,
                              bool closeAfter) {
    if (!socket) return;
    if (answer.trickleBytes > 0 && body.size() > answer.trickleBytes) {
        socket->write(body.left(answer.trickleBytes));
        body.remove(0, answer.trickleBytes);
        QTimer::singleShot(answer.trickleIntervalMs, socket.data(),
                           [socket, answer, body, closeAfter] { writeBody(socket, answer, body, closeAfter); });
        return;
    }
    socket->write(body);
    if (closeAfter) socket->disconnectFromHost();
}

} // namespace sim
