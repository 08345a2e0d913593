// The QML handle of a participant: holds its core, owned by the QML engine; GUI thread.
#pragma once

#include "core/conference/ParticipantCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class ParticipantGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(ParticipantCore *core READ getCore CONSTANT)

public:
    // QML's own: a fresh wired core over no participant.
    explicit ParticipantGui(QObject *parent = nullptr);
    // Moved to the GUI thread when made in the SDK thread.
    explicit ParticipantGui(QSharedPointer<ParticipantCore> core);
    ~ParticipantGui() override;

    ParticipantCore *getCore() const { return m_core.data(); }
    QSharedPointer<ParticipantCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<ParticipantCore> m_core;
};
