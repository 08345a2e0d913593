// The voicemail inbox's client of the platform's voicemail REST service: list, mark heard,
// delete, and the streamed audio of one message; GUI thread.
#pragma once

#include "IVoicemailApi.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

class QNetworkReply;

namespace VoicemailInbox {

class HttpVoicemailApi : public QObject, public IVoicemailApi {
    Q_OBJECT

public:
    struct Options {
        // Trusted beside the system's authorities (tests, private platforms).
        QList<QSslCertificate> caCertificates;
        // Transfer time-outs: how long no byte may move.
        int jsonTimeoutMs = 15000;
        int audioTimeoutMs = 20000;
        qint64 audioMaxBytes = 26214400;
        qint64 jsonMaxBytes = 4194304;
    };
    enum class Verb { Get = 0, Post = 1, Delete = 2 };

    // token: asked at each request for the platform session token (empty: none, nothing sent).
    HttpVoicemailApi(const QUrl &baseUrl, std::function<QByteArray()> token, QObject *parent = nullptr);
    HttpVoicemailApi(const QUrl &baseUrl, std::function<QByteArray()> token, Options options,
                     QObject *parent = nullptr);
    ~HttpVoicemailApi() override;
    HttpVoicemailApi(const HttpVoicemailApi &) = delete;
    HttpVoicemailApi &operator=(const HttpVoicemailApi &) = delete;

    // Valid, scheme "https" and a host.
    static bool isAllowedUrl(const QUrl &url);

    // Every callback comes later, never inside the call, and never once this object is gone.
    void list(Callback callback) override;
    void streamAudio(const QString &id, AudioHandlers handlers) override;
    void markHeard(const QString &id, Callback callback) override;
    void remove(const QString &id, Callback callback) override;

    QUrl baseUrl() const { return m_baseUrl; }
    // Requests sent whose transfer has not ended yet.
    int pendingRequests() const;

private:
    // The reply, or null when the request was refused (the callback is then scheduled with
    // status 0 for a refused origin or path, -1 without a token).
    QNetworkReply *send(Verb verb, const QString &path, int timeoutMs, const Callback &callback);
    void request(Verb verb, const QString &path, Callback callback);

    QUrl m_baseUrl;
    std::function<QByteArray()> m_token;
    Options m_options;
    QNetworkAccessManager m_network;
};

} // namespace VoicemailInbox
