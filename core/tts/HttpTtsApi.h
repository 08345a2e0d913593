// The platform's text-to-speech and greeting REST client over HTTPS; GUI thread.
#pragma once

#include "TtsApi.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

class QNetworkReply;

// Knows endpoints, headers, time-outs and the wording of a failed exchange; reads no reply body
// beyond telling JSON from WAV, keeps no state between requests and retries nothing.
class HttpTtsApi : public QObject, public Tts::Api {
    Q_OBJECT

public:
    using TokenFunction = std::function<QByteArray()>;

    struct Options {
        // Trusted beside the system's authorities (tests, the demo's simulator).
        QList<QSslCertificate> caCertificates;
        // Transfer time-outs: how long no byte may move.
        int lookupTimeoutMs = 20000;
        int actionTimeoutMs = 45000;
    };
    enum class Method { Get = 0, Post = 1, Put = 2 };

    // Replies are cut at this size.
    static constexpr qint64 MaxBodyBytes = 16777216;

    // token: asked at every request for the platform session token (empty: nothing is sent).
    HttpTtsApi(const QUrl &baseUrl, TokenFunction token, QObject *parent = nullptr);
    HttpTtsApi(const QUrl &baseUrl, TokenFunction token, Options options, QObject *parent = nullptr);
    // Pending requests end without a callback.
    ~HttpTtsApi() override;

    QUrl baseUrl() const { return m_baseUrl; }
    // Valid, scheme "https" and a host.
    static bool isAllowedUrl(const QUrl &url);
    // The base URL with its path replaced by path; a '?' in path starts the query.
    QUrl urlFor(const QString &path) const;

    void voices(Callback callback) override;
    void preview(const QString &text, const QString &voice, const QString &language, Callback callback) override;
    void dropMessage(const QString &text, const QString &voice, const QString &language, Callback callback) override;
    void greetingState(const QString &type, Callback callback) override;
    void applyGreeting(const QString &type, const QString &text, const QString &voice, const QString &language,
                       const QString &idempotencyKey, Callback callback) override;
    void revertGreeting(const QString &type, const QString &idempotencyKey, Callback callback) override;
    void removeGreeting(const QString &type, const QString &idempotencyKey, Callback callback) override;

    // The user's sentence for a finished exchange (empty when it succeeded).
    static QString messageFor(int status, int networkError, const QJsonObject &json);

private:
    void send(Method method, const QString &path, const QByteArray &body, const QByteArray &idempotencyKey,
              int timeoutMs, bool wantWav, Callback callback);
    void refuseLater(int networkError, const QString &message, Callback callback);
    void finished(QNetworkReply *reply, const QByteArray &body, const Callback &callback);

    QUrl m_baseUrl;
    TokenFunction m_token;
    Options m_options;
    QNetworkAccessManager m_network;
};
