// One HTTP request as the simulator saw it, copied out of the server's parser; any thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>

namespace sim {

struct SimRequest {
    QByteArray method;                            // upper case, e.g. "GET"
    QString path;                                 // the path as sent (percent-encoded)
    QStringList segments;                         // path segments, each percent-decoded
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers; // names as sent
    QByteArray body;
    bool secure = false;                          // arrived over TLS

    // First value of a header, name compared without case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The token of "Authorization: Bearer <token>"; empty when there is none.
    QByteArray bearer() const;
    // The body parsed as a JSON object; nullopt when it is not one.
    std::optional<QJsonObject> jsonObject() const;
    // The path segments match a pattern of segments where "*" matches any one segment.
    bool matches(const QStringList &pattern) const;
    // "GET /a/b?x=1" for logs and test messages.
    QString describe() const;

    static QStringList splitPath(const QString &encodedPath);
};

} // namespace sim
