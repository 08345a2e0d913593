// Picture comparison for the render tests; GUI thread.
#pragma once

#include <QObject>

class ImageDiff : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The share (0 to 1) of pixels whose colour differs from the reference by more than
    // `channelTolerance` (0 to 255) in any channel; 1 when either picture cannot be read or
    // their sizes differ.
    Q_INVOKABLE double difference(const QString &rendered, const QString &reference, int channelTolerance) const;
    Q_INVOKABLE bool exists(const QString &path) const;
    // Copies a render over its reference, for a person refreshing the references on purpose.
    Q_INVOKABLE bool adopt(const QString &rendered, const QString &reference) const;
};
