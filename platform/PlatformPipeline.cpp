/*
 * Builds endpoint URLs, sends requests under the shared transfer rules and turns finished replies
 * into a status, a JSON body and an error code. send() leaves the size verdict as a property on
 * the reply, and read() looks at it first, so read() belongs after the finished signal of a reply
 * that send() made. No state is kept here between calls.
 */
#include "PlatformPipeline.h"
#include "BodyUpload.h"

#include "tool/network/PlatformReplyCap.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Qt::StringLiterals;

namespace quillet::platform {
namespace {
const char *const kTooLargeProperty = "quilletBodyTooLarge";
}

QUrl PlatformPipeline::endpointUrl(const QUrl &base, const QString &path) {
    QUrl url = base;
    // Decoded mode takes a percent sign literally: "a%2Fb" goes out as "a%252Fb". Use
    // encodedEndpointUrl for text that is already encoded.
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

QUrl PlatformPipeline::encodedEndpointUrl(const QUrl &base, const QString &encodedPath) {
    QUrl url = base;
    // Tolerant mode keeps existing escapes, so "%2F" stays inside its segment and does not split
    // it.
    url.setPath(encodedPath, QUrl::TolerantMode);
    return url;
}

QSslConfiguration PlatformPipeline::verifying(const QSslConfiguration &configuration) {
    QSslConfiguration copy = configuration;
    copy.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return copy;
}

QNetworkReply *PlatformPipeline::send(QNetworkAccessManager &network, QNetworkRequest request, const QByteArray &verb,
                                      const QByteArray &body, const std::optional<QSslConfiguration> &tls) {
    if (tls)
        request.setSslConfiguration(*tls);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = nullptr;
    if (verb == "GET") {
        reply = network.get(request);
    } else {
        // With buffering off, Qt cannot work out the length of a sequential device, so the header
        // below has to state it.
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        auto *upload = new BodyUpload(body);
        upload->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        reply = network.sendCustomRequest(request, verb, upload);
        // The device must live as long as the transfer reads from it. The reply exists only after
        // the call above, so it becomes the owner here and deletes the device with itself.
        upload->setParent(reply);
    }
    // Connected before the caller has the reply, so this slot runs ahead of the caller's own
    // finished slot and the property is set when read() asks for it.
    const std::shared_ptr<bool> tooLarge = PlatformReplyCap::watch(reply);
    // Read back in read(): the cap's flag travels with the reply it belongs to.
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, tooLarge] { reply->setProperty(kTooLargeProperty, *tooLarge); });
    return reply;
}

PlatformReplyData PlatformPipeline::read(QNetworkReply *reply) {
    PlatformReplyData data;
    const bool tooLarge = reply->property(kTooLargeProperty).toBool();
    // An oversized body hides even a real status: a 200 over the limit reads as 0 with
    // OperationCanceledError.
    data.status = tooLarge ? 0 : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray bytes;
    if (data.status != 0)
        bytes = reply->readAll();
    else
        data.networkError = tooLarge ? int(QNetworkReply::OperationCanceledError) : int(reply->error());
    // Without a status the bytes are empty and fail to parse, which leaves ok false; so does a
    // JSON array.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        data.ok = true;
        data.body = document.object();
    }
    return data;
}

void PlatformPipeline::abandonAll(QNetworkAccessManager &network, QObject *context) {
    const QList<QNetworkReply *> replies = network.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies) {
        // Disconnect first: abort() emits finished at once, and the context would otherwise be
        // called in the middle of its own clean-up.
        QObject::disconnect(reply, nullptr, context, nullptr);
        if (reply->isRunning())
            reply->abort();
    }
}

} // namespace quillet::platform
