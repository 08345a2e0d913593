// The one way a picture from outside becomes a contact picture: bounded, decoded safely, stored as a small PNG; any thread.
#pragma once

#include <QByteArray>
#include <QString>

// Whatever is refused changes nothing: no file is written. The stored picture goes through the
// SDK's file layer, so it is encrypted with the profile once that is set up, and is owner-only.
class ImageIntake {
public:
    static constexpr qint64 MaxBytes = 10 * 1024 * 1024;
    static constexpr int MaxSide = 4096;
    static constexpr int StoredSide = 512;

    // The picture of the file as "image://avatar/<uuid>.png"; empty (with the reason in error,
    // and one log line) when it is refused.
    static QString fromFile(const QString &path, QString *error = nullptr);
    // The same for picture bytes already in memory (an inline vCard photo).
    static QString fromData(const QByteArray &data, QString *error = nullptr);
    // Where the pictures go; empty means the application's avatars folder.
    static void setFolderForTests(const QString &folder);
};
