#include "tool/number/AddressParts.h"

#include <QByteArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Where the URI of a name-addr opens: the first "<" outside a quoted display name, or -1. A
// backslash inside quotes escapes the next character. `balanced` tells whether every quote
// closed; when one does not, no quote can be trusted to end the name.
qsizetype openingBracket(const QString &text, bool *balanced) {
    bool quoted = false;
    qsizetype open = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'<' && open < 0) {
            open = i;
        }
    }
    *balanced = !quoted;
    return open;
}

// Whether what follows a name-addr's ">" is header parameters only (";tag=abc"), or nothing.
bool onlyParametersFollow(QStringView rest) {
    if (rest.isEmpty())
        return true;
    if (rest.front() != u';')
        return false;
    for (const QChar c : rest)
        if (c == u'"' || c == u'<' || c == u'>')
            return false;
    return true;
}

// The text between the brackets of a name-addr, the text itself when it has none, or empty
// when it holds no address: with unbalanced quotes only a last "<...>" that ends the text, or
// is followed by header parameters only, is the URI, whichever quote was meant to end the name.
// A ">" closing no "<" is the close of a name-addr whose "<" was lost ("sip:+4930123456@pbx>",
// also before the header parameters or URI headers that follow a name-addr: ">;tag=abc",
// ">?x=1"): the address is what stands before it, the ">" is dropped. One inside the user
// ("sip:0301234>@pbx") closes nothing an address holds, and the text names no address.
QString addressText(const QString &text) {
    bool balanced = true;
    const qsizetype open = openingBracket(text, &balanced);
    if (!balanced) {
        const qsizetype last = text.lastIndexOf(u'<');
        const qsizetype close = last < 0 ? -1 : text.indexOf(u'>', last + 1);
        if (close < 0 || !onlyParametersFollow(QStringView(text).mid(close + 1)))
            return {};
        return text.mid(last + 1, close - last - 1);
    }
    if (open >= 0) {
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close > open)
            return text.mid(open + 1, close - open - 1);
    }
    const qsizetype stray = text.indexOf(u'>');
    if (open < 0 && stray >= 0 && !text.contains(u'"')) {
        const QStringView after = QStringView(text).mid(stray + 1);
        const bool closesAddress = after.isEmpty() || after.front() == u'?' || onlyParametersFollow(after);
        if (closesAddress && !after.contains(u'<') && !after.contains(u'>'))
            return text.left(stray) + after.toString();
    }
    return text;
}

bool isAsciiDigits(const QString &text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

QString addressWithoutDecoration(const QString &text, bool *isTel) {
    QString address = addressText(text.trimmed());
    // The scheme goes, and the scheme written again after it ("sip:sip:+4930123@pbx"): its word
    // is no user, which stands after it. Group 1 is the last scheme.
    static const QRegularExpression scheme = [] {
        QRegularExpression expression(uR"(^\s*(?:(?:sips?|tel):)*(sip|sips|tel):)"_s,
                                      QRegularExpression::CaseInsensitiveOption);
        expression.optimize();
        return expression;
    }();
    const QRegularExpressionMatch match = scheme.match(address);
    if (match.hasMatch())
        address.remove(0, match.capturedLength());
    address.truncate(address.indexOf(u';') >= 0 ? address.indexOf(u';') : address.size());
    address.truncate(address.indexOf(u'?') >= 0 ? address.indexOf(u'?') : address.size());
    // A quote or an angle bracket belongs to a display name or a broken one, never to a user or
    // a host: such a text names no address.
    if (address.contains(u'"') || address.contains(u'<') || address.contains(u'>')) {
        if (isTel)
            *isTel = false;
        return {};
    }
    if (isTel)
        *isTel = match.hasMatch() && match.captured(1).compare(u"tel"_s, Qt::CaseInsensitive) == 0;
    return address.trimmed();
}

QString rawUserPart(const QString &text) {
    QString address = addressWithoutDecoration(text);
    const qsizetype at = address.lastIndexOf(u'@');
    if (at >= 0)
        address.truncate(at);
    return address;
}

QString userPart(const QString &text) {
    QString user = rawUserPart(text);
    if (user.count(u':') == 1)
        user.truncate(user.indexOf(u':'));
    while (user.startsWith(u"++"_s))
        user.remove(0, 1);
    return user;
}

QString normalizedDigits(const QString &text) {
    QString user = userPart(text);
    bool isTel = false;
    addressWithoutDecoration(text, &isTel);
    if (isTel) {
        user.removeIf([](QChar c) {
            return c == u'-' || c == u'.' || c == u'(' || c == u')';
        });
    }
    const bool international = user.startsWith(u'+');
    if (international)
        user.remove(0, 1);
    // A character-by-character check: "$" of a regular expression would also accept a
    // trailing line feed.
    if (!isAsciiDigits(user))
        return {};
    return international ? u"+"_s + user : user;
}

QString serviceCode(const QString &text) {
    const QString decoded =
        QString::fromUtf8(QByteArray::fromPercentEncoding(userPart(text).toUtf8()));
    // Anchored at the very end: a decoded line feed ("%0A") never reaches a dial number.
    static const QRegularExpression code = [] {
        QRegularExpression expression(QRegularExpression::anchoredPattern(uR"([*#][0-9]+#?)"_s));
        expression.optimize();
        return expression;
    }();
    return code.match(decoded).hasMatch() ? decoded : QString();
}

bool isBareUserName(const QString &text) {
    static const QRegularExpression pattern(uR"(^(<?sips?:)?[a-zA-Z0-9+_.\-]+>?$)"_s);
    return pattern.match(text).hasMatch();
}
