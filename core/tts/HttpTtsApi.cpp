/*
 * Turns each text-to-speech or greeting operation into one HTTP request and one Tts::Result. The
 * public operations only choose verb, path, body, time-out and accepted type; send() checks the
 * URL and the token, builds the request and gathers the reply, and finished() fills the result and
 * words a failure through messageFor(). A request refused before sending goes through
 * refuseLater(), so its callback also comes from the event loop. Replies and timers are tied to
 * this object, so their handlers do not run once it is gone.
 */
#include "HttpTtsApi.h"

#include "tool/network/NetworkTeardown.h"
#include "tool/network/PlatformUrl.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// QJsonObject does the escaping, so quotes and line breaks in the user's text cannot break the
// body. It also orders the keys itself, so the order of the fields has no effect.
QByteArray ttsBody(std::initializer_list<std::pair<QString, QString>> fields) {
    QJsonObject object;
    for (const auto &[key, value] : fields)
        object.insert(key, value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Only an object counts: leading white space is skipped, while an array, an empty body or WAV data
// gives false and leaves Result::json empty.
bool ttsLooksLikeJson(const QByteArray &body) {
    return !body.startsWith("RIFF") && body.trimmed().startsWith('{');
}
} // namespace

HttpTtsApi::HttpTtsApi(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : HttpTtsApi(baseUrl, std::move(token), Options(), parent) {
}

HttpTtsApi::HttpTtsApi(const QUrl &baseUrl, TokenFunction token, Options options, QObject *parent)
    : QObject(parent), m_baseUrl(baseUrl), m_token(std::move(token)), m_options(std::move(options)) {
    NetworkTeardown::endWithApplication(m_network, this);
}

HttpTtsApi::~HttpTtsApi() {
    // The replies go before the network manager; none may reach a handler of this half-destroyed
    // object on its way out.
    NetworkTeardown::endTransfers(m_network, this);
}

bool HttpTtsApi::isAllowedUrl(const QUrl &url) {
    return PlatformUrl::isAllowed(url);
}

QUrl HttpTtsApi::urlFor(const QString &path) const {
    QUrl url = m_baseUrl;
    const qsizetype question = path.indexOf(u'?');
    // Without a '?' the base URL's own query is cleared too, so it never leaks into a request.
    if (question < 0) {
        url.setPath(path, QUrl::TolerantMode);
        url.setQuery(QString());
    } else {
        // The path is split at the first '?': "/greeting?type=a%20b" gives the path "/greeting"
        // and the query "type=a%20b". Passing it whole to setPath() would encode the '?' as part
        // of the path.
        url.setPath(path.left(question), QUrl::TolerantMode);
        url.setQuery(path.mid(question + 1), QUrl::TolerantMode);
    }
    return url;
}

QString HttpTtsApi::messageFor(int status, int networkError, const QJsonObject &json) {
    // Both must hold: a 2xx status whose transfer broke off still has a network error and is no
    // success.
    if (networkError == 0 && status >= 200 && status <= 299)
        return QString();
    const QJsonValue error = json.value(u"error"_s);
    // Looked at before the status, because this refusal needs its own advice whatever code it
    // comes with.
    if (error.isString() && error.toString() == u"idempotency_key_reused"_s)
        return u"This change was already sent with different content. Start again."_s;
    if (status == 0) {
        // A transfer time-out aborts the reply, which Qt can report as a cancelled operation, so
        // both codes get the time-out sentence.
        if (networkError == QNetworkReply::TimeoutError || networkError == QNetworkReply::OperationCanceledError)
            return u"The server took too long to answer. Check your connection and try again."_s;
        return u"Could not reach the server. Check your connection and try again."_s;
    }
    switch (status) {
    case 401:
        return u"Your sign-in has expired. Sign in again."_s;
    case 403:
        return u"Your organization does not allow this change."_s;
    case 404:
        return u"This service is not available for your line yet."_s;
    case 408:
    case 429:
        return u"The server is busy. Try again in a moment."_s;
    case 413:
        return u"The text is too long."_s;
    case 422:
        return u"The text or voice was refused. Change the text and try again."_s;
    default:
        break;
    }
    if (status >= 500)
        return u"The service has a problem right now. Try again later."_s;
    // Takes what is left, redirects included: an unfollowed 302 has no network error but is
    // outside 200 to 299, so it reads "error 302".
    return u"The server refused the request (error %1)."_s.arg(status);
}

// The zero timer keeps the promise that a callback never runs inside the call that was refused.
// With this object as its context, the timer is dropped if the client dies first. The result keeps
// ok false and status 0.
void HttpTtsApi::refuseLater(int networkError, const QString &message, Callback callback) {
    Tts::Result result;
    result.networkError = networkError;
    result.message = message;
    QTimer::singleShot(0, this, [callback = std::move(callback), result] {
        if (callback)
            callback(result);
    });
}

void HttpTtsApi::send(Method method, const QString &path, const QByteArray &body, const QByteArray &idempotencyKey,
                      int timeoutMs, bool wantWav, Callback callback) {
    const QUrl url = urlFor(path);
    // Checked before the token is even asked for, so no token is attached to a URL that fails the
    // rule.
    if (!isAllowedUrl(url)) {
        refuseLater(0, u"This service is not available."_s, std::move(callback));
        return;
    }
    QByteArray token = m_token ? m_token() : QByteArray();
    if (token.isEmpty()) {
        // This code lets a caller tell a missing session from an unreachable server, as status is
        // 0 in both cases.
        refuseLater(QNetworkReply::AuthenticationRequiredError, u"Sign in to use AI voices."_s, std::move(callback));
        return;
    }
    QNetworkRequest request(url);
    // Redirects are not followed, so the Authorization header goes only to the URL checked above.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(timeoutMs);
    request.setRawHeader("Authorization", "Bearer " + token);
    // The header value was built as a new array, so overwriting token leaves it intact; the fill
    // has to stay after that line.
    token.fill('\0');
    // JSON stays acceptable beside WAV because a refusal may carry its reason as a JSON object.
    request.setRawHeader("Accept", wantWav ? "audio/wav, application/json" : "application/json");
    if (!idempotencyKey.isEmpty())
        request.setRawHeader("Idempotency-Key", idempotencyKey);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    if (!m_options.caCertificates.isEmpty()) {
        // Starts from the default configuration and adds to it; a list set in its place would drop
        // the system's authorities for this request.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_options.caCertificates);
        request.setSslConfiguration(tls);
    }
    QNetworkReply *reply = nullptr;
    switch (method) {
    case Method::Get:
        reply = m_network.get(request);
        break;
    case Method::Post:
        reply = m_network.post(request, body);
        break;
    case Method::Put:
        reply = m_network.put(request, body);
        break;
    }
    // The body is taken as it arrives, up to the cap; what lies beyond is read and dropped, so a
    // reply of any size holds at most the cap in memory.
    auto received = std::make_shared<QByteArray>();
    // readAll() empties the reply even when nothing more is kept. With 16777000 bytes held, room
    // is 216: of a 1000-byte block 216 bytes are appended and 784 dropped, and later blocks add
    // nothing.
    const auto take = [reply, received] {
        const QByteArray block = reply->readAll();
        const qint64 room = MaxBodyBytes - received->size();
        if (room > 0)
            received->append(block.left(room));
    };
    connect(reply, &QNetworkReply::readyRead, this, take);
    // Takes once more before finishing, as bytes may have arrived since the last readyRead. The
    // buffer is shared by both handlers and freed with them.
    connect(reply, &QNetworkReply::finished, this, [this, reply, received, take, callback = std::move(callback)] {
        take();
        finished(reply, *received, callback);
    });
}

void HttpTtsApi::finished(QNetworkReply *reply, const QByteArray &body, const Callback &callback) {
    Tts::Result result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The attribute is missing when no HTTP reply arrived; 0 then selects the connection messages
    // in messageFor().
    result.status = status.isValid() ? status.toInt() : 0;
    result.networkError = int(reply->error());
    result.ok = result.networkError == 0 && result.status >= 200 && result.status <= 299;
    result.body = body;
    if (ttsLooksLikeJson(body)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        // A body that fails to parse leaves json empty, and the message then rests on the status
        // alone.
        if (error.error == QJsonParseError::NoError && document.isObject())
            result.json = document.object();
    }
    result.message = result.ok ? QString() : messageFor(result.status, result.networkError, result.json);
    // Deferred because this runs inside the reply's own finished signal. It comes before the
    // callback, after which no member is touched.
    reply->deleteLater();
    if (callback)
        callback(result);
}

// A GET without body or key, so neither Content-Type nor Idempotency-Key is set.
void HttpTtsApi::voices(Callback callback) {
    send(Method::Get, u"/api/phone/v1/tts/voices"_s, {}, {}, m_options.lookupTimeoutMs, false, std::move(callback));
}

// Uses the longer action time-out, since no byte may arrive while the speech is being made.
void HttpTtsApi::preview(const QString &text, const QString &voice, const QString &language, Callback callback) {
    send(Method::Post, u"/api/phone/v1/tts/preview"_s,
         ttsBody({{u"text"_s, text}, {u"voice"_s, voice}, {u"language"_s, language}}), {}, m_options.actionTimeoutMs,
         true, std::move(callback));
}

// Sends the same fields as preview() to another endpoint. There is no idempotency key, so a
// repeated call is a new request to the server.
void HttpTtsApi::dropMessage(const QString &text, const QString &voice, const QString &language, Callback callback) {
    send(Method::Post, u"/api/phone/v1/tts/drop-message"_s,
         ttsBody({{u"text"_s, text}, {u"voice"_s, voice}, {u"language"_s, language}}), {}, m_options.actionTimeoutMs,
         true, std::move(callback));
}

void HttpTtsApi::greetingState(const QString &type, Callback callback) {
    // Every byte but the unreserved characters is escaped, so a type cannot add a parameter.
    const QString path = u"/api/phone/v1/voicemail/greeting?type="_s + QString::fromLatin1(type.toUtf8().toPercentEncoding());
    send(Method::Get, path, {}, {}, m_options.lookupTimeoutMs, false, std::move(callback));
}

// The key travels as a header, not in the body. The server can refuse a key that returns with
// other content, so a changed text needs a new key; an empty key sends no header.
void HttpTtsApi::applyGreeting(const QString &type, const QString &text, const QString &voice, const QString &language,
                               const QString &idempotencyKey, Callback callback) {
    send(Method::Put, u"/api/phone/v1/voicemail/greeting"_s,
         ttsBody({{u"type"_s, type}, {u"text"_s, text}, {u"voice"_s, voice}, {u"language"_s, language}}),
         idempotencyKey.toUtf8(), m_options.actionTimeoutMs, false, std::move(callback));
}

// Only the type is sent; no text or voice goes with it. The answer is expected as JSON, not audio.
void HttpTtsApi::revertGreeting(const QString &type, const QString &idempotencyKey, Callback callback) {
    send(Method::Post, u"/api/phone/v1/voicemail/greeting/revert"_s, ttsBody({{u"type"_s, type}}),
         idempotencyKey.toUtf8(), m_options.actionTimeoutMs, false, std::move(callback));
}

void HttpTtsApi::removeGreeting(const QString &type, const QString &idempotencyKey, Callback callback) {
    send(Method::Post, u"/api/phone/v1/voicemail/greeting/remove"_s, ttsBody({{u"type"_s, type}}),
         idempotencyKey.toUtf8(), m_options.actionTimeoutMs, false, std::move(callback));
}
