// Numbers and addresses to present: the address parts, the number plan and the remote-party
// formatter. Dial numbers hold only what can be dialled, grouping changes no digit of the
// national number, and neither a user part nor a host holds a quote or an angle bracket.
#include "fuzz/FuzzCheck.h"
#include "tool/number/AddressParts.h"
#include "tool/number/NumberPlan.h"
#include "tool/number/RemotePartyFormatter.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

bool isDialNumber(const QString &text) {
    static const QRegularExpression dialable(QStringLiteral("^\\+?[0-9]*$"));
    return dialable.match(text).hasMatch();
}

bool isServiceCode(const QString &text) {
    static const QRegularExpression code(QStringLiteral("^([*#][0-9]+#?)?$"));
    return code.match(text).hasMatch();
}

QString digitsOf(const QString &text) {
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

const QStringList kCountries{QStringLiteral("DE"), QStringLiteral("GB"), QStringLiteral("US"), QStringLiteral("FR"),
                             QStringLiteral("NL"), QStringLiteral("ch"), QString()};

// Calling codes of the countries above, kept here so the check does not lean on the plan.
QString callingCode(const QString &country) {
    static const QHash<QString, QString> codes{{QStringLiteral("DE"), QStringLiteral("49")},
                                               {QStringLiteral("GB"), QStringLiteral("44")},
                                               {QStringLiteral("US"), QStringLiteral("1")},
                                               {QStringLiteral("FR"), QStringLiteral("33")},
                                               {QStringLiteral("NL"), QStringLiteral("31")},
                                               {QStringLiteral("CH"), QStringLiteral("41")}};
    return codes.value(country.toUpper());
}

// The digits a shown number must end with: the number's own, less the calling code when the
// number is of the sign-in country and is shown in its national form.
QString digitsToKeep(const QString &digits, const QString &shown, const QString &country) {
    QString plain = digitsOf(digits);
    const QString code = callingCode(country);
    if (digits.startsWith(u'+') && !shown.startsWith(u'+') && !code.isEmpty() && plain.startsWith(code))
        plain = plain.mid(code.size());
    return plain;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const QString country = kCountries.at(data[0] % kCountries.size());
    const QString text = fuzz::textOf(data + 1, size - 1);

    bool isTel = false;
    (void)addressWithoutDecoration(text, &isTel);
    const QString user = rawUserPart(text);
    FUZZ_CHECK(!user.contains(u'"') && !user.contains(u'<'), "a user part holds no quote and no angle bracket");
    (void)userPart(text);
    const QString digits = normalizedDigits(text);
    FUZZ_CHECK(isDialNumber(digits), "normalized digits are a dial number");
    FUZZ_CHECK(isServiceCode(serviceCode(text)), "a service code is a star or hash code");

    if (!digits.isEmpty() && digits != u"+") {
        const QString shown = pretty(digits, country);
        static const QRegularExpression shownChars(QStringLiteral("^[0-9+ ()\\-]*$"));
        FUZZ_CHECK(shownChars.match(shown).hasMatch(), "a shown number holds digits and separators only");
        const QString plain = digitsToKeep(digits, shown, country);
        const QString tail = plain.right(qMin<qsizetype>(plain.size(), 6));
        FUZZ_CHECK(digitsOf(shown).endsWith(tail), "grouping keeps the last digits");
    }

    // The name the signalling gives is the caller's own claim: it may name a party that has no
    // number, never one that has (nor stand beside its number).
    const auto party = RemotePartyFormatter::presentParty(text, {}, QStringLiteral("Signalled Name"), {}, country);
    FUZZ_CHECK(party.secondaryText != u"Signalled Name", "a signalled name never stands beside a number");
    FUZZ_CHECK(party.dialNumber.isEmpty() || party.primaryText != u"Signalled Name",
               "a signalled name never names a party that has a number");
    // A signalled name shown holds nothing that changes how the text around it reads or breaks
    // its line: no bidirectional control or other formatting character, no control character.
    const auto named = RemotePartyFormatter::presentParty(QStringLiteral("sip:agent2@pbx"), {}, text, {}, country);
    const QList<uint> shown = named.primaryText.toUcs4();
    FUZZ_CHECK(std::none_of(shown.cbegin(), shown.cend(), [](uint c) {
                   const QChar::Category category = QChar::category(char32_t(c));
                   return category == QChar::Other_Format || category == QChar::Other_Control
                       || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
               }), "a signalled name shows no control or formatting character");
    const QString dial = RemotePartyFormatter::dialNumber(text);
    FUZZ_CHECK(isDialNumber(dial) || isServiceCode(dial), "a dial number is dialable");
    const QString host = RemotePartyFormatter::hostPart(text);
    FUZZ_CHECK(!host.contains(u'"') && !host.contains(u'<') && !host.contains(u'>'),
               "a host holds no quote and no angle bracket");
    (void)RemotePartyFormatter::dialsAsPhoneNumber(text, {QStringLiteral("pbx.example")});
    (void)RemotePartyFormatter::signInCountry(text, {});
    return 0;
}
