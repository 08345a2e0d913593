// The facade's names, initials, rich text and small text tests: members of Utils beside Utils.cpp.
#include "Utils.h"
#include "UtilsCatalogue.h"

#include "tool/image/AvatarSource.h"
#include "tool/text/JwtPayload.h"
#include "tool/text/PlainHighlight.h"
#include "tool/text/UriTools.h"

#include <QColor>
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
    // The first letter (or surrogate pair) of each of the first words, the words parted by runs
    // of blanks (as \s has them without Unicode properties) and dots. A scan rather than a split
    // by an expression: every contact row asks this three times each time it shows a contact.
    const auto isSeparator = [](QChar c) {
        const char16_t code = c.unicode();
        return code == u' ' || code == u'\t' || code == u'\n' || code == 0x0B || code == u'\f' || code == u'\r' ||
               code == u'.';
    };
    const int wanted = std::clamp(letterCount, 1, 2);
    QString initials;
    int found = 0;
    qsizetype firstLength = 0;
    for (qsizetype i = 0; i < username.size() && found < wanted; ++i) {
        if (isSeparator(username.at(i)) || (i > 0 && !isSeparator(username.at(i - 1))))
            continue;
        const bool pair = i + 1 < username.size() && username.at(i).isHighSurrogate() && username.at(i + 1).isLowSurrogate();
        initials += QStringView(username).mid(i, pair ? 2 : 1);
        if (++found == 1)
            firstLength = initials.size();
    }
    if (found == 0)
        return QString();
    // The first code point as toUcs4 reads it (a lone surrogate is U+FFFD, no emoji).
    const QChar lead = username.at(0);
    const uint first = lead.isHighSurrogate() && username.size() > 1 && username.at(1).isLowSurrogate()
                           ? QChar::surrogateToUcs4(lead, username.at(1))
                           : lead.unicode();
    if (codepointIsEmoji(first))
        return initials.left(firstLength);
    return QLocale().toUpper(initials);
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

QString Utils::encodeTextToRichFormat(const QString &text, const QColor &linkColor, const QString &textPartToBold, bool noLink,
                                      const MentionTargets &mentions) {
    // The invisible separator before "<" and ">" keeps the escaped brackets from being read as
    // markup again by a later pass.
    const auto escapeOnly = [](QString piece) {
        piece.replace(u'&', u"&amp;"_s);
        piece.replace(u'<', QString(QChar(0x2063)) + u"&lt;"_s);
        piece.replace(u'>', QString(QChar(0x2063)) + u"&gt;"_s);
        piece.replace(u'"', u"&quot;"_s);
        piece.replace(u'\'', u"&#039;"_s);
        piece.replace(u'\n', u"<br>"_s);
        return piece;
    };
    // The searched part is found in the text as written and each piece escaped on its own, so
    // bold never lands inside an entity or a tag ("lt" in "&lt;", "b" in "<b>").
    const auto escape = [&escapeOnly, &textPartToBold](const QString &piece) {
        if (textPartToBold.isEmpty())
            return escapeOnly(piece);
        QString out;
        qsizetype from = 0;
        for (qsizetype at = piece.indexOf(textPartToBold, 0, Qt::CaseInsensitive); at >= 0;
             at = piece.indexOf(textPartToBold, from, Qt::CaseInsensitive)) {
            out += escapeOnly(piece.mid(from, at - from)) + u"<b>"_s + escapeOnly(piece.mid(at, textPartToBold.size())) + u"</b>"_s;
            from = at + textPartToBold.size();
        }
        return out + escapeOnly(piece.mid(from));
    };
    const QString color = linkColor.name(QColor::HexRgb).toLower();
    const auto anchor = [&color, &escapeOnly](const QString &target, const QString &shown) {
        return u"<a style=\"color:%1;\" href=\"%2\">%3</a>"_s.arg(color, escapeOnly(target), shown);
    };
    // Mentions are looked for in the plain text pieces only, before any markup: an "@" inside a
    // link stays part of that link, and no anchor is ever nested in another.
    const auto textWithMentions = [&](const QString &piece) {
        if (mentions.isEmpty())
            return escape(piece);
        QString out;
        for (const auto &[isMention, part] : UriTools::parseMention(piece)) {
            const QString name = isMention ? part.mid(1) : QString();
            const auto target = std::find_if(mentions.cbegin(), mentions.cend(),
                                             [&name](const MentionTarget &m) { return !name.isEmpty() && m.username == name; });
            if (target == mentions.cend() || target->address.isEmpty()) {
                out += escape(part);
                continue;
            }
            const QString shown = target->displayName.isEmpty() ? part : u"@"_s + target->displayName;
            out += anchor(u"mention:"_s + target->address, escape(shown));
        }
        return out;
    };
    // A line ends in one line break whatever the sender's system ends it with (a carriage return
    // in rich text is a paragraph of its own), and the line breaks and spaces that end a text
    // would show only as an empty band under it.
    QString body = text;
    body.replace(u"\r\n"_s, u"\n"_s);
    body.replace(u'\r', u'\n');
    while (!body.isEmpty() && body.back().isSpace())
        body.chop(1);
    QStringList pieces;
    bool afterLink = false;
    for (const auto &[isLink, segment] : UriTools::parseIri(body)) {
        QString link = segment;
        const bool trailingComma = isLink && link.endsWith(u',');
        if (trailingComma)
            link.chop(1);
        const QString target = link.startsWith(u"www"_s) ? u"http://"_s + link : link;
        // Only a link the desktop may open becomes one; the others stay text.
        if (isLink && !noLink && isExternalLinkAllowed(target)) {
            pieces << anchor(target, escape(link));
            if (trailingComma)
                pieces << u","_s;
            afterLink = true;
        } else {
            QString plain = segment;
            if (afterLink && !plain.startsWith(u' '))
                plain.prepend(u' ');
            pieces << textWithMentions(plain);
            afterLink = false;
        }
    }
    if (afterLink && !pieces.last().endsWith(u' '))
        pieces << u" "_s;
    return u"<p style='white-space: pre-wrap;'>"_s + pieces.join(QString()) + u"</p>"_s;
}

QString Utils::encodeEmojiToQmlRichFormat(const QString &body) {
    return body;
}

bool Utils::isOnlyEmojis(const QString &text) {
    if (text.isEmpty())
        return false;
    // toUcs4 joins surrogate pairs, so a flag's regional indicators are tested as code points.
    const QList<uint> codes = text.toUcs4();
    return std::all_of(codes.cbegin(), codes.cend(), [](uint code) { return code <= 0x20 || codepointIsEmoji(code); });
}
