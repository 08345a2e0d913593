#include "sim/SimRequest.h"

#include <QJsonDocument>
#include <QUrl>

namespace sim {

QByteArray SimRequest::header(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

bool SimRequest::hasHeader(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QByteArray SimRequest::bearer() const {
    const QByteArray value = header("Authorization").trimmed();
    if (value.size() <= 7 || value.left(7).compare("Bearer ", Qt::CaseInsensitive) != 0) return {};
    return value.mid(7).trimmed();
}

std::optional<QJsonObject> SimRequest::jsonObject() const {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

bool SimRequest::matches(const QStringList &pattern) const {
    if (pattern.size() != segments.size()) return false;
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (pattern[i] != QLatin1String("*") && pattern[i] != segments[i]) return false;
    return true;
}

QString SimRequest::describe() const {
    QString text = QString::fromLatin1(method) + u' ' + path;
    if (!query.isEmpty()) text += u'?' + query.toString(QUrl::FullyEncoded);
    return text;
}

QStringList SimRequest::splitPath(const QString &encodedPath) {
    QStringList out;
    const QStringList parts = encodedPath.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts)
        out << QUrl::fromPercentEncoding(part.toLatin1());
    return out;
}

} // namespace sim
