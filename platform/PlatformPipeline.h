// The request steps every platform client shares: the URL of an endpoint, the transfer rules and
// the reading of a finished reply; on the thread of the client that sends.
#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quillet::platform {

// What a reply handler sees: status 0 when no HTTP reply arrived (networkError then says why;
// it is 0 whenever a status arrived); ok when the body parsed as one JSON object.
struct PlatformReplyData {
    int status = 0;
    QJsonObject body;
    bool ok = false;
    int networkError = 0;

    // What a failed reply stands for: Network without a status, Server with a JSON object,
    // else Protocol.
    ErrorKind failureKind() const {
        if (status == 0)
            return ErrorKind::Network;
        return ok ? ErrorKind::Server : ErrorKind::Protocol;
    }
};

class PlatformPipeline {
public:
    static constexpr int kTransferTimeoutMs = 15000;

    // The base URL with its path replaced by the given (decoded) path; query and fragment stay.
    static QUrl endpointUrl(const QUrl &base, const QString &path);
    // The same with a path already percent-encoded (a per-call segment that must stay one).
    static QUrl encodedEndpointUrl(const QUrl &base, const QString &encodedPath);
    // A copy that always verifies the peer, whatever mode was given.
    static QSslConfiguration verifying(const QSslConfiguration &configuration);

    // Sends with the shared transfer rules: the TLS configuration when given, the 15000 ms
    // transfer time-out, redirects and cookies never handled for the caller, and for every verb
    // but GET the body streamed unbuffered with its Content-Length. Headers are the caller's.
    // The reply's body is held to PlatformReply::MaxBodyBytes.
    static QNetworkReply *send(QNetworkAccessManager &network, QNetworkRequest request, const QByteArray &verb,
                               const QByteArray &body, const std::optional<QSslConfiguration> &tls);
    // Reads a finished reply sent by send(): a body over the limit reads as status 0.
    static PlatformReplyData read(QNetworkReply *reply);
    // Disconnects the context from every reply the manager still has and aborts them.
    static void abandonAll(QNetworkAccessManager &network, QObject *context);
};

} // namespace quillet::platform
