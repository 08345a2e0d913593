// The voicemail inbox's client of the platform's voicemail REST service; GUI thread.
// PLACEHOLDER of the voicemail inbox's REST client: it applies the client's refusals (an origin
// that is not https with a host, or an empty id: status 0; no session token: status -1) and
// sends nothing yet; every other request also ends with status 0. The client proper comes with
// the voicemail inbox behind the same interface.
#pragma once

#include "IVoicemailApi.h"

#include <QObject>
#include <QUrl>

namespace VoicemailInbox {

class HttpVoicemailApi : public QObject, public IVoicemailApi {
    Q_OBJECT

public:
    // token: asked at each request for the platform session token (empty: none).
    HttpVoicemailApi(const QUrl &baseUrl, std::function<QByteArray()> token, QObject *parent = nullptr);

    // Valid, scheme "https" and a host.
    static bool isAllowedUrl(const QUrl &url);

    void list(Callback callback) override;
    void streamAudio(const QString &id, AudioHandlers handlers) override;
    void markHeard(const QString &id, Callback callback) override;
    void remove(const QString &id, Callback callback) override;

    QUrl baseUrl() const { return m_baseUrl; }

private:
    // The status the request ends with, answered on the next turn of the event loop.
    void answer(bool hasPath, Callback callback);

    QUrl m_baseUrl;
    std::function<QByteArray()> m_token;
};

} // namespace VoicemailInbox
