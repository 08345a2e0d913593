/*
 * Loads the emoji catalogue into two tables, one by category for the picker's pages and one by
 * keyword for the search. Both hold whole entries, so the skin tone is chosen at each call.
 */
#include "EmojiModel.h"

#include <QFile>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {
QString emojiFromObject(const QJsonObject &entry, int skinColor) {
    const QJsonArray types = entry.value(u"types"_s).toArray();
    // With five types, tone 2 gives the third; -1, or a tone beyond the list, falls back to the
    // entry's plain emoji.
    if (skinColor != -1 && skinColor >= 0 && skinColor < types.size())
        return types.at(skinColor).toString();
    return entry.value(u"emoji"_s).toString();
}
} // namespace

EmojiModel::EmojiModel(QObject *parent) : QObject(parent) {
    QFile file(u":/data/emoji/emoji.json"_s);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // A parsed object gives its members in name order, which the keyword lists follow.
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        const QJsonArray entries = it.value().toArray();
        m_categories.insert(it.key(), entries);
        for (const auto &value : entries) {
            const QJsonObject entry = value.toObject();
            for (const auto &keyword : entry.value(u"keywords"_s).toArray())
                m_keywords[keyword.toString()].append(entry);
        }
    }
}

int EmojiModel::count(const QString &category) const {
    // An unknown category yields an empty array and so 0.
    return int(m_categories.value(category).size());
}

QString EmojiModel::emoji(const QString &category, int index, int skinColor) const {
    const QJsonArray entries = m_categories.value(category);
    if (index < 0 || index >= entries.size())
        return {};
    return emojiFromObject(entries.at(index).toObject(), skinColor);
}

QStringList EmojiModel::search(const QString &text, int skinColor) const {
    QStringList result;
    // Starts at the first keyword not below the text and stops at the first without the prefix:
    // "sm" takes "small" and "smile" and ends at "snow". An empty text matches every keyword.
    for (auto it = m_keywords.lowerBound(text); it != m_keywords.constEnd() && it.key().startsWith(text); ++it)
        for (const auto &entry : it.value()) {
            const QString shown = emojiFromObject(entry, skinColor);
            // An emoji can be listed under several matching keywords; the first one fixes its
            // place.
            if (!result.contains(shown))
                result << shown;
        }
    return result;
}
