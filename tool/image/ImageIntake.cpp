/*
 * Takes untrusted picture bytes through a chain of checks and stores a newly encoded copy.
 * fromFile only bounds the read; fromData checks the header, decodes, shrinks, encodes to PNG and
 * writes through the file layer. Every refusal leaves through refuse, and the write comes last,
 * after all the steps that can reject the picture.
 */
#include "ImageIntake.h"

#include "sdk/FileLayer.h"
#include "tool/image/AvatarProvider.h"
#include "tool/paths/Paths.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {
QString s_intakeFolder;

// Returns the empty text that means refusal, so a caller can log, set the reason and leave in one
// statement.
QString refuse(QString *error, const QString &reason) {
    qWarning().noquote() << u"[ImageIntake] picture refused: "_s + reason;
    if (error)
        *error = reason;
    return QString();
}

// The reader's allocation limit is process-wide: one decode at a time sets and restores it.
QMutex s_decodeMutex;
} // namespace

void ImageIntake::setFolderForTests(const QString &folder) {
    s_intakeFolder = folder;
}

QString ImageIntake::fromFile(const QString &path, QString *error) {
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return refuse(error, u"no such file"_s);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(error, u"unreadable file"_s);
    // One byte past the limit tells a file that is too large without reading all of it.
    const QByteArray data = file.read(MaxBytes + 1);
    // Exactly 10485760 bytes pass; a longer file yields 10485761 here and is refused.
    if (data.size() > MaxBytes)
        return refuse(error, u"file larger than 10 MiB"_s);
    return fromData(data, error);
}

QString ImageIntake::fromData(const QByteArray &data, QString *error) {
    if (data.isEmpty())
        return refuse(error, u"empty picture"_s);
    if (data.size() > MaxBytes)
        return refuse(error, u"picture larger than 10 MiB"_s);
    QImage image;
    {
        // Held only for the decode; scaling, encoding and storing can run in parallel.
        QMutexLocker locker(&s_decodeMutex);
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Turns the pixels upright while decoding. The side limit is the same both ways, so
        // checking the unturned size is enough.
        reader.setAutoTransform(true);
        // The header's size, before any pixel is decoded.
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid())
            return refuse(error, u"not a picture"_s);
        if (size.width() > MaxSide || size.height() > MaxSide)
            return refuse(error, u"picture larger than 4096 x 4096"_s);
        const int previousLimit = QImageReader::allocationLimit();
        // 4096 x 4096 in 32 bits is 64 MiB; a decoder that wants more is refused.
        QImageReader::setAllocationLimit(80);
        image = reader.read();
        // Restored before the result is looked at, so a failed decode does not leave the lowered
        // limit to the rest of the process.
        QImageReader::setAllocationLimit(previousLimit);
        if (image.isNull())
            return refuse(error, u"picture could not be decoded: "_s + reader.errorString());
    }
    // Only shrinks: 4096 x 2048 becomes 512 x 256, while 100 x 80 stays as it is.
    if (image.width() > StoredSide || image.height() > StoredSide)
        image = image.scaled(StoredSide, StoredSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG"))
        return refuse(error, u"picture could not be written"_s);
    const QString folder = s_intakeFolder.isEmpty() ? Paths::getAvatarsDirPath() : s_intakeFolder;
    QDir().mkpath(folder);
    // A fresh random name keeps a new picture from overwriting an earlier one, even when the same
    // bytes come twice.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + u".png"_s;
    const QString path = QDir(folder).filePath(name);
    if (!tavrel::FileLayer::instance()->write(path.toStdString(), png.toStdString()))
        return refuse(error, u"picture could not be stored"_s);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return u"image://%1/%2"_s.arg(QLatin1String(AvatarProvider::ProviderId), name);
}
