/*
 * Turns typed or stored phone numbers into international form and finds their country and time
 * zone from static tables. fromStoredAddress strips an address down to its digits, normalize adds
 * the calling code with the help of a default country, and resolve reads country and zone from the
 * leading digits; timeZone then makes the zone usable for CallingHours. Failures give empty or
 * invalid values. The derived lookup tables are built once, on first use, and are only read
 * afterwards.
 */
#include "tool/predial/DestinationZones.h"

#include "tool/predial/DestinationZonesTables.h"

#include <QByteArray>

using namespace Qt::StringLiterals;

namespace DestinationZones {
namespace {
using Tables::CountryRow;

constexpr qsizetype DzMaxInputLength = 40;
constexpr qsizetype DzMaxAddressLength = 512;
// Both limits count the calling code too; 15 is the longest number E.164 allows.
constexpr int DzMinDigits = 7;
constexpr int DzMaxDigits = 15;

bool dzIsSeparator(QChar c) {
    return c == u'\t' || c == u' ' || c == u'(' || c == u')' || c == u'-' || c == u'.' || c == u'/' ||
           c == QChar(0x00A0);
}

bool dzIsDigit(QChar c) {
    // Accepts ASCII digits only, unlike QChar::isDigit, so the later toLatin1 conversions lose
    // nothing.
    return c >= u'0' && c <= u'9';
}

const CountryRow *dzCountryForDigits(QStringView digits) {
    // Calling codes have one to three digits and none is the start of another, so the first hit is
    // the right one: 4420... is tried as 4, then as 44.
    for (qsizetype i = 1; i <= 3; ++i) {
        if (digits.size() < i)
            return nullptr;
        const QByteArray prefix = digits.left(i).toLatin1();
        for (int r = 0; r < Tables::kCountryCount; ++r)
            if (prefix == Tables::kCountries[r].callingCode)
                return &Tables::kCountries[r];
    }
    return nullptr;
}

const CountryRow *dzCountryForIso(const QString &iso) {
    const QString t = iso.trimmed().toUpper();
    if (t.isEmpty())
        return nullptr;
    // Countries under calling code 1 share one row, whose own ISO code may name another country.
    // Callers therefore use such a row only for its calling code and trunk prefix.
    if (nanpIsos().contains(t))
        return dzCountryForDigits(u"1");
    // Kazakhstan shares the Russian row under calling code 7.
    if (t == u"KZ"_s)
        return dzCountryForDigits(u"7");
    const QByteArray latin = t.toLatin1();
    for (int r = 0; r < Tables::kCountryCount; ++r)
        if (latin == Tables::kCountries[r].iso)
            return &Tables::kCountries[r];
    return nullptr;
}

// The international digits of the collected digits under the default country's row; empty
// when the national form cannot be placed.
QString dzInternationalDigits(const QString &digits, bool plus, const CountryRow *row) {
    if (plus)
        return digits;
    // Tested before the country's own rules, so 00 works as the international prefix under every
    // default country, or none.
    if (digits.startsWith(u"00"_s))
        return digits.mid(2);
    // Under calling code 1, 011 leads abroad, ten digits gain the 1, and eleven digits starting
    // with 1 are complete. Other lengths are refused.
    if (row && QByteArrayView(row->callingCode) == "1") {
        if (digits.startsWith(u"011"_s))
            return digits.mid(3);
        if (digits.size() == 10)
            return u"1"_s + digits;
        if (digits.size() == 11 && digits.startsWith(u'1'))
            return digits;
        return {};
    }
    if (!row)
        return {};
    const QString trunk = QString::fromLatin1(row->trunkPrefix);
    const QString code = QString::fromLatin1(row->callingCode);
    if (trunk.isEmpty())
        return code + digits;
    // In a country with a trunk prefix a national number counts only when dialled with it.
    if (digits.startsWith(trunk))
        return code + digits.mid(trunk.size());
    return {};
}
} // namespace

const QStringList &nanpIsos() {
    static const QStringList isos = [] {
        QStringList list;
        for (int r = 0; r < Tables::kAreaCount; ++r) {
            const QString iso = QString::fromLatin1(Tables::kAreas[r].iso);
            if (QByteArrayView(Tables::kAreas[r].callingCode) == "1" && !list.contains(iso))
                list << iso;
        }
        return list;
    }();
    return isos;
}

const QHash<QString, AreaRow> &areaTable() {
    static const QHash<QString, AreaRow> table = [] {
        QHash<QString, AreaRow> hash;
        for (int r = 0; r < Tables::kAreaCount; ++r) {
            const auto &row = Tables::kAreas[r];
            const QString code = QString::fromLatin1(row.callingCode);
            const AreaRow value{QString::fromLatin1(row.iso), QString::fromLatin1(row.zone)};
            // Each area becomes a key of calling code plus area, so 61 with 889 is stored as
            // 61889. Skipping empty parts keeps doubled spaces from adding a key that is the bare
            // calling code. If two rows list the same area, the later one wins.
            for (const QString &area : QString::fromLatin1(row.areas).split(u' ', Qt::SkipEmptyParts))
                hash.insert(code + area, value);
        }
        return hash;
    }();
    return table;
}

int countryCount() {
    return Tables::kCountryCount;
}

QString normalize(const QString &input, const QString &defaultCountryIso) {
    const QString t = input.trimmed();
    if (t.isEmpty() || t.size() > DzMaxInputLength)
        return {};
    QString digits;
    bool plus = false;
    for (const QChar c : t) {
        if (dzIsDigit(c)) {
            digits.append(c);
        } else if (c == u'+') {
            // A plus counts only once and before the first digit; separators may precede it, as in
            // "(+44) 20".
            if (plus || !digits.isEmpty())
                return {};
            plus = true;
        } else if (!dzIsSeparator(c)) {
            return {};
        }
    }
    if (digits.isEmpty())
        return {};
    const QString n = dzInternationalDigits(digits, plus, dzCountryForIso(defaultCountryIso));
    // Also catches the empty result of a national number that could not be placed. No calling code
    // starts with 0, so a leading 0 is refused.
    if (n.size() < DzMinDigits || n.size() > DzMaxDigits || n.startsWith(u'0'))
        return {};
    return u"+"_s + n;
}

Destination resolve(const QString &e164) {
    Destination d;
    if (!e164.startsWith(u'+'))
        return d;
    const QStringView digits = QStringView(e164).mid(1);
    for (const QChar c : digits)
        if (!dzIsDigit(c))
            return d;
    // Set before the country is looked up, so a number with an unlisted calling code is still
    // returned, without country or zone.
    d.number = e164;
    const CountryRow *row = dzCountryForDigits(digits);
    if (!row)
        return d;
    d.countryIso = QString::fromLatin1(row->iso);
    d.zoneId = QString::fromLatin1(row->zone);
    const qsizetype codeLength = qsizetype(qstrlen(row->callingCode));
    const auto &areas = areaTable();
    // The longest listed prefix wins (Darwin's 61889 over Adelaide's 6188).
    for (qsizetype j = std::min<qsizetype>(7, digits.size()); j >= codeLength + 1; --j) {
        const auto it = areas.constFind(digits.left(j).toString());
        if (it != areas.cend()) {
            d.countryIso = it->iso;
            d.zoneId = it->zone;
            break;
        }
    }
    const qsizetype national = digits.size() - codeLength;
    // Implausible numbers keep their country and zone; only the flag tells. For +442079460000 the
    // national part is 12 - 2 = 10 digits.
    d.plausible = national >= row->minDigits && national <= row->maxDigits;
    return d;
}

QString fromStoredAddress(const QString &address) {
    QString t = address.trimmed();
    if (t.isEmpty() || t.size() > DzMaxAddressLength)
        return {};
    // With angle brackets only the part between them counts, so digits in a display name cannot
    // get into the number.
    if (const qsizetype open = t.indexOf(u'<'); open >= 0) {
        const qsizetype close = t.indexOf(u'>', open + 1);
        if (open == t.size() - 1 || close < 0)
            return {};
        t = t.mid(open + 1, close - open - 1).trimmed();
        if (t.isEmpty())
            return {};
    }
    QString body;
    if (const qsizetype colon = t.indexOf(u':'); colon >= 0) {
        const QString scheme = t.left(colon).toLower();
        if (scheme != u"sip"_s && scheme != u"sips"_s && scheme != u"tel"_s)
            return {};
        body = t.mid(colon + 1);
        if (scheme != u"tel"_s)
            body = body.section(u'@', 0, 0);
    } else if (t.contains(u'@')) {
        return {};
    } else {
        body = t;
    }
    // Parameters are cut before percent-decoding, so an encoded ; or ? cannot act as a delimiter
    // and is refused below. For example, sip:+44%2020-7946-0000@host;user=phone gives "+44
    // 20-7946-0000" here and +442079460000 at the end.
    body = body.section(u'?', 0, 0).section(u';', 0, 0);
    body = QString::fromUtf8(QByteArray::fromPercentEncoding(body.toUtf8())).trimmed();
    QString out;
    for (const QChar c : std::as_const(body)) {
        if (dzIsDigit(c))
            out.append(c);
        else if (c == u'+' && out.isEmpty())
            out.append(c);
        else if (!dzIsSeparator(c))
            return {};
    }
    if (out.isEmpty() || out == u"+"_s)
        return {};
    return out;
}

QTimeZone timeZone(const QString &zoneId) {
    const QByteArray id = zoneId.toLatin1();
    // An unknown id gives an invalid zone, which CallingHours::evaluate reports as not known.
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id))
        return QTimeZone();
    return QTimeZone(id);
}

QString callingCodeFor(const QString &iso) {
    const CountryRow *row = dzCountryForIso(iso);
    return row ? QString::fromLatin1(row->callingCode) : QString();
}

} // namespace DestinationZones
