#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

// Stands in for the desktop browser: install it with QDesktopServices::setUrlHandler. The
// handler may be called in the SDK thread; the page is fetched in the stand-in's own thread, and
// redirects are followed by hand as a browser does (Qt does not follow an https page to an http
// address on its own), each hop trusting the extra certificates in `ca`.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    bool follow = true;
    QList<QUrl> opened;
    QList<QSslCertificate> ca;

public slots:
    void openUrl(const QUrl &url);

private:
    void visit(const QUrl &url);
    void get(const QUrl &url);

    QNetworkAccessManager m_nam;
};
