#include "AvatarProvider.h"

#include "sdk/FileLayer.h"
#include "tool/file/FileDownloader.h"
#include "tool/paths/Paths.h"

#include <QDir>
#include <QUrl>

#include <sys/stat.h>

AvatarProvider::AvatarProvider(const QString &folder)
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading),
      m_folder(folder.isEmpty() ? Paths::getAvatarsDirPath() : folder) {}

QImage AvatarProvider::requestImage(const QString &id, QSize *size, const QSize &) {
    QImage image;
    const QString name = QUrl::fromPercentEncoding(id.toUtf8());
    if (FileDownloader::isBareName(name)) {
        const QString path = QDir(m_folder).filePath(name);
        struct stat info {};
        // lstat: a link is refused, never followed.
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (const auto data = tavrel::FileLayer::instance()->read(path.toStdString()))
                image = QImage::fromData(QByteArray::fromStdString(*data));
        }
    }
    if (size)
        *size = image.size();
    return image;
}
