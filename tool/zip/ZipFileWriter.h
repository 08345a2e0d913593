// Writes a ZIP archive of stored (uncompressed) entries to a new file; any thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class ZipFileWriter {
public:
    struct Entry {
        QString name; // UTF-8 in the archive; forward slashes only
        QByteArray data;
    };

    ZipFileWriter() = delete;

    // Writes the entries, in order, with their CRC-32, local headers, the central directory
    // and the end record. Returns false without writing when the list is empty, the target
    // exists, or a name is empty or holds a backslash. The archive is built in a temporary
    // file next to the target and renamed into place only when complete, with a rename that
    // never replaces a file: a target that appears meanwhile is kept and the result is false.
    // No partial archive is ever left behind.
    static bool writeArchive(const QString &targetPath, const QList<Entry> &entries);

    // CRC-32 (IEEE 802.3, as ZIP uses it).
    static quint32 crc32(const QByteArray &data);
};
