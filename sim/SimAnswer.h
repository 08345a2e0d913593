// One answer of the simulator and how it goes on the wire (delays, trickle, cut-off); any thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace sim {

struct SimAnswer {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Wire behaviour; all delays in milliseconds.
    int delayMs = 0;            // before the status line
    int bodyDelayMs = 0;        // between the header block and the body
    int trickleBytes = 0;       // > 0: the body goes out in pieces of this many bytes
    int trickleIntervalMs = 0;  // pause between two pieces
    qint64 truncateAt = -1;     // >= 0: Content-Length announces the whole body, only this many
                                // bytes are sent, then the connection is closed
    bool dropConnection = false;  // close the connection without any answer
    bool noContentLength = false; // send no Content-Length and close after the body

    static SimAnswer json(int status, const QJsonObject &object);
    // {"error": code, "message": message}, message left out when empty.
    static SimAnswer error(int status, const QString &code, const QString &message = {});
    static SimAnswer empty(int status);
    static SimAnswer bytes(int status, const QByteArray &contentType, const QByteArray &body);
    // A 302 (or other 3xx) to the given location.
    static SimAnswer redirect(const QByteArray &location, int status = 302);
    // A JSON object holding `object`'s members plus a "pad" string, exactly `size` bytes long
    // when `size` leaves room for it (else the plain object).
    static QByteArray paddedJson(const QJsonObject &object, qint64 size);

    SimAnswer &withHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
    // Reads the scripted form: {"status", "headers": {..}, "json" | "body" | "bodyBase64",
    // "bodySize", "delayMs", "bodyDelayMs", "trickleBytes", "trickleIntervalMs", "truncateAt",
    // "close", "noContentLength", "location"}.
    static SimAnswer fromJson(const QJsonObject &spec);

    static QByteArray reasonPhrase(int status);
};

} // namespace sim
