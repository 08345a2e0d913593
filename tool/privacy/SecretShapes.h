// Shapes of secrets both rule sets look for that no credential word names; pure, any thread.
#pragma once

#include <QString>

namespace Redaction {

// A password in a URL's user info: a scheme with "//" ("https://bob:x@", "ldap://cn=admin:x@"),
// or an ICE or SIP scheme written without ("turn:alice:x@turn.example.com"). Group 1 is the
// scheme and the user with its ":", group 2 the password; an "@" follows.
inline const QString &urlPasswordShape() {
    static const QString shape = QStringLiteral(R"re((?<![A-Za-z0-9+.-])((?:[A-Za-z][A-Za-z0-9+.-]*://)re"
                                                R"re(|(?i:turns?|stuns?|sips?):)[^\s/@:<>"'\\]*:)([^\s/@<>"'\\]+)@)re");
    return shape;
}

// Could the text hold a password in a URL's user info? Only where some "@" has two colons
// before it in its word, the scheme's and the password's ("https://bob:x@", "turn:alice:x@"); a
// SIP address ("sip:alice@pbx:5060") has one. A user info holds no "@": the walk back from each
// "@" stops at the one before it, so only the words before the "@"s are read.
inline bool mayHoldUrlPassword(QStringView text) {
    const auto endsWord = [](char16_t c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '<' || c == '"' || c == '\'' || c == '>';
    };
    qsizetype floor = 0;
    for (qsizetype at = text.indexOf(u'@'); at >= 0; at = text.indexOf(u'@', at + 1)) {
        int colons = 0;
        for (qsizetype k = at - 1; k >= floor && !endsWord(text.at(k).unicode()) && colons < 2; --k)
            colons += text.at(k) == u':' ? 1 : 0;
        if (colons >= 2)
            return true;
        floor = at + 1;
    }
    return false;
}

// Could the text hold a digest parameter written as JSON writes it, a ":" after a quoted key or
// before a quoted value ('"response": "x"', 'nonce:"x"')? Each ":" is looked at with the word
// before it; a challenge's "nonce=" has none.
inline bool mayHoldDigestKeyWithColon(QStringView text) {
    static constexpr QStringView keys[] = {u"response", u"cnonce", u"nonce", u"opaque", u"rspauth", u"nextnonce"};
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c.category() == QChar::Separator_Space; };
    const auto quote = [](QChar c) { return c == u'"' || c == u'\''; };
    for (qsizetype colon = text.indexOf(u':'); colon >= 0; colon = text.indexOf(u':', colon + 1)) {
        qsizetype end = colon;
        while (end > 0 && blank(text.at(end - 1)))
            --end;
        const bool quotedKey = end > 0 && quote(text.at(end - 1));
        if (quotedKey)
            --end;
        if (!quotedKey) {
            qsizetype after = colon + 1;
            while (after < text.size() && blank(text.at(after)))
                ++after;
            if (after >= text.size() || !quote(text.at(after)))
                continue;
        }
        for (const QStringView key : keys)
            if (end >= key.size() && text.mid(end - key.size(), key.size()).compare(key, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

} // namespace Redaction
