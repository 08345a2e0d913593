// HTTP/1.1 front of the simulator over one or more listeners (plain or TLS); hands every parsed
// request to one handler and writes its answer with the asked wire behaviour. Lives on the
// simulator's thread.
#pragma once

#include "sim/SimAnswer.h"
#include "sim/SimRequest.h"

#include <QAbstractHttpServer>
#include <QPointer>

#include <functional>

class QTcpSocket;

namespace sim {

class SimHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<SimAnswer(const SimRequest &)>;
    explicit SimHttpServer(Handler handler, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    static SimRequest copyRequest(const QHttpServerRequest &request, QTcpSocket *socket);
    static void writeAnswer(QPointer<QTcpSocket> socket, const SimAnswer &answer, bool head);
    static void writeBody(QPointer<QTcpSocket> socket, const SimAnswer &answer, QByteArray body,
                          bool closeAfter);

    Handler m_handler;
};

} // namespace sim
