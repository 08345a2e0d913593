// The QML handle of one call: holds its core, owned by the QML engine; GUI thread.
#pragma once

#include "core/call/CallCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

// A new handle is made for every place that gives a call to QML; it keeps the core alive while
// QML holds it.
class CallGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(CallCore *core READ getCore CONSTANT)

public:
    // Any thread; a handle made in the SDK thread moves to the application's thread.
    explicit CallGui(QSharedPointer<CallCore> core);
    ~CallGui() override;

    CallCore *getCore() const { return m_core.data(); }
    QSharedPointer<CallCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<CallCore> m_core;
};
