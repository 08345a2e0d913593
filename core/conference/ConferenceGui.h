// The QML handle of a conference; GUI thread.
// MINIMAL PLACEHOLDER of the conferences issue: it only holds its core.
#pragma once

#include "core/conference/ConferenceCore.h"

#include <QObject>
#include <QSharedPointer>

class ConferenceGui : public QObject {
    Q_OBJECT
    Q_PROPERTY(ConferenceCore *core READ getCore CONSTANT)

public:
    // Owned by the QML engine once handed to it.
    explicit ConferenceGui(QSharedPointer<ConferenceCore> core);
    ConferenceCore *getCore() const { return m_core.data(); }

private:
    QSharedPointer<ConferenceCore> m_core;
};
