/*
 * Sends the voicemail REST calls with a bearer token and reports each outcome as an ApiReply. send
 * checks the URL and token and builds the request; when it returns null it has already scheduled
 * the answer, so its callers just return. request collects a JSON body whole, while streamAudio
 * hands blocks on as they arrive. Both abort a transfer that exceeds its size cap, and both turn a
 * success status into 0 when the transfer broke off.
 */
#include "HttpVoicemailApi.h"

#include "Contract.h"

#include "tool/network/NetworkTeardown.h"
#include "tool/network/PlatformUrl.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace VoicemailInbox {

namespace {
bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

int httpStatus(QNetworkReply *reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // 0 stands for no HTTP answer at all, such as a failed connection.
    return status.isValid() ? status.toInt() : 0;
}

QString contentType(QNetworkReply *reply) {
    return QString::fromLatin1(reply->rawHeader("Content-Type"));
}
} // namespace

HttpVoicemailApi::HttpVoicemailApi(const QUrl &baseUrl, std::function<QByteArray()> token, QObject *parent)
    : HttpVoicemailApi(baseUrl, std::move(token), Options(), parent) {
}

HttpVoicemailApi::HttpVoicemailApi(const QUrl &baseUrl, std::function<QByteArray()> token, Options options,
                                   QObject *parent)
    : QObject(parent), m_baseUrl(baseUrl), m_token(std::move(token)), m_options(std::move(options)) {
    NetworkTeardown::endWithApplication(m_network, this);
}

HttpVoicemailApi::~HttpVoicemailApi() {
    // Answers still on their way are dropped (their callbacks belong to the inbox that is going),
    // and the transfers and connections end while the access manager is whole.
    NetworkTeardown::endTransfers(m_network, this);
}

int HttpVoicemailApi::pendingRequests() const {
    int running = 0;
    // Replies are children of their access manager, and finished ones stay so until deleteLater
    // runs, hence the isRunning check.
    for (const QNetworkReply *reply : m_network.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly))
        running += reply->isRunning() ? 1 : 0;
    return running;
}

bool HttpVoicemailApi::isAllowedUrl(const QUrl &url) {
    return PlatformUrl::isAllowed(url);
}

QNetworkReply *HttpVoicemailApi::send(Verb verb, const QString &path, int timeoutMs, const Callback &callback) {
    QUrl url = m_baseUrl;
    // The path arrives percent-encoded, and this mode keeps it so: the id "a/b" stays "a%2Fb",
    // where the default mode would encode the percent sign again.
    url.setPath(path, QUrl::TolerantMode);
    QByteArray token = m_token ? m_token() : QByteArray();
    const auto refuse = [this, callback](int status) {
        ApiReply reply;
        reply.status = status;
        // Answering from the event loop keeps the callback from running inside the caller's own
        // call, and the timer's context object drops it once this object is gone.
        QTimer::singleShot(0, this, [callback, reply] {
            if (callback)
                callback(reply);
        });
    };
    // The origin check comes first: a refused origin without a token reports 0.
    if (path.isEmpty() || !isAllowedUrl(url)) {
        refuse(0);
        return nullptr;
    }
    if (token.isEmpty()) {
        refuse(-1);
        return nullptr;
    }
    QNetworkRequest request(url);
    // A redirect is not followed, so the token goes only to the URL checked above; the caller sees
    // the 3xx status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // This limits the time without any bytes moving, not the whole transfer, so a long download
    // may outlast it.
    request.setTransferTimeout(timeoutMs);
    request.setRawHeader("Authorization", "Bearer " + token);
    token.fill('\0');
    const bool audio = verb == Verb::Get && path.endsWith(u"/audio"_s);
    request.setRawHeader("Accept", audio ? "audio/*" : "application/json");
    if (!m_options.caCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Added to the default authorities, which stay accepted.
        tls.addCaCertificates(m_options.caCertificates);
        request.setSslConfiguration(tls);
    }
    switch (verb) {
    case Verb::Get:
        return m_network.get(request);
    case Verb::Post:
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        return m_network.post(request, QByteArray());
    case Verb::Delete:
        return m_network.deleteResource(request);
    }
    return nullptr;
}

void HttpVoicemailApi::request(Verb verb, const QString &path, Callback callback) {
    QNetworkReply *reply = send(verb, path, m_options.jsonTimeoutMs, callback);
    if (!reply)
        return;
    const qint64 cap = m_options.jsonMaxBytes;
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, tooLarge, cap](qint64 received, qint64 total) {
        // Either size can trip the cap: with a cap of 1000, an announced 5000 aborts at the first
        // progress signal. An unknown total is -1, which leaves the received count to decide.
        if (*tooLarge || qMax(received, total) <= cap)
            return;
        *tooLarge = true;
        // abort emits finished before it returns, so the flag has to be set first for the handler
        // below to see it.
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, tooLarge, cap, callback = std::move(callback)] {
        ApiReply result;
        if (!*tooLarge) {
            result.status = httpStatus(reply);
            result.contentType = contentType(reply);
            // A 200 whose connection broke midway becomes 0, so a truncated body never passes for
            // a whole one. Other statuses, such as 404, are kept but their body is not read.
            if (isSuccess(result.status)) {
                if (reply->error() == QNetworkReply::NoError)
                    result.body = reply->read(cap);
                else
                    result.status = 0;
            }
        }
        // Deferred because this handler runs inside a signal of the reply itself.
        reply->deleteLater();
        if (callback)
            callback(result);
    });
}

void HttpVoicemailApi::list(Callback callback) {
    request(Verb::Get, Contract::listPath(), std::move(callback));
}

void HttpVoicemailApi::markHeard(const QString &id, Callback callback) {
    request(Verb::Post, id.isEmpty() ? QString() : Contract::heardPath(id), std::move(callback));
}

void HttpVoicemailApi::remove(const QString &id, Callback callback) {
    // An empty id becomes an empty path, which send refuses with status 0; itemPath would
    // otherwise aim the DELETE at the list path with a trailing slash.
    request(Verb::Delete, id.isEmpty() ? QString() : Contract::itemPath(id), std::move(callback));
}

void HttpVoicemailApi::streamAudio(const QString &id, AudioHandlers handlers) {
    // Shared because the handlers are needed by several lambdas that outlive this call.
    auto shared = std::make_shared<AudioHandlers>(std::move(handlers));
    const Callback done = [shared](const ApiReply &reply) {
        if (shared->onDone)
            shared->onDone(reply);
    };
    QNetworkReply *reply = send(Verb::Get, id.isEmpty() ? QString() : Contract::audioPath(id),
                                m_options.audioTimeoutMs, done);
    if (!reply)
        return;
    struct State {
        bool started = false;
        bool aborted = false;
        qint64 received = 0;
    };
    auto state = std::make_shared<State>();
    const qint64 cap = m_options.audioMaxBytes;
    const auto readAvailable = [reply, state, shared, cap] {
        // The body of an error answer, or bytes left after an abort, are drained here and never
        // reach onChunk as audio.
        if (!isSuccess(httpStatus(reply)) || state->aborted) {
            reply->readAll();
            return;
        }
        // onStart comes once, before the first chunk, and is skipped when the announced length is
        // already over the cap.
        if (!state->started) {
            state->started = true;
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            const qint64 total = length.isValid() ? length.toLongLong() : -1;
            if (total > cap) {
                state->aborted = true;
                reply->abort();
                return;
            }
            if (shared->onStart)
                shared->onStart(contentType(reply), total);
        }
        const QByteArray block = reply->readAll();
        if (block.isEmpty())
            return;
        state->received += block.size();
        // The running count covers an unknown length: with a cap of 1000 and 600 received, a block
        // of 500 makes 1100, so that block is dropped. Earlier blocks have been passed on by then.
        if (state->received > cap) {
            state->aborted = true;
            reply->abort();
            return;
        }
        if (shared->onChunk)
            shared->onChunk(block);
    };
    connect(reply, &QNetworkReply::readyRead, this, readAvailable);
    connect(reply, &QNetworkReply::finished, this, [reply, state, readAvailable, done] {
        ApiReply result;
        // After an abort made here, the result stays a default ApiReply.
        if (!state->aborted) {
            // Picks up bytes not yet signalled, and gives a successful but empty body its onStart
            // before onDone. This last read can itself pass the cap, which is why the flag is
            // tested again below.
            readAvailable();
            result.status = httpStatus(reply);
            result.contentType = contentType(reply);
            if (isSuccess(result.status) && (reply->error() != QNetworkReply::NoError || state->aborted))
                result.status = 0;
        }
        reply->deleteLater();
        done(result);
    });
}

} // namespace VoicemailInbox
