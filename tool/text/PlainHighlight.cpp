#include "PlainHighlight.h"

using namespace Qt::StringLiterals;

QString PlainHighlight::escape(const QString &text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            escaped += u"&amp;"_s;
        else if (c == u'<')
            escaped += u"&lt;"_s;
        else if (c == u'>')
            escaped += u"&gt;"_s;
        else
            escaped += c;
    }
    return escaped;
}

QString PlainHighlight::bold(const QString &text, const QString &part) {
    if (part.isEmpty())
        return escape(text);
    // Split on the raw text, so the match never falls inside an entity. Each occurrence keeps
    // its own letter case: the name shows as written.
    QString result;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(part, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(part, from, Qt::CaseInsensitive)) {
        result += escape(text.mid(from, at - from));
        result += u"<b>"_s + escape(text.mid(at, part.size())) + u"</b>"_s;
        from = at + part.size();
    }
    result += escape(text.mid(from));
    return result;
}
