// What the platform knows of the signed-in line, kept only where it is fit to show, and its cache form; any thread.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace LineDetailsApi {
inline const QString kDisplayNameKey = QStringLiteral("displayName");
inline const QString kExtensionKey = QStringLiteral("extension");
inline const QString kNumbersKey = QStringLiteral("numbers");
inline const QString kCallerIdsKey = QStringLiteral("callerIds");
inline const QString kHideNumberAllowedKey = QStringLiteral("hideNumberAllowed");
inline const QString kPartialKey = QStringLiteral("partial");
inline const QString kNumberKey = QStringLiteral("number");
inline const QString kLabelKey = QStringLiteral("label");
inline const QString kInboundKey = QStringLiteral("inbound");
inline const QString kDefaultKey = QStringLiteral("default");
inline const QString kLinePath = QStringLiteral("/api/phone/v1/me/line");
} // namespace LineDetailsApi

struct LineNumber {
    QString number; // canonical digits, optional leading plus
    QString label;  // sanitised; may be empty
    bool inbound = true;
    bool operator==(const LineNumber &other) const = default;
};

struct LineCallerId {
    QString number;
    bool isDefault = false;
    bool operator==(const LineCallerId &other) const = default;
};

struct LineDetails {
    bool valid = false; // the reply carried one of the six section keys
    QString displayName;
    QString extension;
    QList<LineNumber> numbers;      // reply order, repeats kept
    QList<LineCallerId> callerIds;  // defaults first, each number once
    bool hideNumberAllowed = false;
    QStringList partial;            // sections the platform left unfilled

    static LineDetails fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    // The number as presented to the user; empty when it is not canonical or presents nothing fit to show.
    static QString formatNumber(const QString &number, const QString &country);
    QStringList formattedNumbers(const QString &country) const;
    QStringList formattedCallerIds(const QString &country) const;

    // An address, a URI scheme, an IP address or a host name in the text.
    static bool containsTechnicalToken(const QString &text);
    static bool isCanonicalPhoneDigits(const QString &text);

    bool operator==(const LineDetails &other) const = default;
};
