// The QML handle of one meeting (property core); GUI thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class ConferenceInfoCore;

// Owned by the QML engine; every handle shares its meeting with the meeting's other holders.
// Declared in QML without arguments it is a new meeting, not stored yet.
class ConferenceInfoGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(ConferenceInfoCore *core READ getCore CONSTANT)

public:
    // A new meeting.
    explicit ConferenceInfoGui(QObject *parent = nullptr);
    // Over the meeting (null: a handle of no meeting); moved to the GUI thread when made in the
    // SDK thread.
    explicit ConferenceInfoGui(QSharedPointer<ConferenceInfoCore> core);
    ~ConferenceInfoGui() override;

    ConferenceInfoCore *getCore() const { return m_core.data(); }

private:
    QSharedPointer<ConferenceInfoCore> m_core;
};
