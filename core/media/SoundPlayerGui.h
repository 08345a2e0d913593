// The QML handle of a sound player; GUI thread.
// MINIMAL PLACEHOLDER of the media-and-devices issue: it only holds its core.
#pragma once

#include "core/media/SoundPlayerCore.h"

#include <QObject>
#include <QSharedPointer>

class SoundPlayerGui : public QObject {
    Q_OBJECT
    Q_PROPERTY(SoundPlayerCore *core READ getCore CONSTANT)

public:
    // Owned by the QML engine once handed to it; core may be null.
    explicit SoundPlayerGui(QSharedPointer<SoundPlayerCore> core);
    SoundPlayerCore *getCore() const { return m_core.data(); }
    QSharedPointer<SoundPlayerCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<SoundPlayerCore> m_core;
};
