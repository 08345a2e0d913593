/*
 * Turns the platform's line reply into a value that holds text fit to show, and back into JSON for
 * the cache. Parsing is lenient: a mistyped field or an unusable number is left out by itself, and
 * the rest of the reply still counts. The checks for phone digits and technical tokens guard both
 * what is stored and what the formatting functions return. The cache form uses the reply's own
 * keys, so one parser reads both.
 */
#include "LineDetails.h"

#include "tool/number/RemotePartyFormatter.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Text that looks like an address is dropped whole, not cut down: "sip:desk" gives an empty
// string, while " Front desk " gives "Front desk".
QString sanitizeDisplayText(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || LineDetails::containsTechnicalToken(trimmed))
        return QString();
    return trimmed;
}

QString elementNumber(const QJsonObject &element) {
    const QJsonValue value = element.value(LineDetailsApi::kNumberKey);
    return value.isString() ? value.toString().trimmed() : QString();
}

QStringList formatAll(const QStringList &numbers, const QString &country) {
    QStringList shown;
    for (const QString &number : numbers) {
        const QString text = LineDetails::formatNumber(number, country);
        // Compared after formatting, so two spellings of a number that present alike appear once,
        // at the place of the first.
        if (!text.isEmpty() && !shown.contains(text))
            shown.append(text);
    }
    return shown;
}

} // namespace

bool LineDetails::isCanonicalPhoneDigits(const QString &text) {
    // Three to fifteen digits after an optional plus: "112" passes, "12" is too short, and "11 22"
    // fails because inner spaces are not removed.
    static const QRegularExpression kDigits(u"^\\+?[0-9]{3,15}$"_s);
    return kDigits.match(text.trimmed()).hasMatch();
}

bool LineDetails::containsTechnicalToken(const QString &text) {
    // The scheme is found anywhere in the text, so "call tel:112" counts, whereas the IPv4 and
    // host patterns have to cover the whole text.
    static const QRegularExpression kScheme(u"(?:sips?|tel|https?|wss?):"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kIpv4(u"^(?:[0-9]{1,3}\\.){3}[0-9]{1,3}(?::[0-9]+)?$"_s);
    static const QRegularExpression kHost(u"^(?:[A-Za-z0-9-]+\\.)+[A-Za-z]{2,}(?::[0-9]+)?$"_s);
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.contains(u'@') || kScheme.match(t).hasMatch() || kIpv4.match(t).hasMatch())
        return true;
    // The colon test limits the address parse to forms such as "::1"; plain extension digits do
    // not reach it.
    if (t.contains(u':') && !QHostAddress(t).isNull())
        return true;
    return kHost.match(t).hasMatch();
}

LineDetails LineDetails::fromJson(const QJsonObject &object) {
    using namespace LineDetailsApi;
    LineDetails details;
    const QString sections[] = {kDisplayNameKey, kExtensionKey, kNumbersKey, kCallerIdsKey, kHideNumberAllowedKey,
                                kPartialKey};
    // With none of the known keys the result stays invalid, which lets LineDetailsCore keep what
    // it has. One key is enough to make it valid, even when its value has the wrong type.
    if (std::none_of(std::begin(sections), std::end(sections), [&](const QString &key) { return object.contains(key); }))
        return details;
    details.valid = true;
    if (object.value(kDisplayNameKey).isString())
        details.displayName = sanitizeDisplayText(object.value(kDisplayNameKey).toString());
    if (object.value(kExtensionKey).isString())
        details.extension = sanitizeDisplayText(object.value(kExtensionKey).toString());

    // A missing or mistyped section reads as an empty array, so the loop does not run and the list
    // stays empty.
    for (const QJsonValue &value : object.value(kNumbersKey).toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject element = value.toObject();
        const QString number = elementNumber(element);
        if (!isCanonicalPhoneDigits(number))
            continue;
        LineNumber entry;
        entry.number = number;
        if (element.value(kLabelKey).isString())
            entry.label = sanitizeDisplayText(element.value(kLabelKey).toString());
        // Inbound unless a real boolean says otherwise; the string "false" leaves it true.
        entry.inbound = element.value(kInboundKey).isBool() ? element.value(kInboundKey).toBool() : true;
        details.numbers.append(entry);
    }

    // Two lists move the defaults to the front and keep the reply's order within each group: A, B
    // (default), C becomes B, A, C.
    QList<LineCallerId> defaults, others;
    QSet<QString> taken; // a number given twice is offered once, where it came first
    for (const QJsonValue &value : object.value(kCallerIdsKey).toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject element = value.toObject();
        const QString number = elementNumber(element);
        if (!isCanonicalPhoneDigits(number) || taken.contains(number))
            continue;
        taken.insert(number);
        const bool isDefault = element.value(kDefaultKey).isBool() && element.value(kDefaultKey).toBool();
        (isDefault ? defaults : others).append({number, isDefault});
    }
    details.callerIds = defaults + others;

    // Hiding the number needs an explicit true; a missing or mistyped value denies it.
    details.hideNumberAllowed = object.value(kHideNumberAllowedKey).isBool() &&
                                object.value(kHideNumberAllowedKey).toBool();
    for (const QJsonValue &value : object.value(kPartialKey).toArray()) {
        const QString section = value.isString() ? value.toString().trimmed() : QString();
        if (!section.isEmpty() && !details.partial.contains(section))
            details.partial.append(section);
    }
    return details;
}

QJsonObject LineDetails::toJson() const {
    using namespace LineDetailsApi;
    // An invalid value becomes an empty object, which fromJson reads back as invalid.
    if (!valid)
        return {};
    QJsonArray numberArray, callerIdArray;
    for (const LineNumber &n : numbers)
        numberArray.append(QJsonObject{{kNumberKey, n.number}, {kLabelKey, n.label}, {kInboundKey, n.inbound}});
    for (const LineCallerId &c : callerIds)
        callerIdArray.append(QJsonObject{{kNumberKey, c.number}, {kDefaultKey, c.isDefault}});
    // The six section keys are written even when their values are empty, so a saved line is valid
    // again when it is read.
    return QJsonObject{{kDisplayNameKey, displayName},
                       {kExtensionKey, extension},
                       {kNumbersKey, numberArray},
                       {kCallerIdsKey, callerIdArray},
                       {kHideNumberAllowedKey, hideNumberAllowed},
                       {kPartialKey, QJsonArray::fromStringList(partial)}};
}

QString LineDetails::formatNumber(const QString &number, const QString &country) {
    const QString t = number.trimmed();
    if (!isCanonicalPhoneDigits(t))
        return QString();
    // The empty arguments leave the formatter just the number and the country to work from.
    const auto presented = RemotePartyFormatter::presentParty(t, QString(), QString(), QString(), country);
    if (presented.dialNumber.isEmpty() || presented.primaryText.isEmpty() ||
        containsTechnicalToken(presented.primaryText))
        return QString();
    return presented.primaryText;
}

QStringList LineDetails::formattedNumbers(const QString &country) const {
    QStringList list;
    for (const LineNumber &n : numbers)
        list.append(n.number);
    return formatAll(list, country);
}

QStringList LineDetails::formattedCallerIds(const QString &country) const {
    QStringList list;
    for (const LineCallerId &c : callerIds)
        list.append(c.number);
    return formatAll(list, country);
}
