// How the per-line caches reach the disk: owner-only plain files, or the profile's encrypted file operations; GUI thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

struct LineCacheIo {
    // The whole content; std::nullopt when the file is missing or cannot be read.
    std::function<std::optional<QByteArray>(const QString &path)> read;
    // Atomic: true when the file now holds exactly the bytes.
    std::function<bool(const QString &path, const QByteArray &bytes)> write;

    // Plain files, written through a save-file, readable by the owner only.
    static LineCacheIo plain();
    // The profile's encrypted file operations while encrypted() holds (the profile is prepared),
    // plain files before; the names and the JSON are the same either way.
    static LineCacheIo encryptedWhen(std::function<bool()> encrypted);
};
