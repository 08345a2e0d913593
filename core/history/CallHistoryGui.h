// The QML handle of one call-history entry, a new one for each read of a row; GUI thread.
#pragma once

#include "core/history/CallHistoryCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

// Owned by the QML engine; the entry lives on in its shared pointers.
class CallHistoryGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(CallHistoryCore *core READ getCore CONSTANT)

public:
    explicit CallHistoryGui(QSharedPointer<CallHistoryCore> core);
    ~CallHistoryGui() override;

    CallHistoryCore *getCore() const { return m_core.data(); }
    QSharedPointer<CallHistoryCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<CallHistoryCore> m_core;
};
