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
// SIP address ("sip:alice@pbx:5060") has one. A user info holds no "@", so the walk back from
// each stops at the one before it and the text is read about twice.
inline bool mayHoldUrlPassword(QStringView text) {
    qsizetype wordStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '<' || c == '"' || c == '\'' || c == '>') {
            wordStart = i + 1;
        } else if (c == '@') {
            int colons = 0;
            for (qsizetype k = wordStart; k < i && colons < 2; ++k)
                colons += text.at(k) == u':' ? 1 : 0;
            if (colons >= 2)
                return true;
            wordStart = i + 1;
        }
    }
    return false;
}

} // namespace Redaction
