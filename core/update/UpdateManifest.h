// Reads the update manifest (JSON, already verified) and its field rules; pure, any thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

// One accepted platform entry of a manifest.
struct UpdatePackage {
    QString version;
    QUrl url;               // https
    QByteArray sha256;      // 64 lower-case hex characters (the text, not the raw digest)
    qint64 size = 0;        // bytes
    bool authenticodeSigned = false;  // Windows entries only
};

// A parsed manifest; when ok is false only error means anything.
struct UpdateManifestDoc {
    bool ok = false;
    QString error;
    QStringList platformErrors;  // texts of the dropped platform entries, in visiting order
    int schema = 0;
    QString channel;
    QString minimumVersion;  // empty when absent
    QString version;
    QString published;
    QDateTime publishedUtc;
    qint64 sequence = 0;
    QString expires;
    QDateTime expiresUtc;
    bool critical = false;
    QString notes;  // at most 8000 characters
    QHash<QString, UpdatePackage> platforms;
};

class UpdateManifest {
public:
    static constexpr qsizetype MaxBytes = 65536;
    static constexpr qsizetype MaxNotes = 8000;
    static constexpr qint64 MaxPackageBytes = 536870912;
    static constexpr double MaxSequence = 9007199254740991.0;  // 2^53 - 1

    // allowMacOs: whether a "macos-universal" entry is wanted at all.
    static UpdateManifestDoc parse(const QByteArray &bytes, bool allowMacOs);
    static bool isKnownChannel(const QString &text);
    static bool isKnownPlatform(const QString &text);
    static bool isWindowsPlatform(const QString &text);
    // UTC, or a null date-time when the text is refused (20 to 30 characters ending in "Z").
    static QDateTime parseUtcTimestamp(const QString &text);
    static bool isSha256Hex(const QByteArray &bytes);
};
