/*
 * Sorts typed or pasted text into two exclusive results: a number to dial, or a SIP address
 * without its scheme. addressFromText calls fromText first and gives way to it, so a text that
 * yields a number never also yields an address. Both return an empty string for text they reject.
 */
#include "tool/number/DialTarget.h"

#include "tool/number/RemotePartyFormatter.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// Cuts one leading scheme of that name, in any letter case.
QString withoutScheme(const QString &text, QLatin1StringView scheme) {
    return text.startsWith(scheme, Qt::CaseInsensitive) ? text.mid(scheme.size()) : text;
}

bool holdsAsciiLetter(const QString &text) {
    for (const QChar c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            return true;
    return false;
}

bool isDialCharacter(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'*' || c == u'#';
}
} // namespace

QString DialTarget::fromText(const QString &raw) {
    QString text = raw.trimmed();
    if (text.isEmpty())
        return {};
    // "sip:" before "tel:": a "tel:sip:" text keeps its "sip:", whose letters name no number.
    if (text.startsWith("sips:"_L1, Qt::CaseInsensitive))
        text = text.mid(5);
    else
        text = withoutScheme(text, "sip:"_L1);
    text = withoutScheme(text, "tel:"_L1);
    // The host goes before the letter check, so its letters do not count: "sip:030 123@pbx" leaves
    // "030 123", later compacted to "030123".
    text = text.section(u'@', 0, 0).section(u';', 0, 0);
    if (holdsAsciiLetter(text))
        return {};
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace() && c != u'(' && c != u')' && c != u'.' && c != u'-')
            compact.append(c);
    if (compact.isEmpty() || std::none_of(compact.cbegin(), compact.cend(), isDialCharacter))
        return {};
    const QString number = RemotePartyFormatter::dialNumber(compact);
    if (!number.isEmpty())
        return number;
    // Fallback when the formatter gives nothing: one leading "+" is allowed, then only digits, "*"
    // and "#". "*21#" passes; a second "+" fails.
    const QStringView rest = compact.startsWith(u'+') ? QStringView(compact).mid(1) : QStringView(compact);
    if (!rest.isEmpty() && std::all_of(rest.cbegin(), rest.cend(), isDialCharacter))
        return compact;
    return {};
}

QString DialTarget::addressFromText(const QString &raw) {
    QString text = raw.trimmed();
    if (text.startsWith("sips:"_L1, Qt::CaseInsensitive))
        text = text.mid(5);
    else
        text = withoutScheme(text, "sip:"_L1);
    // The letter check also turns away digitless leftovers such as "+-", which the pattern below
    // would accept as a user name.
    if (text.isEmpty() || !fromText(text).isEmpty() || !holdsAsciiLetter(text))
        return {};
    // A user part of name characters, and an optional host of labels (or an address) with a port.
    static const QRegularExpression address = [] {
        // A port needs a host before it: "alice@pbx:5060" matches, "alice:5060" does not.
        QRegularExpression expression(QRegularExpression::anchoredPattern(
            uR"([A-Za-z0-9+_.\-]+(@[A-Za-z0-9](?:[A-Za-z0-9.\-]*[A-Za-z0-9])?(:[0-9]{1,5})?)?)"_s));
        expression.optimize();
        return expression;
    }();
    return address.match(text).hasMatch() ? text : QString();
}
