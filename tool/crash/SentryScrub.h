// Masks what identifies people or grants access in crash-report texts and memory, and keeps the
// process-wide list of secrets in use; pure functions and one guarded list, any thread.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringView>

class SentryScrub {
public:
    // Display names, credentials, SIP/tel user parts, IP literals and phone numbers of the text
    // replaced by markers ("[user]", "[token]", "[ip]") or masked digits; a second pass changes
    // nothing more.
    static QString scrub(const QString &text);
    // The text with every decimal digit but the last four replaced by "*"; same length.
    static QString phoneHash(QStringView text);

    static bool isIpv4Literal(QStringView text);
    static bool isIpv6Literal(QStringView text);
    // The trimmed host for the report tag "edge"; null when empty or when it holds an address.
    static QString edgeHostTag(const QString &host);

    // Remembers a secret in use (trimmed, at least 4 characters) as UTF-8 and UTF-16LE; at
    // most 64 are kept, the oldest registered going first.
    static void rememberSecret(const QString &text);
    // Remembers stored values (a "pw:" or "ha1:" prefix dropped) and records whether every
    // store could be read: minidumps keep stack memory only then.
    static void primeFromDurableStorage(const QList<QString> &values, bool primed);
    static bool secretsPrimed();
    static void resetPriming();
    // The UTF-8 forms of the remembered secrets, oldest first.
    static QByteArrayList knownSecrets();
    // Zeroes in place every remembered secret and every stretch that looks like one (credential
    // values, long numbers, high-entropy runs) read as bytes and as UTF-16LE at both offsets.
    // The buffer must be shorter than 2^31 bytes.
    static void scrubMemory(QByteArray &memory);
};
