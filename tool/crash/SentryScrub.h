// Process-wide list of texts that crash reports must mask; any thread (guarded).
// Minimal placeholder: keeps the list only. The crash-reporting issue replaces it with the
// scrubber that masks the texts in reports and minidumps.
#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

class SentryScrub {
public:
    // Keeps the trimmed text, when it has at least 4 characters, as UTF-8 and UTF-16LE byte
    // patterns; no duplicates, at most 64 texts, the oldest dropped.
    static void rememberSecret(const QString &text);
    static QByteArrayList knownSecrets();
    // Remembers each value with a leading "pw:" or "ha1:" removed, and whether the values are
    // complete (every store could be read); minidumps keep stack memory only when they were.
    static void primeFromDurableStorage(const QStringList &values, bool primed);
    static bool primedFromDurableStorage();
};
