// One request to the call-centre platform with the session token of the moment; GUI thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

// The common ground of the platform's REST clients: the bearer token is asked for at every
// request and never kept; without one, or with a base URL that is not https with a host
// (PlatformUrl), nothing is sent and the request fails.
class PlatformHttpClient : public QObject {
    Q_OBJECT

public:
    // Asked at every request; an empty answer means there is no platform session.
    using TokenFunction = std::function<QByteArray()>;
    // ok: status 2xx and a body that PlatformReply::read takes (one JSON object, or empty, within
    // its size limit); body: that object, empty when the body was refused. status: 0 when nothing
    // was sent or the transfer failed.
    using Done = std::function<void(bool ok, int status, const QJsonObject &body)>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    PlatformHttpClient(const QUrl &baseUrl, TokenFunction token, QObject *parent = nullptr);
    // Aborts and frees the requests still in flight; their done is not called.
    ~PlatformHttpClient() override;

    QUrl baseUrl() const { return m_baseUrl; }
    // Extra certificate authorities trusted beside the system's.
    void setCaCertificates(const QList<QSslCertificate> &certificates) { m_caCertificates = certificates; }
    QList<QSslCertificate> caCertificates() const { return m_caCertificates; }
    int transferTimeoutMs() const { return m_transferTimeoutMs; }
    void setTransferTimeoutMs(int ms) { m_transferTimeoutMs = ms; }

    // Sends verb to path (below the base URL's path) with the query and, for a non-null body, the
    // body as JSON. done runs later in this thread, exactly once, unless the client goes first;
    // without a token it runs with (false, 0) and nothing is sent.
    void send(const QByteArray &verb, const QString &path, const QUrlQuery &query, const QJsonObject *body,
              Done done, const Headers &headers = {});

    // Requests sent whose transfer has not ended yet; one the application's shutdown cut
    // (NetworkTeardown) is no longer among them, though its answer handler never ran.
    int pendingRequests() const;

    // The URL of a path below the base URL.
    QUrl urlFor(const QString &path, const QUrlQuery &query = {}) const;

private:
    QUrl m_baseUrl;
    TokenFunction m_token;
    QList<QSslCertificate> m_caCertificates;
    int m_transferTimeoutMs = 5000;
    QNetworkAccessManager m_network;
};
