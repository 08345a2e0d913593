#include "ZipFileWriter.h"

#include <QDebug>
#include <QFileInfo>
#include <QTemporaryFile>

#include <array>
#include <limits>
#include <unistd.h>

namespace {

// Classic ZIP without the 64-bit extension: sizes, offsets and counts must fit these.
constexpr qint64 kMaxSize = std::numeric_limits<quint32>::max();
constexpr int kMaxEntries = std::numeric_limits<quint16>::max();

constexpr quint16 kVersion = 20;            // 2.0: stored entries, folders
constexpr quint16 kFlagUtf8Names = 1 << 11; // names are UTF-8
// 1980-01-01 00:00: the archive carries no meaningful times, and a fixed one keeps it
// reproducible.
constexpr quint16 kDosTime = 0;
constexpr quint16 kDosDate = (0 << 9) | (1 << 5) | 1;

void put16(QByteArray &out, quint16 v) {
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

void put32(QByteArray &out, quint32 v) {
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

const std::array<quint32, 256> &crcTable() {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

const QString kLog = QStringLiteral("[ZipFileWriter]: %1");

} // namespace

quint32 ZipFileWriter::crc32(const QByteArray &data) {
    const auto &table = crcTable();
    quint32 c = 0xffffffffu;
    for (char ch : data)
        c = table[(c ^ quint8(ch)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

bool ZipFileWriter::writeArchive(const QString &targetPath, const QList<Entry> &entries) {
    if (entries.isEmpty() || targetPath.isEmpty() || QFileInfo::exists(targetPath))
        return false;
    if (entries.size() > kMaxEntries)
        return false;
    for (const Entry &entry : entries)
        if (entry.name.isEmpty() || entry.name.contains(u'\\'))
            return false;

    QByteArray central;
    QTemporaryFile file(targetPath + QStringLiteral(".XXXXXX.part"));
    if (!file.open()) {
        qWarning().noquote() << kLog.arg(QStringLiteral("cannot create the archive: %1").arg(file.errorString()));
        return false;
    }
    auto writeAll = [&file](const QByteArray &bytes) { return file.write(bytes) == bytes.size(); };

    for (const Entry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        const qint64 offset = file.pos();
        if (entry.data.size() > kMaxSize || offset > kMaxSize || name.size() > 0xffff)
            return false; // the temporary file is removed with the object
        const quint32 crc = crc32(entry.data);
        const auto size = quint32(entry.data.size());

        QByteArray local;
        put32(local, 0x04034b50);
        put16(local, kVersion);
        put16(local, kFlagUtf8Names);
        put16(local, 0); // stored
        put16(local, kDosTime);
        put16(local, kDosDate);
        put32(local, crc);
        put32(local, size); // compressed size
        put32(local, size);
        put16(local, quint16(name.size()));
        put16(local, 0); // extra field length
        local.append(name);
        if (!writeAll(local) || !writeAll(entry.data)) {
            qWarning().noquote() << kLog.arg(QStringLiteral("write failed: %1").arg(file.errorString()));
            return false;
        }

        put32(central, 0x02014b50);
        put16(central, (3 << 8) | kVersion); // made by: Unix
        put16(central, kVersion);
        put16(central, kFlagUtf8Names);
        put16(central, 0);
        put16(central, kDosTime);
        put16(central, kDosDate);
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, quint16(name.size()));
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk number
        put16(central, 0); // internal attributes
        put32(central, quint32(0100644) << 16); // external: a regular file, rw-r--r--
        put32(central, quint32(offset));
        central.append(name);
    }

    const qint64 centralOffset = file.pos();
    if (centralOffset > kMaxSize || centralOffset + central.size() > kMaxSize)
        return false;
    QByteArray end;
    put32(end, 0x06054b50);
    put16(end, 0); // this disk
    put16(end, 0); // disk of the central directory
    put16(end, quint16(entries.size()));
    put16(end, quint16(entries.size()));
    put32(end, quint32(central.size()));
    put32(end, quint32(centralOffset));
    put16(end, 0); // comment length
    if (!writeAll(central) || !writeAll(end) || !file.flush() || ::fsync(file.handle()) != 0) {
        qWarning().noquote() << kLog.arg(QStringLiteral("write failed: %1").arg(file.errorString()));
        return false;
    }
    // As private as the logs it is made from.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QFile::rename never replaces an existing file; on failure the temporary file is
    // removed when `file` goes out of scope.
    if (!file.rename(targetPath)) {
        qWarning().noquote() << kLog.arg(QStringLiteral("cannot move the archive into place: %1").arg(file.errorString()));
        return false;
    }
    file.setAutoRemove(false);
    return true;
}
