// Process-wide list of texts that crash reports must mask; any thread (guarded).
// Minimal placeholder: keeps the list only. The crash-reporting issue replaces it with the
// scrubber that masks the texts in reports and minidumps.
#pragma once

#include <QByteArrayList>
#include <QString>

class SentryScrub {
public:
    // Keeps the trimmed text, when it has at least 4 characters, as UTF-8 and UTF-16LE byte
    // patterns; no duplicates, at most 64 texts, the oldest dropped.
    static void rememberSecret(const QString &text);
    static QByteArrayList knownSecrets();
};
