// A blocking HTTP(S) client for the simulator's tests: one request, wait, the whole reply.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QSslCertificate>
#include <QUrl>

using HeaderList = QList<QPair<QByteArray, QByteArray>>;
inline QPair<QByteArray, QByteArray> hdr(const QByteArray &name, const QByteArray &value) { return {name, value}; }

struct SimReply {
    int status = 0;
    QByteArray body;
    HeaderList headers;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    QByteArray header(const QByteArray &name) const;
    QJsonObject json() const;
};

class SimHttpClient {
public:
    // Trusts the given CAs only (besides nothing else: the system store is left out).
    explicit SimHttpClient(const QList<QSslCertificate> &ca = {});
    SimReply send(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
                  const HeaderList &headers = {});
    SimReply get(const QUrl &url, const HeaderList &headers = {}) { return send("GET", url, {}, headers); }
    SimReply postJson(const QUrl &url, const QJsonObject &body, HeaderList headers = {});

    static HeaderList bearer(const QByteArray &token);

private:
    QNetworkAccessManager m_network;
    QList<QSslCertificate> m_ca;
};
