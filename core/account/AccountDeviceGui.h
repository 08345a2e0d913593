// The QML handle of one account device record: holds it, owned by the QML engine; GUI thread.
#pragma once

#include "core/account/AccountDeviceCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class AccountDeviceGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(AccountDeviceCore *core READ getCore CONSTANT)

public:
    // Any thread; a handle made in the SDK thread moves to the application's thread.
    explicit AccountDeviceGui(QSharedPointer<AccountDeviceCore> core);
    ~AccountDeviceGui() override;

    AccountDeviceCore *getCore() const { return m_core.data(); }
    QSharedPointer<AccountDeviceCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<AccountDeviceCore> m_core;
};
