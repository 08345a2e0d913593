// A native event filter with a signal for a locked user session; GUI thread.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// Nothing creates or installs it, and nothing emits its signal: if installed it leaves every
// native event to its normal handling.
class LockEventFilter : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit LockEventFilter(QObject *parent = nullptr);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void sessionLockedChanged(bool locked);
};
