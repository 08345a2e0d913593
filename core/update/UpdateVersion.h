// Reads and orders the version texts of the self-updater (semantic versions); pure, any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class UpdateVersion {
public:
    struct Parsed {
        bool ok = false;  // the other fields mean something only when true
        quint64 major = 0;
        quint64 minor = 0;
        quint64 patch = 0;
        QStringList preRelease;  // empty for a release
    };

    // Never fails otherwise: an unreadable text gives ok false. Build metadata is checked, then
    // dropped.
    static Parsed parse(const QString &text);
    static bool isPreRelease(const QString &text);
    // -1, 0 or 1 by precedence; no value when either text does not parse.
    static std::optional<int> compare(const QString &a, const QString &b);
    // True only when candidate orders strictly after reference; false when either is unreadable.
    static bool isNewer(const QString &candidate, const QString &reference);
};
