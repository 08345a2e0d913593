#include "HttpUpdateFetcher.h"

#include "tool/network/NetworkTeardown.h"
#include "tool/network/PlatformUrl.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
constexpr int MaxRedirects = 5;

// The text reported for a failed reply: a shared error (redirect, size, time, write), a check
// made after the transfer, the network library's text, or the unexpected HTTP status.
QString replyError(QNetworkReply *reply, const std::shared_ptr<QString> &error, const QString &fallback) {
    if (error && !error->isEmpty())
        return *error;
    if (!fallback.isEmpty())
        return fallback;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status == 200)
        return reply->errorString();
    return u"HTTP status %1"_s.arg(status);
}
} // namespace

HttpUpdateFetcher::HttpUpdateFetcher() : HttpUpdateFetcher(Options()) {}

HttpUpdateFetcher::HttpUpdateFetcher(Options options)
    : m_options(std::move(options)), m_context(std::make_unique<QObject>()),
      m_manager(std::make_unique<QNetworkAccessManager>()) {
    m_manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    NetworkTeardown::endWithApplication(*m_manager, m_context.get());
}

HttpUpdateFetcher::~HttpUpdateFetcher() {
    cancel();
}

bool HttpUpdateFetcher::isAllowedUrl(const QUrl &url) {
    return PlatformUrl::isAllowed(url);
}

QNetworkRequest HttpUpdateFetcher::makeRequest(const QUrl &url) const {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(m_options.transferTimeoutMs);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!m_options.extraCaCertificates.isEmpty())
        tls.addCaCertificates(m_options.extraCaCertificates);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    return request;
}

void HttpUpdateFetcher::guardRedirects(QNetworkReply *reply, const std::shared_ptr<QString> &error) {
    QObject::connect(reply, &QNetworkReply::redirected, m_context.get(), [reply, error](const QUrl &target) {
        if (isAllowedUrl(target)) {
            emit reply->redirectAllowed();
            return;
        }
        *error = u"refused redirect to a non-https URL"_s;
        reply->abort();
    });
}

void HttpUpdateFetcher::fetchManifest(const QUrl &url, ManifestDone done) {
    if (!isAllowedUrl(url)) {
        QTimer::singleShot(0, m_context.get(), [done] { done(false, {}, u"refused: not an https URL"_s); });
        return;
    }
    QNetworkReply *reply = m_manager->get(makeRequest(url));
    m_inFlight.append(reply);
    const auto error = std::make_shared<QString>();
    const auto body = std::make_shared<QByteArray>();
    guardRedirects(reply, error);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, m_context.get(), [reply, error] {
        *error = u"manifest download timed out"_s;
        reply->abort();
    });
    timer->start(m_options.manifestTimeoutMs);
    QObject::connect(reply, &QIODevice::readyRead, m_context.get(), [reply, error, body] {
        if (!error->isEmpty())
            return;
        body->append(reply->readAll());
        if (body->size() > MaxEnvelopeBytes) {
            *error = u"manifest larger than %1 bytes"_s.arg(MaxEnvelopeBytes);
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, m_context.get(), [this, reply, error, body, done] {
        m_inFlight.removeAll(reply);
        QObject::disconnect(reply, nullptr, m_context.get(), nullptr);
        reply->deleteLater();
        if (error->isEmpty() && reply->isOpen())
            body->append(reply->readAll());
        if (error->isEmpty() && body->size() > MaxEnvelopeBytes)
            *error = u"manifest larger than %1 bytes"_s.arg(MaxEnvelopeBytes);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!error->isEmpty() || status != 200 || reply->error() != QNetworkReply::NoError) {
            done(false, {}, replyError(reply, error, QString()));
            return;
        }
        done(true, *body, QString());
    });
}

void HttpUpdateFetcher::download(const QUrl &url, const QString &path, const QByteArray &expectedSha256,
                                 qint64 expectedSize, Progress progress, DownloadDone done) {
    const auto post = [this, done](const QString &text) {
        QTimer::singleShot(0, m_context.get(), [done, text] { done(false, text); });
    };
    if (!isAllowedUrl(url))
        return post(u"refused: not an https URL"_s);
    if (expectedSize < 1)
        return post(u"invalid expected size"_s);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    auto file = std::make_shared<std::unique_ptr<QSaveFile>>(std::make_unique<QSaveFile>(path));
    if (!(*file)->open(QIODevice::WriteOnly))
        return post(u"cannot write %1"_s.arg(path));

    QNetworkReply *reply = m_manager->get(makeRequest(url));
    m_inFlight.append(reply);
    const auto error = std::make_shared<QString>();
    const auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
    const auto received = std::make_shared<qint64>(0);
    guardRedirects(reply, error);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, m_context.get(), [reply, error] {
        *error = u"download timed out"_s;
        reply->abort();
    });
    timer->start(m_options.downloadTimeoutMs);

    // Streams what arrived into the hash and the save file; stops the transfer at the first
    // byte past the declared size or at a failed write.
    const auto drain = [reply, error, file, hash, received, expectedSize] {
        if (!error->isEmpty() || !*file || !reply->isOpen())
            return;
        const QByteArray chunk = reply->readAll();
        *received += chunk.size();
        if (*received > expectedSize) {
            *error = u"download is larger than the declared %1 bytes"_s.arg(expectedSize);
        } else {
            hash->addData(chunk);
            if ((*file)->write(chunk) != chunk.size())
                *error = u"cannot write the download: %1"_s.arg((*file)->errorString());
        }
        if (!error->isEmpty()) {
            (*file)->cancelWriting();
            file->reset();
            reply->abort();
        }
    };
    QObject::connect(reply, &QIODevice::readyRead, m_context.get(), [drain, progress, error, received, expectedSize] {
        drain();
        // A failed drain aborted the reply, whose end has already reported.
        if (progress && error->isEmpty())
            progress(*received, expectedSize);
    });
    QObject::connect(reply, &QNetworkReply::finished, m_context.get(),
                     [this, reply, drain, error, file, hash, received, expectedSize, expectedSha256, path, done] {
                         m_inFlight.removeAll(reply);
                         QObject::disconnect(reply, nullptr, m_context.get(), nullptr);
                         reply->deleteLater();
                         drain();
                         const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                         QString failure;
                         if (error->isEmpty() && status == 200 && reply->error() == QNetworkReply::NoError) {
                             if (*received != expectedSize)
                                 failure = u"download size %1 differs from the declared %2"_s.arg(*received).arg(
                                     expectedSize);
                             else if (hash->result().toHex() != expectedSha256.toLower())
                                 failure = u"SHA-256 of the download does not match the manifest"_s;
                             else if (!(*file)->commit())
                                 failure = u"cannot save the download: %1"_s.arg((*file)->errorString());
                             else {
                                 file->reset();
                                 done(true, QString());
                                 return;
                             }
                         }
                         const QString text = replyError(reply, error, failure);
                         if (*file) {
                             (*file)->cancelWriting();
                             file->reset();
                         }
                         QFile::remove(path);
                         done(false, text);
                     });
}

void HttpUpdateFetcher::cancel() {
    const QList<QPointer<QNetworkReply>> replies = std::exchange(m_inFlight, {});
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (!reply)
            continue;
        QObject::disconnect(reply, nullptr, m_context.get(), nullptr);
        reply->abort();
        reply->deleteLater();
    }
}
