/*
 * Turns a dial number into spaced text for one country. pretty picks the path: numbers with "+" go
 * to the British, North American or French layout or to a national plan, and those without are
 * grouped only for a few countries. Nearly every layout ends in groups, which never drops a digit.
 * A matching country gives the home form, any other the form with "+" and calling code.
 */
#include "tool/number/NumberPlan.h"

#include "tool/number/RemotePartyFormatter.h"

using namespace Qt::StringLiterals;

namespace {

// "(212) 555-1234" from ten digits.
QString northAmerican(const QString &tenDigits) {
    return u"(%1) %2-%3"_s.arg(tenDigits.mid(0, 3), tenDigits.mid(3, 3), tenDigits.mid(6));
}

// u still starts with "44", which is cut here; any length is accepted.
QString unitedKingdom(const QString &u, const QString &country) {
    const QString rest = u.mid(2);
    const qsizetype length = rest.size();
    QList<qint32> sizes{4, 3, 3};
    if (length == 10 && rest.startsWith(u"20"_s))
        sizes = {2, 4, 4};
    else if (length == 10 && rest.startsWith(u'7'))
        sizes = {4, 6};
    else if (length == 10 && (rest.startsWith(u"11"_s) || rest.at(2) == u'1'))
        sizes = {3, 3, 4};
    return (country == u"GB"_s ? u"0"_s : u"+44 "_s) + groups(rest, sizes);
}

QString withPlan(const RemotePartyFormatter::NationalPlan &plan, const QString &u,
                 const QString &country) {
    const QString national = u.mid(plan.callingCode.size());
    const qsizetype length = national.size();
    // A length outside the plan stays ungrouped and keeps the calling code even at home, since the
    // rules would split it at the wrong places.
    if (length < plan.minNationalDigits || length > plan.maxNationalDigits)
        return u"+"_s + plan.callingCode + u' ' + national;
    QString formatted = national;
    for (const RemotePartyFormatter::GroupingRule &rule : plan.rules) {
        if (rule.nationalLength != 0 && rule.nationalLength != length)
            continue;
        const bool prefixed =
            rule.prefixes.isEmpty() ||
            std::any_of(rule.prefixes.cbegin(), rule.prefixes.cend(),
                        [&](const QString &prefix) { return national.startsWith(prefix); });
        if (!prefixed)
            continue;
        // For DE, "15112345678" meets the rule with sizes {3} and gives "151 12345678", shown as
        // "0151 12345678" at home and "+49 151 12345678" elsewhere.
        formatted = groups(national, rule.groupSizes);
        break;
    }
    if (country == plan.isoCountry)
        return plan.trunkPrefix + formatted;
    return u"+"_s + plan.callingCode + u' ' + formatted;
}

} // namespace

QString groups(const QString &digits, const QList<qint32> &groupSizes) {
    QString result;
    qsizetype position = 0;
    for (const qint32 size : groupSizes) {
        // Stops before adding a space, so short input leaves no trailing blank: "12345" with {3,
        // 3, 4} gives "123 45".
        if (position >= digits.size())
            return result;
        if (!result.isEmpty())
            result += u' ';
        result += digits.mid(position, size);
        position += size;
    }
    if (position < digits.size()) {
        if (!result.isEmpty())
            result += u' ';
        result += digits.mid(position);
    }
    return result;
}

QString pretty(const QString &digits, const QString &countryIso) {
    if (digits.isEmpty())
        return {};
    const QString country = countryIso.trimmed().toUpper();
    if (digits.startsWith(u'+')) {
        const QString u = digits.mid(1);
        if (u.startsWith(u"44"_s))
            return unitedKingdom(u, country);
        if (u.size() == 11 && u.startsWith(u'1')) {
            const QString rest = u.mid(1);
            if (country == u"US"_s || country == u"CA"_s)
                return northAmerican(rest);
            return u"+1 "_s + groups(rest, {3, 3, 4});
        }
        if (u.size() == 11 && u.startsWith(u"33"_s)) {
            const QString grouped = groups(u.mid(2), {1, 2, 2, 2, 2});
            return (country == u"FR"_s ? u"0"_s : u"+33 "_s) + grouped;
        }
        // The listed calling codes all have two digits and differ, so at most one plan matches and
        // their order does not matter.
        const QList<RemotePartyFormatter::NationalPlan> plans = RemotePartyFormatter::nationalPlans();
        for (const RemotePartyFormatter::NationalPlan &plan : plans) {
            if (u.startsWith(plan.callingCode))
                return withPlan(plan, u, country);
        }
        // No plan matched, so plain threes: "+351212345678" becomes "+351 212 345 678".
        return u"+"_s + groups(u, {3, 3, 3, 3, 3});
    }
    const qsizetype length = digits.size();
    // The sizes count digits after the leading 0, which is put back in front: "07911123456" gives
    // "07911 123456".
    if (country == u"GB"_s && length == 11 && digits.startsWith(u"07"_s))
        return u"0"_s + groups(digits.mid(1), {4, 6});
    if (country == u"GB"_s && length == 11 && digits.startsWith(u"02"_s))
        return u"0"_s + groups(digits.mid(1), {2, 4, 4});
    if ((country == u"US"_s || country == u"CA"_s) && length == 10)
        return northAmerican(digits);
    if (country == u"FR"_s && length == 10 && digits.startsWith(u'0'))
        return groups(digits, {2, 2, 2, 2, 2});
    // Short codes such as "112" and unrecognised lengths come back unchanged.
    return digits;
}
