/*
 * Records each address it is asked to open and, while follow is set, fetches it and walks its
 * redirects one request at a time.
 */
#include "tests/support/BrowserStandIn.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

void BrowserStandIn::openUrl(const QUrl &url) {
    // Queued, so the caller returns at once and opened is changed only in this object's thread.
    QMetaObject::invokeMethod(this, [this, url] { visit(url); }, Qt::QueuedConnection);
}

void BrowserStandIn::visit(const QUrl &url) {
    opened << url;
    if (follow)
        get(url);
}

void BrowserStandIn::get(const QUrl &url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(ca);
    request.setSslConfiguration(tls);
    QNetworkReply *reply = m_nam.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        // A relative target is resolved against the address just fetched; without a target the
        // chain ends.
        if (location.isValid())
            get(reply->url().resolved(location));
    });
}
