// The QML handle of a sound player (creatable): it makes and holds its core; GUI thread.
#pragma once

#include "core/media/SoundPlayerCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class SoundPlayerGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(SoundPlayerCore *core READ getCore CONSTANT)
    Q_PROPERTY(QString source READ getSource WRITE setSource NOTIFY sourceChanged)

public:
    // The QML constructor: a new core, whose notifications it relays.
    explicit SoundPlayerGui(QObject *parent = nullptr);
    // Wraps an existing core (owned by the QML engine once handed to it); relays nothing.
    explicit SoundPlayerGui(QSharedPointer<SoundPlayerCore> core);
    ~SoundPlayerGui() override;

    SoundPlayerCore *getCore() const { return m_core.data(); }
    QSharedPointer<SoundPlayerCore> getSharedCore() const { return m_core; }
    QString getSource() const { return m_core ? m_core->getSource() : QString(); }
    void setSource(const QString &source);

signals:
    void sourceChanged();
    void stopped();
    void positionChanged();
    void errorChanged(QString error);
    void eofReached();

private:
    QSharedPointer<SoundPlayerCore> m_core;
};
