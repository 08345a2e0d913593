// The image provider "internal": the application's own pictures from the resources; any thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QColor>
#include <QQuickImageProvider>

// Serves image://internal/NAME from the resource file ":/data/image/NAME". An SVG is rendered at
// the requested size (its own size when none is asked; one missing side follows the aspect
// ratio), aspect kept, on a transparent image. A missing file logs a warning and the warning
// picture ":/data/image/warning-circle.svg" is served instead. A name that tries to leave the
// image folder is treated as missing. A query "color=#rrggbb" (or "#aarrggbb") fills the
// picture's shape with that colour, its own transparency kept: the tint the software scene graph
// cannot draw with a shader effect.
class ImageProvider : public QQuickImageProvider, public AbstractObject {
    DECLARE_ABSTRACT_OBJECT

public:
    static constexpr const char *ProviderId = "internal";

    ImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The resource path served for an id, or an empty text when the id names no file there.
    static QString resourcePath(const QString &id, const QString &folder = QStringLiteral(":/data/image/"));

    // The tint an id asks for; invalid when it asks for none.
    static QColor tint(const QString &id);

protected:
    // A provider of the same drawing over another resource folder (ending in "/").
    explicit ImageProvider(const QString &folder);

private:
    QString m_folder;
};
