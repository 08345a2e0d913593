/*
 * Sends one GET on a path fixed at construction through the shared client and hands the reply on
 * as compact JSON bytes.
 */
#include "PlatformGetSource.h"

#include "tool/network/PlatformUrl.h"

#include <QJsonDocument>
#include <QTimer>

PlatformGetSource::PlatformGetSource(const QUrl &baseUrl, const QString &path, TokenFunction token,
                                     const Options &options, QObject *parent)
    : PlatformHttpClient(baseUrl, std::move(token), parent), m_path(path) {
    setCaCertificates(options.caCertificates);
    setTransferTimeoutMs(options.transferTimeoutMs);
}

QUrl PlatformGetSource::urlUnder(const QUrl &base, const QString &path) {
    QUrl url = base;
    QString basePath = base.path();
    // One trailing slash is dropped to keep the join single: "/tenant/" and "/api" give
    // "/tenant/api".
    if (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + path, QUrl::DecodedMode);
    return url;
}

bool PlatformGetSource::isAllowedUrl(const QUrl &url) {
    return PlatformUrl::isAllowed(url);
}

void PlatformGetSource::fetchReply(FetchCallback callback) {
    if (!isAllowedUrl(urlUnder(baseUrl(), m_path))) {
        // Deferred so that a refusal, like a real reply, arrives after fetch has returned; with
        // this object as context the timer lapses if the source goes first.
        QTimer::singleShot(0, this, [callback] { callback(false, QByteArray()); });
        return;
    }
    // The shared client answers without a token from the event loop as well.
    send("GET", m_path, {}, nullptr, [callback](bool ok, int, const QJsonObject &body) {
        // The client delivers a parsed object, so these bytes are written anew and may differ from
        // the server's in spacing and key order.
        callback(ok, ok ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray());
    });
}
