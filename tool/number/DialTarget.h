// The number or service code that a typed, pasted or stored text names for a dial; any thread.
#pragma once

#include <QString>

// What a transfer or dial field may send: a number (digits with at most one leading "+"), a
// service code ("*72#"), or a compact run of digits, "*" and "#" with an optional leading "+".
// Names, and addresses whose user part holds letters, name none. The result is in dialable
// form: spaces, brackets, dots and hyphens are gone, a URI scheme and parameters are cut.
class DialTarget {
public:
    // The dial target of the text, or "" when it names none.
    static QString fromText(const QString &raw);
    // The extension of the line ("agent2") or the SIP address ("agent2@host") that a text names
    // when it names no dial target: trimmed, without a "sip:" or "sips:" scheme, for the SDK to
    // interpret as every dial does (a user name alone is taken on the line's own domain). "" for
    // a text that is a number, holds a space or a character no SIP user or host part carries
    // here, or has no letter at all.
    static QString addressFromText(const QString &raw);
};
