// The update fetcher over HTTPS (https at every redirect hop, bounded size and time, no cache);
// GUI thread.
#pragma once

#include "IUpdateFetcher.h"

#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

class HttpUpdateFetcher : public IUpdateFetcher {
public:
    static constexpr qint64 MaxEnvelopeBytes = 131072;

    struct Options {
        QList<QSslCertificate> extraCaCertificates;  // trusted besides the system's
        int transferTimeoutMs = 60000;               // inactivity limit of every request
        int downloadTimeoutMs = 600000;              // total limit of a package download
        int manifestTimeoutMs = 60000;               // total limit of a manifest fetch
    };

    HttpUpdateFetcher();
    explicit HttpUpdateFetcher(Options options);
    ~HttpUpdateFetcher() override;

    void fetchManifest(const QUrl &url, ManifestDone done) override;
    void download(const QUrl &url, const QString &path, const QByteArray &expectedSha256, qint64 expectedSize,
                  Progress progress, DownloadDone done) override;
    void cancel() override;

    static bool isAllowedUrl(const QUrl &url);
    QNetworkRequest makeRequest(const QUrl &url) const;
    // Approves https redirect targets; any other sets the shared error and aborts the reply.
    void guardRedirects(QNetworkReply *reply, const std::shared_ptr<QString> &error);

private:
    Options m_options;
    // Receiver of every connection and delayed call: disconnecting a reply from it silences all
    // of that reply's handlers, and destroying it drops posted refusals.
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QList<QPointer<QNetworkReply>> m_inFlight;
};
