#include "tool/number/RemotePartyFormatter.h"

#include "tool/number/AddressParts.h"
#include "tool/number/NumberPlan.h"

#include <QHostAddress>
#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QRegularExpression compiled(const QString &pattern,
                            QRegularExpression::PatternOptions options = {}) {
    QRegularExpression expression(pattern, options);
    expression.optimize();
    return expression;
}

// Removes white space, parentheses, dots and dashes, the separators people write in numbers.
QString withoutSeparators(const QString &text) {
    static const QRegularExpression separators = compiled(uR"([\s().-])"_s);
    QString cleaned = text;
    cleaned.remove(separators);
    return cleaned;
}

// A dotted-quad IPv4 or an IPv6 address. QHostAddress alone would also take "112" or "127.1"
// as IPv4, which would drop short codes that are legitimate names.
bool isIpAddress(const QString &text) {
    static const QRegularExpression dottedQuad =
        compiled(QRegularExpression::anchoredPattern(uR"([0-9]{1,3}(?:\.[0-9]{1,3}){3})"_s));
    QHostAddress address;
    if (dottedQuad.match(text).hasMatch())
        return address.setAddress(text);
    return text.contains(u':') && address.setAddress(text) &&
           address.protocol() == QAbstractSocket::IPv6Protocol;
}

// A contact-book name that is really an address or a number is no name.
bool isUsableName(const QString &name, const QString &address, const QString &dialNumber) {
    if (name.isEmpty() || name.contains(u'@'))
        return false;
    static const QRegularExpression sipScheme =
        compiled(u"sips?:"_s, QRegularExpression::CaseInsensitiveOption);
    if (sipScheme.match(name).hasMatch())
        return false;
    if (isIpAddress(name))
        return false;
    static const QRegularExpression hostName = compiled(QRegularExpression::anchoredPattern(
        uR"((?:[A-Za-z0-9-]+\.)+[A-Za-z]{2,}(?::[0-9]+)?)"_s));
    if (hostName.match(name).hasMatch())
        return false;
    if (name == dialNumber || name == userPart(address))
        return false;
    // A written-out phone number is not a name; short codes such as 112 are.
    return normalizedDigits(withoutSeparators(name)).size() <= 6;
}

// A withheld identity: RFC 3323's "Anonymous" <sip:anonymous@anonymous.invalid>, and the user
// parts networks send for a caller who withheld the number or has none to give ("restricted",
// "unavailable", "unknown", "withheld", "private"), or any host of the ".invalid" domain
// ("unknown.invalid"). Nothing of it is shown but "Private number", and it is never called back.
bool isWithheld(const QString &address) {
    const QString bare = addressWithoutDecoration(address);
    const qsizetype at = bare.lastIndexOf(u'@');
    if (at < 0)
        return true;
    const QString host = bare.mid(at + 1).section(u':', 0, 0);
    static const QStringList withheldUsers{u"anonymous"_s, u"restricted"_s, u"unavailable"_s,
                                           u"unknown"_s,   u"withheld"_s,   u"private"_s};
    return withheldUsers.contains(userPart(address), Qt::CaseInsensitive) ||
           host.endsWith(u".invalid"_s, Qt::CaseInsensitive) ||
           host.compare(u"invalid"_s, Qt::CaseInsensitive) == 0;
}

// A name as the signalling gives it, without the characters that would change how the text
// around it reads: bidirectional controls and other invisible formatting characters
// ("\u202eknaB ruoY" reads "Your Bank"), control characters and line breaks; what is left is
// trimmed and its blanks simplified. The user's own contacts keep their names as written.
QString signalledNameShown(const QString &name) {
    QString shown;
    shown.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, name.at(i + 1));
            if (QChar::category(code) != QChar::Other_Format) {
                shown.append(c);
                shown.append(name.at(i + 1));
            }
            ++i;
            continue;
        }
        switch (c.category()) {
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
            break;
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            shown.append(u' ');
            break;
        default:
            shown.append(c);
        }
    }
    return shown.simplified();
}

// An address of a mail or messaging scheme ("mailto:", "im:", "pres:", "xmpp:"): its user names
// the party, but it is no address to call back.
bool isOtherScheme(const QString &address) {
    static const QRegularExpression scheme =
        compiled(uR"(^\s*<?\s*(?:mailto|im|pres|xmpp):)"_s, QRegularExpression::CaseInsensitiveOption);
    return scheme.match(addressWithoutDecoration(address)).hasMatch();
}

// The user part of an address that names its party by it (agent2 of sip:agent2@host): a word
// of letters, digits and "._+-" that starts with a letter or digit; empty for a withheld
// identity or a user part that is no such word.
QString namingUserPart(const QString &address) {
    if (isWithheld(address))
        return {};
    static const QRegularExpression word =
        compiled(QRegularExpression::anchoredPattern(uR"([A-Za-z0-9][A-Za-z0-9._+-]*)"_s));
    QString user = userPart(address);
    // The scheme of a mail or messaging address ("mailto:bob@example.com") is no user: the user
    // stands after it.
    if (isOtherScheme(address))
        user = rawUserPart(address).section(u':', 1);
    return word.match(user).hasMatch() ? user : QString();
}

QString defaultLocaleCountry() {
    const QString name = QLocale().name();
    const qsizetype underscore = name.indexOf(u'_');
    return underscore < 0 ? QString() : name.mid(underscore + 1);
}

using Plan = RemotePartyFormatter::NationalPlan;
using Rule = RemotePartyFormatter::GroupingRule;

QList<Plan> buildNationalPlans() {
    const QStringList netherlandsAreas{
        u"10"_s, u"13"_s, u"15"_s, u"20"_s, u"23"_s, u"24"_s, u"26"_s, u"30"_s, u"33"_s, u"35"_s,
        u"36"_s, u"38"_s, u"40"_s, u"43"_s, u"45"_s, u"46"_s, u"50"_s, u"53"_s, u"55"_s, u"58"_s,
        u"70"_s, u"71"_s, u"72"_s, u"73"_s, u"74"_s, u"75"_s, u"76"_s, u"77"_s, u"78"_s, u"79"_s};
    return {
        Plan{u"AT"_s, u"43"_s, 4, 13, u"0"_s,
             {Rule{{u"1"_s}, 0, {1}}, Rule{{u"6"_s}, 0, {3}}}},
        Plan{u"AU"_s, u"61"_s, 9, 9, u"0"_s,
             {Rule{{u"2"_s, u"3"_s, u"7"_s, u"8"_s}, 9, {1, 4, 4}}, Rule{{u"4"_s}, 9, {3, 3, 3}}}},
        Plan{u"CH"_s, u"41"_s, 9, 9, u"0"_s,
             {Rule{{u"8"_s, u"9"_s}, 9, {3, 3, 3}}, Rule{{}, 9, {2, 3, 2, 2}}}},
        Plan{u"DE"_s, u"49"_s, 6, 13, u"0"_s,
             {Rule{{u"30"_s, u"40"_s, u"69"_s, u"89"_s}, 0, {2}},
              Rule{{u"15"_s, u"16"_s, u"17"_s}, 0, {3}}}},
        Plan{u"ES"_s, u"34"_s, 9, 9, QString(),
             {Rule{{u"80"_s, u"90"_s}, 9, {3, 3, 3}}, Rule{{}, 9, {3, 2, 2, 2}}}},
        Plan{u"IT"_s, u"39"_s, 6, 11, QString(),
             {Rule{{u"02"_s, u"06"_s}, 10, {2, 4, 4}}, Rule{{u"3"_s}, 10, {3, 3, 4}}}},
        Plan{u"NL"_s, u"31"_s, 9, 9, u"0"_s,
             {Rule{{u"6"_s}, 9, {1, 8}}, Rule{netherlandsAreas, 9, {2, 3, 4}},
              Rule{{}, 9, {3, 3, 3}}}},
        Plan{u"PL"_s, u"48"_s, 6, 9, QString(),
             {Rule{{u"45"_s}, 9, {3, 3, 3}}, Rule{{u"1"_s, u"2"_s, u"3"_s, u"4"_s}, 9, {2, 3, 2, 2}},
              Rule{{}, 9, {3, 3, 3}}}},
        Plan{u"SG"_s, u"65"_s, 8, 8, QString(), {Rule{{}, 8, {4, 4}}}},
        Plan{u"TR"_s, u"90"_s, 10, 10, u"0"_s, {Rule{{}, 10, {3, 3, 2, 2}}}},
    };
}

// Calling codes of sign-in identities, searched in order (Latin-1).
struct CallingCodeCountry {
    const char *callingCode;
    const char *isoCountry;
};
constexpr CallingCodeCountry numbers[] = {
    {"49", "DE"}, {"61", "AU"}, {"39", "IT"}, {"44", "GB"}, {"33", "FR"}, {"34", "ES"},
    {"90", "TR"}, {"65", "SG"}, {"31", "NL"}, {"43", "AT"}, {"48", "PL"}, {"41", "CH"}};

// Edge labels (without "-a" or "-b") and their country.
struct EdgeCountry {
    const char *edgeLabel;
    const char *isoCountry;
    const char *callingCode;
};
constexpr EdgeCountry edges[] = {
    {"lon", "GB", "44"}, {"par", "FR", "33"}, {"fra", "DE", "49"}, {"fsn", "DE", "49"},
    {"mil", "IT", "39"}, {"syd", "AU", "61"}, {"nyc", "US", "1"},  {"lax", "US", "1"},
    {"wdc", "US", "1"},  {"yul", "CA", "1"},  {"mad", "ES", "34"}, {"ist", "TR", "90"},
    {"sin", "SG", "65"}, {"ams", "NL", "31"}, {"vie", "AT", "43"}, {"waw", "PL", "48"},
    {"zrh", "CH", "41"}};

} // namespace

RemotePartyFormatter::Result RemotePartyFormatter::presentParty(const QString &address,
                                                                const QString &contactBookName,
                                                                const QString &signalledName,
                                                                const QString &dialHint,
                                                                const QString &countryIso) {
    const QString code = serviceCode(address);
    QString dial = code;
    if (dial.isEmpty())
        dial = normalizedDigits(dialHint);
    if (dial.isEmpty())
        dial = normalizedDigits(address);

    const QString country = countryIso.isEmpty() ? defaultLocaleCountry() : countryIso;
    const QString numberText = code.isEmpty() ? pretty(dial, country) : code;

    // The contact book's name first. The name the signalling gives is the caller's own, as its
    // user part is: it names a party that has no number, never covers a number, and never
    // names a withheld identity.
    QString name = contactBookName.trimmed();
    if (!isUsableName(name, address, dial))
        name.clear();
    if (name.isEmpty() && numberText.isEmpty() && !isWithheld(address)) {
        name = signalledNameShown(signalledName);
        if (!isUsableName(name, address, dial))
            name.clear();
    }

    Result result;
    if (numberText.isEmpty()) {
        // Without a name or a number, a party is shown by its user part (a colleague's
        // extension); "Private number" is for a withheld identity only.
        const QString user = name.isEmpty() ? namingUserPart(address) : QString();
        result.primaryText = !name.isEmpty() ? name : !user.isEmpty() ? user : tr("Private number");
    } else if (!name.isEmpty()) {
        result.primaryText = name;
        result.secondaryText = numberText;
    } else {
        result.primaryText = numberText;
    }
    result.dialNumber = dial;
    return result;
}

QString RemotePartyFormatter::callBackTarget(const QString &address) {
    const QString dial = dialNumber(address);
    if (!dial.isEmpty())
        return dial;
    return namingUserPart(address).isEmpty() || isOtherScheme(address) ? QString() : addressWithoutDecoration(address);
}

RemotePartyFormatter::Result RemotePartyFormatter::format(const QString &address,
                                                          const QString &contactBookName,
                                                          const QString &dialHint,
                                                          const QString &countryIso) {
    return presentParty(address, contactBookName, QString(), dialHint, countryIso);
}

RemotePartyFormatter::Result RemotePartyFormatter::presentContact(const QString &address,
                                                                  const QStringList &phoneNumbers,
                                                                  const QString &name,
                                                                  const QString &countryIso) {
    QString chosen = address;
    if (normalizedDigits(address).isEmpty()) {
        for (const QString &number : phoneNumbers) {
            const QString cleaned = withoutSeparators(number);
            if (!normalizedDigits(cleaned).isEmpty()) {
                chosen = cleaned;
                break;
            }
        }
    }
    return presentParty(chosen, name, QString(), QString(), countryIso);
}

QString RemotePartyFormatter::assertedIdentity(const QString &first, const QString &second) {
    if (!normalizedDigits(first).isEmpty())
        return first;
    if (!normalizedDigits(second).isEmpty())
        return second;
    if (!first.trimmed().isEmpty())
        return first;
    if (!second.trimmed().isEmpty())
        return second;
    return {};
}

QList<RemotePartyFormatter::NationalPlan> RemotePartyFormatter::nationalPlans() {
    static const QList<NationalPlan> plans = buildNationalPlans();
    return plans;
}

RemotePartyFormatter::SignInCountry RemotePartyFormatter::signInCountry(const QString &identity,
                                                                        const QString &edgeLabel) {
    QString edge = edgeLabel.trimmed().toLower();
    if (edge.endsWith(u"-a"_s) || edge.endsWith(u"-b"_s))
        edge.chop(2);

    const QString trimmed = identity.trimmed();
    static const QRegularExpression international =
        compiled(QRegularExpression::anchoredPattern(uR"(\+[0-9]+)"_s));
    if (international.match(trimmed).hasMatch()) {
        const QString digits = trimmed.mid(1);
        for (const CallingCodeCountry &entry : numbers) {
            const QString code = QString::fromLatin1(entry.callingCode);
            if (digits.startsWith(code))
                return {code, QString::fromLatin1(entry.isoCountry), false};
        }
        if (digits.startsWith(u'1'))
            return {u"1"_s, edge == u"yul"_s ? u"CA"_s : u"US"_s, false};
        return {QString(), QString(), true};
    }
    for (const EdgeCountry &entry : edges) {
        if (edge == QLatin1StringView(entry.edgeLabel))
            return {QString::fromLatin1(entry.callingCode), QString::fromLatin1(entry.isoCountry),
                    false};
    }
    return {QString(), QString(), false};
}

QString RemotePartyFormatter::rawUsername(const QString &text) {
    return rawUserPart(text);
}

QString RemotePartyFormatter::dialNumber(const QString &text) {
    const QString digits = normalizedDigits(text);
    return digits.isEmpty() ? serviceCode(text) : digits;
}

QString RemotePartyFormatter::hostPart(const QString &text) {
    const QString address = addressWithoutDecoration(text);
    const qsizetype at = address.lastIndexOf(u'@');
    if (at < 0)
        return {};
    QString host = address.mid(at + 1);
    const qsizetype closing = host.indexOf(u']');
    if (host.startsWith(u'[') && closing >= 0)
        host.truncate(closing + 1);
    else if (host.count(u':') == 1)
        host.truncate(host.indexOf(u':'));
    return host.toLower();
}

bool RemotePartyFormatter::dialsAsPhoneNumber(const QString &input,
                                              const QStringList &accountDomains) {
    if (normalizedDigits(input).isEmpty())
        return false;
    const QString host = hostPart(input);
    if (host.isEmpty())
        return true;
    return std::any_of(accountDomains.cbegin(), accountDomains.cend(), [&](const QString &domain) {
        return !domain.isEmpty() &&
               hostPart(u"x@"_s + domain).compare(host, Qt::CaseInsensitive) == 0;
    });
}
