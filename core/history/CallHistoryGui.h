// The QML handle of one call-history entry, a new one for each read, over the shared entry; GUI thread.
#pragma once

#include "core/history/CallHistoryCore.h"

#include <QObject>
#include <QSharedPointer>

class CallHistoryGui : public QObject {
    Q_OBJECT
    Q_PROPERTY(CallHistoryCore *core READ core CONSTANT)

public:
    explicit CallHistoryGui(QSharedPointer<CallHistoryCore> core, QObject *parent = nullptr);

    CallHistoryCore *core() const { return m_core.data(); }

private:
    QSharedPointer<CallHistoryCore> m_core;
};
