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

} // namespace Redaction
