#include "AvatarProvider.h"

#include "sdk/FileLayer.h"
#include "tool/file/FileDownloader.h"
#include "tool/image/ImageIntake.h"
#include "tool/paths/Paths.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QUrl>

#include <sys/stat.h>

AvatarProvider::AvatarProvider(const QString &folder)
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading),
      m_folder(folder.isEmpty() ? Paths::getAvatarsDirPath() : folder) {}

QImage AvatarProvider::decodeBounded(const QByteArray &data) {
    // The intake's caps hold for what is served too: a file put in the folder by other means
    // never makes the image thread decode an oversized picture.
    if (data.size() > ImageIntake::MaxBytes)
        return QImage();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize side = reader.size();
    if (!side.isValid() || side.width() > ImageIntake::MaxSide || side.height() > ImageIntake::MaxSide)
        return QImage();
    return reader.read();
}

QImage AvatarProvider::requestImage(const QString &id, QSize *size, const QSize &) {
    QImage image;
    const QString name = QUrl::fromPercentEncoding(id.toUtf8());
    if (FileDownloader::isBareName(name)) {
        const QString path = QDir(m_folder).filePath(name);
        struct stat info {};
        // lstat: a link is refused, never followed.
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (const auto data = tavrel::FileLayer::instance()->read(path.toStdString()))
                image = decodeBounded(QByteArray::fromStdString(*data));
        }
    }
    if (size)
        *size = image.size();
    return image;
}
