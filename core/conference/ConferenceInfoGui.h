// The QML handle of a stored meeting; GUI thread.
// MINIMAL PLACEHOLDER of the meetings subsystem: a handle over the placeholder core (or over
// nothing, as the facade hands a meeting to the call window, property "conferenceInfo"). The
// meetings subsystem replaces it with the handle over its meeting object.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class ConferenceInfoCore;

class ConferenceInfoGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(ConferenceInfoCore *core READ getCore CONSTANT)

public:
    explicit ConferenceInfoGui(QObject *parent = nullptr);
    // Owned by the QML engine; moved to the GUI thread when made in the SDK thread.
    explicit ConferenceInfoGui(QSharedPointer<ConferenceInfoCore> core);
    ~ConferenceInfoGui() override;

    ConferenceInfoCore *getCore() const { return m_core.data(); }

private:
    QSharedPointer<ConferenceInfoCore> m_core;
};
