// User part, dialable digits and service code of an address text; pure, any thread.
#pragma once

#include <QString>

// The address with its display name, scheme, URI parameters and URI headers removed, trimmed.
// Only angle brackets outside a quoted display name delimit the URI; when the quotes do not
// balance, only a last "<...>" closing the text, or followed by header parameters only, does.
// A ">" closing no "<", at the end or before parameters or URI headers, is dropped. A result
// would never hold a quote or an angle bracket: such a text gives an empty address. isTel tells whether the scheme was "tel:".
QString addressWithoutDecoration(const QString &text, bool *isTel = nullptr);

// What precedes the last "@" of the address; a text without "@" is its own user part.
QString rawUserPart(const QString &text);

// rawUserPart without a trailing port or password, with repeated leading "+" collapsed.
QString userPart(const QString &text);

// "+" and ASCII digits, or digits only, or empty. Separators make a number undialable, except
// the visual separators "-", ".", "(" and ")" of a tel URI.
QString normalizedDigits(const QString &text);

// A star or hash, digits and an optional closing hash (percent-decoded), or empty.
QString serviceCode(const QString &text);

// True for a text that is a user name alone, with no host: letters, digits and "+_.-", perhaps
// after "sip:" or "sips:" and inside angle brackets.
bool isBareUserName(const QString &text);
