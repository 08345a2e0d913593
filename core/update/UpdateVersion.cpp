/*
 * Turns version texts into comparable parts and orders them. isPreRelease and compare start from
 * parse, and isNewer goes through compare, so a text that parse rejects is unreadable to all of
 * them. Parsing cuts from the back, first the build part, then the pre-release part, and leaves
 * the three numbers. No state is kept beyond one compiled pattern.
 */
#include "UpdateVersion.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
constexpr int MaxLength = 128;

// The characters an identifier of the pre-release or build part may hold; compiled once
// (the static's first use is thread-safe).
const QRegularExpression &identifierPattern() {
    static const QRegularExpression pattern(u"^[0-9A-Za-z-]+$"_s);
    return pattern;
}

bool isDigits(const QString &text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// -1, 0 or 1 between two identifiers of the pre-release part.
int compareIdentifiers(const QString &a, const QString &b) {
    // Two numeric identifiers compare by value: "10" is larger than "9" because it is longer,
    // where plain text order would say the opposite.
    const bool aNumeric = isDigits(a);
    const bool bNumeric = isDigits(b);
    if (aNumeric && bNumeric) {
        // No leading zeros: more digits is larger, equal lengths compare as text.
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
    } else if (aNumeric != bNumeric) {
        // A numeric identifier orders below a textual one, so 1.0.0-1 comes before 1.0.0-rc.
        return aNumeric ? -1 : 1;
    }
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
} // namespace

UpdateVersion::Parsed UpdateVersion::parse(const QString &text) {
    Parsed result;
    QString rest = text.trimmed();
    if (rest.isEmpty() || rest.size() > MaxLength)
        return result;

    // The build part goes first because it may hold hyphens itself: in 1.2.3+a-b the hyphen must
    // not be read as the start of a pre-release part.
    const qsizetype plus = rest.indexOf(u'+');
    if (plus >= 0) {
        // Empty pieces are kept so that they fail the pattern: 1.2.3+ and 1.2.3+a..b are both
        // refused.
        const QStringList build = rest.mid(plus + 1).split(u'.', Qt::KeepEmptyParts);
        for (const QString &piece : build)
            if (!identifierPattern().match(piece).hasMatch())
                return result;
        rest.truncate(plus);
    }

    QString core = rest;
    QStringList preRelease;
    // Only the first hyphen separates: 1.0.0-rc-1 has the single identifier rc-1.
    const qsizetype dash = rest.indexOf(u'-');
    if (dash >= 0) {
        core = rest.left(dash);
        preRelease = rest.mid(dash + 1).split(u'.', Qt::KeepEmptyParts);
        for (const QString &identifier : std::as_const(preRelease)) {
            if (!identifierPattern().match(identifier).hasMatch())
                return result;
            // compareIdentifiers relies on this: if 01 were allowed, it would order above 2 by its
            // length.
            if (isDigits(identifier) && identifier.size() > 1 && identifier.startsWith(u'0'))
                return result;
        }
    }

    const QStringList numbers = core.split(u'.', Qt::KeepEmptyParts);
    if (numbers.size() != 3)
        return result;
    quint64 values[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const QString &piece = numbers.at(i);
        if (piece.isEmpty() || (piece.size() > 1 && piece.startsWith(u'0')) || !isDigits(piece))
            return result;
        bool ok = false;
        // Only digits get this far, so the conversion fails just on overflow, from
        // 18446744073709551616 upwards.
        values[i] = piece.toULongLong(&ok, 10);
        if (!ok)
            return result;
    }
    result.major = values[0];
    result.minor = values[1];
    result.patch = values[2];
    result.preRelease = preRelease;
    result.ok = true;
    return result;
}

bool UpdateVersion::isPreRelease(const QString &text) {
    const Parsed parsed = parse(text);
    return parsed.ok && !parsed.preRelease.isEmpty();
}

std::optional<int> UpdateVersion::compare(const QString &a, const QString &b) {
    const Parsed x = parse(a);
    const Parsed y = parse(b);
    if (!x.ok || !y.ok)
        return std::nullopt;
    const quint64 left[3] = {x.major, x.minor, x.patch};
    const quint64 right[3] = {y.major, y.minor, y.patch};
    for (int i = 0; i < 3; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    // With equal numbers a release ranks above its own pre-releases: 2.0.0 against 2.0.0-beta
    // gives 1.
    if (x.preRelease.isEmpty() || y.preRelease.isEmpty()) {
        if (x.preRelease.isEmpty() == y.preRelease.isEmpty())
            return 0;
        return x.preRelease.isEmpty() ? 1 : -1;
    }
    const qsizetype common = std::min(x.preRelease.size(), y.preRelease.size());
    for (qsizetype i = 0; i < common; ++i)
        if (const int c = compareIdentifiers(x.preRelease.at(i), y.preRelease.at(i)); c != 0)
            return c;
    if (x.preRelease.size() == y.preRelease.size())
        return 0;
    // All shared identifiers are equal here, so the longer list is the larger: 1.0.0-rc comes
    // before 1.0.0-rc.1.
    return x.preRelease.size() < y.preRelease.size() ? -1 : 1;
}

bool UpdateVersion::isNewer(const QString &candidate, const QString &reference) {
    const std::optional<int> c = compare(candidate, reference);
    return c.has_value() && *c == 1;
}
