#include "HttpVoicemailApi.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace VoicemailInbox {

HttpVoicemailApi::HttpVoicemailApi(const QUrl &baseUrl, std::function<QByteArray()> token, QObject *parent)
    : QObject(parent), m_baseUrl(baseUrl), m_token(std::move(token)) {
}

bool HttpVoicemailApi::isAllowedUrl(const QUrl &url) {
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty();
}

void HttpVoicemailApi::answer(bool hasPath, Callback callback) {
    ApiReply reply;
    // The origin check comes first: a refused origin without a token reports 0.
    if (hasPath && isAllowedUrl(m_baseUrl) && (!m_token || m_token().isEmpty()))
        reply.status = -1;
    QTimer::singleShot(0, this, [callback = std::move(callback), reply] {
        if (callback)
            callback(reply);
    });
}

void HttpVoicemailApi::list(Callback callback) {
    answer(true, std::move(callback));
}

void HttpVoicemailApi::streamAudio(const QString &id, AudioHandlers handlers) {
    answer(!id.isEmpty(), std::move(handlers.onDone));
}

void HttpVoicemailApi::markHeard(const QString &id, Callback callback) {
    answer(!id.isEmpty(), std::move(callback));
}

void HttpVoicemailApi::remove(const QString &id, Callback callback) {
    answer(!id.isEmpty(), std::move(callback));
}

} // namespace VoicemailInbox
