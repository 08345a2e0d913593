/*
 * Builds the simulator's answers, either from code or from a scripted JSON description, and reads
 * and sets their headers. The factories build on each other: error goes through json, and json
 * through bytes, which sets the Content-Type. fromJson fills the same struct together with its
 * wire fields, and the order of its steps decides which setting wins.
 */
#include "sim/SimAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace sim {

SimAnswer SimAnswer::json(int status, const QJsonObject &object) {
    return bytes(status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact));
}

SimAnswer SimAnswer::error(int status, const QString &code, const QString &message) {
    QJsonObject o{{u"error"_s, code}};
    if (!message.isEmpty()) o.insert(u"message"_s, message);
    return json(status, o);
}

SimAnswer SimAnswer::empty(int status) {
    SimAnswer a;
    a.status = status;
    return a;
}

SimAnswer SimAnswer::bytes(int status, const QByteArray &contentType, const QByteArray &body) {
    SimAnswer a;
    a.status = status;
    a.body = body;
    if (!contentType.isEmpty()) a.headers.append({"Content-Type", contentType});
    return a;
}

SimAnswer SimAnswer::redirect(const QByteArray &location, int status) {
    SimAnswer a = empty(status);
    a.headers.append({"Location", location});
    return a;
}

QByteArray SimAnswer::paddedJson(const QJsonObject &object, qint64 size) {
    QJsonObject padded = object;
    padded.insert(u"pad"_s, QString());
    // Measures the object with an empty pad first, then fills the gap with 'x', which takes one
    // byte and needs no escaping. For an empty object and size 20, {"pad":""} has 10 bytes, so ten
    // x's are added. With size 10 or less the plain {} comes back, so the result can be shorter
    // than asked. A "pad" member already in the object is overwritten in the padded form.
    const QByteArray base = QJsonDocument(padded).toJson(QJsonDocument::Compact);
    if (size <= base.size()) return QJsonDocument(object).toJson(QJsonDocument::Compact);
    padded.insert(u"pad"_s, QString(size - base.size(), u'x'));
    return QJsonDocument(padded).toJson(QJsonDocument::Compact);
}

// Replaces the first header of that name, in any letter case, and appends only when there is none,
// so repeated calls do not pile up duplicates. The returned reference allows chaining.
SimAnswer &SimAnswer::withHeader(const QByteArray &name, const QByteArray &value) {
    for (auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return *this;
        }
    }
    headers.append({name, value});
    return *this;
}

// A header that is missing and one with an empty value both give an empty result.
QByteArray SimAnswer::header(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

SimAnswer SimAnswer::fromJson(const QJsonObject &spec) {
    SimAnswer a;
    a.status = spec.value(u"status"_s).toInt(200);
    // When several body keys are present, json wins over bodyBase64, and that over body. Only json
    // sets a Content-Type by itself. A json value that is neither array nor object becomes {}.
    if (spec.contains(u"json"_s)) {
        const QJsonValue v = spec.value(u"json"_s);
        a.body = v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                             : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
        a.withHeader("Content-Type", "application/json");
    } else if (spec.contains(u"bodyBase64"_s)) {
        a.body = QByteArray::fromBase64(spec.value(u"bodyBase64"_s).toString().toLatin1());
    } else {
        a.body = spec.value(u"body"_s).toString().toUtf8();
    }
    // bodySize replaces whatever body was set above with a padded object of that size, but keeps a
    // Content-Type already chosen.
    if (spec.contains(u"bodySize"_s)) {
        const qint64 size = qint64(spec.value(u"bodySize"_s).toDouble());
        a.body = paddedJson(QJsonObject{}, size);
        if (a.header("Content-Type").isEmpty()) a.withHeader("Content-Type", "application/json");
    }
    // Scripted headers come after the body steps so that they can override the Content-Type set
    // there; a separate location then overrides a Location given among them.
    const QJsonObject headers = spec.value(u"headers"_s).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        a.withHeader(it.key().toLatin1(), it.value().toString().toLatin1());
    if (spec.contains(u"location"_s)) a.withHeader("Location", spec.value(u"location"_s).toString().toLatin1());
    a.delayMs = spec.value(u"delayMs"_s).toInt();
    a.bodyDelayMs = spec.value(u"bodyDelayMs"_s).toInt();
    a.trickleBytes = spec.value(u"trickleBytes"_s).toInt();
    a.trickleIntervalMs = spec.value(u"trickleIntervalMs"_s).toInt();
    // The default must be -1, because 0 is a valid cut-off that sends none of the body.
    a.truncateAt = qint64(spec.value(u"truncateAt"_s).toDouble(-1));
    a.dropConnection = spec.value(u"close"_s).toBool();
    a.noContentLength = spec.value(u"noContentLength"_s).toBool();
    return a;
}

QByteArray SimAnswer::reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // Codes not listed fall back to their class: 599 gives "Server Error", 418 "Client Error" and
    // 299 "Status".
    default: return status >= 500 ? "Server Error" : status >= 400 ? "Client Error" : "Status";
    }
}

} // namespace sim
