/*
 * Extracts checked audio from a reply body and finds unfilled placeholders in a text. Audio is
 * returned only after PcmWav::inspect accepts it, whether it came raw or inside JSON.
 */
#include "TtsWav.h"

#include "model/voicemail/PcmWav.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace TtsWav {

std::optional<QByteArray> fromResponse(const QByteArray &body) {
    // The first bytes decide the format: a damaged RIFF body is refused here and never tried as
    // JSON.
    if (body.startsWith("RIFF")) {
        if (Voicemail::PcmWav::inspect(body).ok)
            return body;
        return std::nullopt;
    }
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty() || !trimmed.startsWith('{'))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // "wav" goes first, but an entry that is empty, badly encoded or not accepted as PCM does not
    // end the search: "audio" is still tried.
    for (const QString &key : {u"wav"_s, u"audio"_s}) {
        const QString encoded = object.value(key).toString();
        if (encoded.isEmpty())
            continue;
        const auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // toLatin1 turns a character beyond Latin-1 into '?', which the strict decoding refuses.
        if (decoded && Voicemail::PcmWav::inspect(*decoded).ok)
            return *decoded;
    }
    return std::nullopt;
}

QStringList placeholders(const QString &text) {
    // Since braces are excluded inside, "{{name}}" yields "{name}", and "{first name}" yields
    // nothing because of the space.
    static const QRegularExpression pattern(u"\\{([^{}\\s]{1,40})\\}"_s);
    QStringList found;
    // Seen ones in a set: a long text of distinct placeholders stays linear.
    QSet<QString> seen;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QString whole = it.next().captured(0);
        if (!seen.contains(whole)) {
            seen.insert(whole);
            found << whole;
        }
    }
    return found;
}

} // namespace TtsWav
