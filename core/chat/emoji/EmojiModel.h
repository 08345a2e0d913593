// The emoji catalogue for the picker: counts and emoji by category, skin tones, and the search
// by keyword; GUI thread.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// Loaded once by the constructor from ":/data/emoji/emoji.json", read-only afterwards. A
// catalogue that cannot be read leaves both tables empty: counts 0, searches empty.
class EmojiModel : public QObject {
    Q_OBJECT

public:
    explicit EmojiModel(QObject *parent = nullptr);

    Q_INVOKABLE int count(const QString &category) const;
    // Entry index of the category in the tone asked (-1 the default tone, 0 to 4 lightest to
    // darkest); an index outside the category gives an empty text.
    Q_INVOKABLE QString emoji(const QString &category, int index, int skinColor = -1) const;
    // Every emoji with a keyword that begins with the text (case-sensitive), ordered by that
    // keyword and then by catalogue order, each once.
    Q_INVOKABLE QStringList search(const QString &text, int skinColor = -1) const;

private:
    QMap<QString, QJsonArray> m_categories;
    // Ordered by keyword (code-unit order), so the keywords that match one search are adjacent.
    QMap<QString, QList<QJsonObject>> m_keywords;
};
