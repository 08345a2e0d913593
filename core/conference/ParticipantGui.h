// The QML handle of a participant: holds its core, owned by the QML engine once handed out; GUI thread.
#pragma once

#include "core/conference/ParticipantCore.h"

#include <QObject>
#include <QSharedPointer>

class ParticipantGui : public QObject {
    Q_OBJECT
    Q_PROPERTY(ParticipantCore *core READ getCore CONSTANT)

public:
    explicit ParticipantGui(QSharedPointer<ParticipantCore> core, QObject *parent = nullptr);

    ParticipantCore *getCore() const { return m_core.data(); }
    QSharedPointer<ParticipantCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<ParticipantCore> m_core;
};
