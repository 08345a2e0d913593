/*
 * Turns phone numbers and SIP addresses into keys and decides whether two keys mean the same line.
 * dialDigits strips a text to what would be dialled, canonicalKey brings it to the + form where
 * the country's rules allow, and sameKey compares the results, accepting unequal keys only when at
 * least one stayed national. sameNumber and isFavorite run these steps for pairs and lists.
 * Nothing is kept between calls except constant tables.
 */
#include "FavoriteNumber.h"

#include "tool/number/RemotePartyFormatter.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <optional>

using namespace Qt::StringLiterals;

namespace FavoriteNumber {

namespace {

struct FavoritePlan {
    QString callingCode;
    QString trunkPrefix;
};

// The international access prefixes, in the order they are tried.
QStringList internationalPrefixesFor(const QString &countryIso) {
    if (countryIso.size() != 2)
        return {u"00"_s};
    if (countryIso == u"US"_s || countryIso == u"CA"_s)
        return {u"011"_s};
    if (countryIso == u"AU"_s)
        return {u"0011"_s};
    if (countryIso == u"SG"_s)
        return {u"000"_s, u"001"_s, u"002"_s, u"008"_s, u"018"_s, u"019"_s};
    return {u"00"_s};
}

bool hasBuiltInPlan(const QString &country) {
    return country == u"GB"_s || country == u"FR"_s || country == u"US"_s || country == u"CA"_s;
}

FavoritePlan builtInPlan(const QString &country) {
    if (country == u"GB"_s)
        return {u"44"_s, u"0"_s};
    if (country == u"FR"_s)
        return {u"33"_s, u"0"_s};
    return {u"1"_s, QString()}; // US, CA: the length rule decides, no trunk prefix
}

QString withoutSeparators(QString user) {
    static const QSet<QChar> separators{u' ', u'\t', u'-', u'.', u'(', u')', u'/', QChar(0x00A0)};
    user.removeIf([](QChar c) { return separators.contains(c); });
    return user;
}

// A SIP URI naming a host and no user carries no number.
bool isHostOnlySipUri(const QString &trimmed) {
    static const QRegularExpression sipScheme(uR"(^\s*sips?:)"_s, QRegularExpression::CaseInsensitiveOption);
    QString w = trimmed;
    const qsizetype open = w.indexOf(u'<');
    const qsizetype close = open >= 0 ? w.indexOf(u'>', open + 1) : -1;
    if (open >= 0 && close > open)
        w = w.mid(open + 1, close - open - 1);
    if (!sipScheme.match(w).hasMatch())
        return false;
    // Parameters and headers are cut before the test, so an @ inside them is not taken for the end
    // of a user part: sip:host;x=a@b is still host only.
    QString u = w.left(w.indexOf(u';') < 0 ? w.size() : w.indexOf(u';'));
    u = u.left(u.indexOf(u'?') < 0 ? u.size() : u.indexOf(u'?'));
    return !u.contains(u'@');
}

QString withoutLeadingZeros(const QString &key) {
    qsizetype i = 0;
    while (i < key.size() && key.at(i) == u'0')
        ++i;
    return key.mid(i);
}

// Matches a national key against an international one when one to three digits, the length of a
// calling code, precede the shared ending. For +442079460958 and 02079460958, m is 2079460958 and
// r has 12 digits, so extra is 2 and they match. Fewer than seven digits after the zeros never
// match.
bool trailingDigitsMatch(const QString &internationalKey, const QString &nationalKey) {
    const QString m = withoutLeadingZeros(nationalKey);
    if (m.size() < 7)
        return false;
    const QString r = internationalKey.mid(1);
    const qsizetype extra = r.size() - m.size();
    return extra >= 1 && extra <= 3 && r.endsWith(m);
}

} // namespace

QString dialDigits(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || isHostOnlySipUri(t))
        return {};
    QString user = RemotePartyFormatter::rawUsername(t);
    // Decoding comes before the separators go, so an escaped %2B counts as + and an escaped %20 is
    // dropped like a typed blank.
    user = QUrl::fromPercentEncoding(user.toUtf8());
    const QString d = RemotePartyFormatter::dialNumber(withoutSeparators(user));
    if (d.startsWith(u'*') || d.startsWith(u'#'))
        return {};
    return d;
}

QString canonicalKey(const QString &number, const QString &countryIso) {
    const QString d = dialDigits(number);
    if (d.isEmpty() || d.startsWith(u'+'))
        return d;
    const QString c = countryIso.trimmed().toUpper();
    std::optional<FavoritePlan> plan;
    QStringList prefixes{u"00"_s};
    if (hasBuiltInPlan(c)) {
        plan = builtInPlan(c);
        prefixes = internationalPrefixesFor(c);
    } else if (!c.isEmpty()) {
        for (const auto &entry : RemotePartyFormatter::nationalPlans()) {
            if (entry.isoCountry == c) {
                plan = FavoritePlan{entry.callingCode, entry.trunkPrefix};
                prefixes = internationalPrefixesFor(c);
                break;
            }
        }
    }
    // International prefixes come before the trunk prefix, because 00 also begins with a trunk 0:
    // for GB, 00442079460958 gives +442079460958 here but would give +440442079460958 below. A
    // prefix with nothing after it stays as it is instead of becoming a bare +.
    for (const QString &prefix : std::as_const(prefixes)) {
        if (d.startsWith(prefix) && prefix.size() < d.size())
            return u'+' + d.mid(prefix.size());
    }
    if (!plan)
        return d;
    if (plan->callingCode == u"1"_s) {
        if (d.size() == 10)
            return u"+1"_s + d;
        if (d.size() == 11 && d.startsWith(u'1'))
            return u'+' + d;
        return d;
    }
    if (plan->trunkPrefix.isEmpty())
        return d.size() > 5 ? u'+' + plan->callingCode + d : d;
    // For GB, 02079460958 loses its 0 and becomes +442079460958. Without the trunk prefix, or with
    // five or fewer digits after it, the digits stay national, as 112 does.
    if (d.startsWith(plan->trunkPrefix) && d.size() - plan->trunkPrefix.size() > 5)
        return u'+' + plan->callingCode + d.mid(plan->trunkPrefix.size());
    return d;
}

bool sameKey(const QString &a, const QString &b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    const bool aInternational = a.startsWith(u'+');
    const bool bInternational = b.startsWith(u'+');
    if (aInternational && !bInternational)
        return trailingDigitsMatch(a, b);
    if (aInternational && bInternational)
        return false;
    if (bInternational)
        return trailingDigitsMatch(b, a);
    // Two national keys may differ in leading zeros alone, such as 02079460958 and 2079460958, if
    // at least seven digits remain. Shorter ones, such as 0112 and 112, must be equal as written.
    const QString a0 = withoutLeadingZeros(a);
    return a0.size() >= 7 && a0 == withoutLeadingZeros(b);
}

bool sameNumber(const QString &a, const QString &b, const QString &countryIso) {
    return sameKey(canonicalKey(a, countryIso), canonicalKey(b, countryIso));
}

bool isFavorite(const QStringList &callerNumbers, const QStringList &favoriteNumbers, const QString &countryIso) {
    for (const QString &caller : callerNumbers) {
        if (canonicalKey(caller, countryIso).isEmpty())
            continue;
        for (const QString &favorite : favoriteNumbers) {
            if (sameNumber(caller, favorite, countryIso))
                return true;
        }
    }
    return false;
}

} // namespace FavoriteNumber
