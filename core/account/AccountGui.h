// The QML handle of one account object: holds it, owned by the QML engine; GUI thread.
#pragma once

#include "core/account/AccountCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

// A new handle is made for every place that gives an account to QML; it keeps the account
// object alive while QML holds it, also after the object has left the list.
class AccountGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(AccountCore *core READ getCore CONSTANT)

public:
    // Any thread; a handle made in the SDK thread moves to the application's thread.
    explicit AccountGui(QSharedPointer<AccountCore> account);
    ~AccountGui() override;

    AccountCore *getCore() const { return m_account.data(); }
    QSharedPointer<AccountCore> getSharedCore() const { return m_account; }

private:
    QSharedPointer<AccountCore> m_account;
};
