// The QML handle of a voice-message recorder (creatable): it makes and holds its core; GUI thread.
#pragma once

#include "core/media/RecorderCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class RecorderGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(RecorderCore *core READ getCore CONSTANT)

public:
    // The QML constructor: a new core, whose errorChanged, stateChanged and ready it relays.
    explicit RecorderGui(QObject *parent = nullptr);
    // Wraps an existing core (owned by the QML engine once handed to it); relays nothing.
    explicit RecorderGui(QSharedPointer<RecorderCore> core);
    ~RecorderGui() override;

    RecorderCore *getCore() const { return m_core.data(); }
    QSharedPointer<RecorderCore> getSharedCore() const { return m_core; }
    TavrelEnums::RecorderState getState() const {
        return m_core ? m_core->getState() : TavrelEnums::RecorderState::Closed;
    }

signals:
    void errorChanged(QString error);
    void ready();
    void stateChanged(TavrelEnums::RecorderState state);

private:
    QSharedPointer<RecorderCore> m_core;
};
