// The QML handle of a conference: holds its core, owned by the QML engine; GUI thread.
#pragma once

#include "core/conference/ConferenceCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class ConferenceGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(ConferenceCore *core READ getCore CONSTANT)

public:
    // QML's own: a core for no conference.
    ConferenceGui();
    // Moved to the GUI thread when made in the SDK thread.
    explicit ConferenceGui(QSharedPointer<ConferenceCore> core);
    ~ConferenceGui() override;
    ConferenceCore *getCore() const { return m_core.data(); }

private:
    QSharedPointer<ConferenceCore> m_core;
};
