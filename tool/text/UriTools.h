// Cuts free text into links (IRI or URI) and "@" mentions; pure, any thread.
#pragma once

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>

class UriTools {
public:
    // Pieces in text order: true for a piece the expression matched. Joined, the texts give
    // back the input exactly.
    using Pieces = QList<QPair<bool, QString>>;

    UriTools();

    static Pieces parseIri(const QString &text);
    static Pieces parseUri(const QString &text);
    static Pieces parseMention(const QString &text);
    // The expression must not match an empty text; an empty match ends the cutting.
    static Pieces parse(const QString &text, QRegularExpression expression);

private:
    void initRegularExpressions();

    // Immutable once built, so copies handed to parse() share one compiled pattern.
    QRegularExpression m_iriRegularExpression;
    QRegularExpression m_uriRegularExpression;
    QRegularExpression m_mentionRegularExpression;
};
