// The QML handle of one recording, made anew for each read of a list row; GUI thread.
#pragma once

#include "core/media/RecordingCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class RecordingGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(RecordingCore *core READ getCore CONSTANT)

public:
    // Owned by the QML engine; keeps its core alive while it exists.
    explicit RecordingGui(QSharedPointer<RecordingCore> core);
    ~RecordingGui() override;
    RecordingCore *getCore() const { return m_core.data(); }

private:
    QSharedPointer<RecordingCore> m_core;
};
