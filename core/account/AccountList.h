// The application-wide list of account objects with the default account; GUI thread (rebuilt from the SDK thread).
#pragma once

#include "core/account/AccountCore.h"
#include "core/account/AccountGui.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QPointer>
#include <QSharedPointer>
#include <QString>

class CoreModel;

// One row per SDK account, in the SDK's order. Every rebuild makes new account objects for all
// accounts and replaces the rows in one reset; it runs when an account is added or removed,
// when the core reaches On, when a bearer account is added, and on request (lUpdate). Owned by
// a QSharedPointer whose deleter is deleteLater (create()); QML never owns it.
class AccountList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(AccountGui *defaultAccount READ getDefaultAccount NOTIFY defaultAccountChanged)
    Q_PROPERTY(bool haveAccount READ getHaveAccount NOTIFY haveAccountChanged)

public:
    // Made in the application's thread, paired with the core owner, first rebuild requested.
    static QSharedPointer<AccountList> create();
    explicit AccountList(QObject *parent = nullptr);
    ~AccountList() override;
    void setSelf(QSharedPointer<AccountList> me);

    // Role 0 of a row below the count: a new handle on its account; anything else: invalid.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // A new handle on the default account; null when there is none.
    AccountGui *getDefaultAccount() const;
    QSharedPointer<AccountCore> getDefaultAccountCore() const { return m_defaultAccount; }
    void setDefaultAccount(QSharedPointer<AccountCore> account);
    bool getHaveAccount() const { return m_haveAccount; }
    void setHaveAccount(bool haveAccount);
    bool isInitialized() const { return m_initialized; }
    void setInitialized(bool initialized);
    // The first live account of the rows (SDK order); null when none.
    Q_INVOKABLE AccountGui *firstAccount() const;
    // The first row whose identity address is exactly the address; null when none.
    QSharedPointer<AccountCore> findAccountByAddress(const QString &address) const;
    // Each row's account marks its chat rooms read, in row order.
    void lResetUnreadMessages();
    // Each row's account resets its missed calls, in row order.
    void lResetMissedCalls();
    // A new handle for QML. The handles QML has not collected when the list goes are deleted
    // with it: by then the application has deleted its engine.
    AccountGui *handOut(const QSharedPointer<AccountCore> &account) const;

signals:
    void lUpdate(bool isInitialization = false);
    void unreadNotificationsChanged();
    void haveAccountChanged();
    void defaultAccountChanged();
    void initializedChanged(bool init);

private:
    // SDK thread: new account objects for the SDK's accounts, handed to the GUI step.
    void rebuild(bool isInitialization);
    void applyRebuild(const QList<QSharedPointer<AccountCore>> &accounts, const QSharedPointer<AccountCore> &defaultAccount,
                      bool isInitialization);

    bool m_haveAccount = false;
    bool m_initialized = false;
    QSharedPointer<AccountCore> m_defaultAccount;
    QSharedPointer<SafeConnection<AccountList, CoreModel>> m_modelConnection;
    mutable QList<QPointer<AccountGui>> m_handles;
};
