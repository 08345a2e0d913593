// The facade's names, initials and small text tests: members of Utils beside Utils.cpp.
#include "Utils.h"
#include "UtilsCatalogue.h"

#include "tool/image/AvatarSource.h"
#include "tool/text/JwtPayload.h"
#include "tool/text/PlainHighlight.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>
#include <algorithm>
#include <QRegularExpression>

#include <array>

using namespace Qt::StringLiterals;

bool Utils::codepointIsEmoji(uint code) {
    static constexpr std::array<std::pair<uint, uint>, 13> Ranges{{{0x1F0A0, 0x1F64F},
                                                                   {0x1F680, 0x1F77F},
                                                                   {0x1F800, 0x1F9FF},
                                                                   {0x1FA70, 0x1FAFF},
                                                                   {0x2600, 0x27BF},
                                                                   {0x2300, 0x23FF},
                                                                   {0x2194, 0x2199},
                                                                   {0x21A9, 0x21AA},
                                                                   {0x25AA, 0x25AB},
                                                                   {0x25B6, 0x25C0},
                                                                   {0x25FB, 0x25FE},
                                                                   {0x1F000, 0x1F02F},
                                                                   {0x200D, 0x200D}}};
    if (code == 0xFE0F)
        return true;
    for (const auto &[first, last] : Ranges)
        if (code >= first && code <= last)
            return true;
    return false;
}

QString Utils::getInitials(const QString &username, int letterCount) {
    if (username.isEmpty())
        return QString();
    static const QRegularExpression separators(u"[\\s\\.]+"_s);
    QStringList initials;
    for (const QString &part : username.split(separators, Qt::KeepEmptyParts)) {
        if (part.isEmpty())
            continue;
        const bool pair = part.size() > 1 && part.at(0).isHighSurrogate() && part.at(1).isLowSurrogate();
        initials << part.left(pair ? 2 : 1);
    }
    if (initials.isEmpty())
        return QString();
    if (codepointIsEmoji(username.toUcs4().constFirst()))
        return initials.constFirst();
    const int wanted = std::clamp(letterCount, 1, 2);
    return QLocale().toUpper(QStringList(initials.mid(0, wanted)).join(QString()));
}

QString Utils::getGivenNameFromFullName(const QString &fullName) {
    if (fullName.isEmpty())
        return QString();
    return fullName.split(u' ', Qt::KeepEmptyParts).constFirst();
}

QString Utils::getFamilyNameFromFullName(const QString &fullName) {
    if (fullName.isEmpty())
        return QString();
    return fullName.split(u' ', Qt::KeepEmptyParts).mid(1).join(u' ');
}

bool Utils::isPersonName(const QString &displayName) {
    return std::any_of(displayName.cbegin(), displayName.cend(), [](QChar c) { return c.isLetter(); });
}

QString Utils::boldTextPart(const QString &text, const QString &regex) {
    if (regex.isEmpty() || !text.contains(regex, Qt::CaseInsensitive))
        return text;
    return text.split(regex, Qt::KeepEmptyParts, Qt::CaseInsensitive).join(u"<b>"_s + regex + u"</b>"_s);
}

QString Utils::boldEscapedTextPart(const QString &text, const QString &part) {
    return PlainHighlight::bold(text, part);
}

QString Utils::avatarPictureSource(const QString &uri) {
    return AvatarSource::pictureSource(uri);
}

QString Utils::getAddressToDisplay(const QVariantList &addressList, const QString &filter,
                                   const QString &defaultAddress) {
    if (filter.isEmpty())
        return defaultAddress;
    for (const QVariant &entry : addressList) {
        const QString address = entry.toMap().value(u"address"_s).toString();
        if (address.contains(filter))
            return address;
    }
    return defaultAddress;
}

QVariantList Utils::append(const QVariantList &a, const QVariantList &b) {
    return a + b;
}

QStringList Utils::generateSecurityLettersArray(int arraySize, int correctIndex, const QString &correctCode) {
    const QString alphabet =
        UtilsCatalogue::text("call_zrtp_token_verification_possible_characters", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QStringList entries;
    if (alphabet.isEmpty())
        return entries;
    auto draw = [&alphabet]() {
        const auto n = quint32(alphabet.size());
        return QString(alphabet.at(int(QRandomGenerator::global()->generate() % n))) +
               alphabet.at(int(QRandomGenerator::global()->generate() % n));
    };
    for (int i = 0; i < arraySize; ++i) {
        if (i == correctIndex) {
            entries << correctCode;
            continue;
        }
        QString decoy;
        do
            decoy = draw();
        while (entries.contains(decoy) || decoy == correctCode);
        entries << decoy;
    }
    return entries;
}

bool Utils::isValidURL(const QString &url) {
    const QUrl parsed(url, QUrl::TolerantMode);
    return parsed.isValid() && !parsed.isEmpty();
}

bool Utils::isUsername(const QString &txt) {
    return isBareUserName(txt);
}

bool Utils::isInteger(const QString &text) {
    static const QRegularExpression pattern(u"^[0-9]+$"_s);
    return pattern.match(text).hasMatch();
}

bool Utils::stringMatchFormat(const QString &toMatch, const QRegularExpression &regExp) {
    if (!regExp.isValid())
        return false;
    return regExp.match(toMatch).hasMatch();
}

QJsonObject Utils::decodeJwtPayload(const QString &token) {
    return JwtPayload::decode(token);
}
