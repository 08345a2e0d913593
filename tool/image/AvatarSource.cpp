#include "AvatarSource.h"

#include "tool/file/FileDownloader.h"

#include <QUrl>

QString AvatarSource::pictureSource(const QString &uri) {
    const QString prefix = QString::fromLatin1(Prefix);
    if (!uri.startsWith(prefix))
        return QString();
    // Decoded as the provider decodes its id: "%2F" or "%2E%2E" must not make a path.
    const QString name = QUrl::fromPercentEncoding(uri.mid(prefix.size()).toUtf8());
    if (!FileDownloader::isBareName(name) || name.contains(u'\\') || name.contains(u'?') || name.contains(u'#'))
        return QString();
    return uri;
}
