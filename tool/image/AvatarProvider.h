// The image provider "avatar": a picture of the avatars folder by its file name, read through
// the file layer (decrypted when the profile is encrypted); the engine's image thread.
#pragma once

#include <QQuickImageProvider>

// The id is a plain file name inside the folder: a path, "..", a link or anything but a regular
// file gives a null image, as does a picture past the intake's caps. The picture is served unscaled.
class AvatarProvider : public QQuickImageProvider {
public:
    static constexpr const char *ProviderId = "avatar";

    // The folder (read once); Paths::getAvatarsDirPath when empty.
    explicit AvatarProvider(const QString &folder = QString());
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Null for more bytes or a larger side than the picture intake accepts.
    static QImage decodeBounded(const QByteArray &data);

private:
    QString m_folder;
};
