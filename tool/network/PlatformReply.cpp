/*
 * Turns a reply body into a JSON object or refuses it, checking the size first so that an
 * oversized body is neither copied nor parsed.
 */
#include "PlatformReply.h"

#include <QJsonDocument>
#include <QJsonParseError>

std::optional<QJsonObject> PlatformReply::read(const QByteArray &body) {
    if (body.size() > MaxBodyBytes)
        return std::nullopt;
    // Blank bodies are answered here because the JSON parser reports empty input as an error.
    if (body.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Valid JSON is not enough: [1] parses without an error but is an array, so it is refused.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}
