/*
 * Builds the pair of read and write functions through which a cache reaches the disk, as plain
 * files or with a choice between plain and encrypted files. The choosing pair holds a copy of the
 * plain one and falls back to it.
 */
#include "LineCacheIo.h"

#include "model/auth/SecureStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

LineCacheIo LineCacheIo::plain() {
    LineCacheIo io;
    io.read = [](const QString &path) -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    };
    io.write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The figures are the agent's own: nobody else on the machine reads them.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A short write skips the commit; the save-file then drops its temporary file, and an
        // earlier cache at the path stays as it was.
        return file.write(bytes) == bytes.size() && file.commit();
    };
    return io;
}

LineCacheIo LineCacheIo::encryptedWhen(std::function<bool()> encrypted) {
    const LineCacheIo files = plain();
    LineCacheIo io;
    io.read = [files, encrypted](const QString &path) -> std::optional<QByteArray> {
        // Asked at each call, not once at construction, so the same object changes over when the
        // profile becomes ready; an empty function counts as not encrypted.
        if (!encrypted || !encrypted())
            return files.read(path);
        try {
            return SecureStorage::readEncrypted(path);
        } catch (const std::exception &) {
            // Missing, plain from before, or damaged: no cache; the next change writes it anew.
            return std::nullopt;
        }
    };
    io.write = [files, encrypted](const QString &path, const QByteArray &bytes) {
        return encrypted && encrypted() ? SecureStorage::writeEncrypted(path, bytes) : files.write(path, bytes);
    };
    return io;
}
