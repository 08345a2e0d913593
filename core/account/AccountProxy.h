// The QML view of the application's account list: sorted by identity, filtered by text, with the default account; GUI thread.
#pragma once

#include "core/account/AccountGui.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"

#include <QSharedPointer>

class AccountList;

// Every proxy views the one list of the application (made on first use). Its source is its own
// sort-and-filter stage, whose source is the list.
class AccountProxy : public LimitProxy {
    Q_OBJECT
    Q_PROPERTY(AccountGui *defaultAccount READ getDefaultAccount NOTIFY defaultAccountChanged)
    Q_PROPERTY(bool haveAccount READ getHaveAccount NOTIFY haveAccountChanged)
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY initializedChanged)

public:
    // Ascending by identity address (UTF-16 code units, case-sensitive). The filter text, taken
    // literally and without case, must occur in the identity address; an empty text or "*"
    // keeps every row.
    class SortFilterList : public SortFilterProxy {
    public:
        SortFilterList(QAbstractItemModel *list, Qt::SortOrder order);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    };

    explicit AccountProxy(QObject *parent = nullptr);
    ~AccountProxy() override;

    void setSourceModel(QAbstractItemModel *sourceModel) override;

    // A new handle on the list's default account, looked up once after each reset.
    AccountGui *getDefaultAccount();
    void resetDefaultAccount();
    bool getHaveAccount() const;
    bool isInitialized() const { return m_initialized; }
    void setInitialized(bool initialized);
    // The list's first account in the SDK's order (not this view's); null without one.
    Q_INVOKABLE AccountGui *firstAccount() const;

signals:
    void defaultAccountChanged();
    void haveAccountChanged();
    void initializedChanged();

private:
    AccountList *sourceList() const;

    bool m_initialized = false;
    QSharedPointer<AccountList> m_accountList;
    QSharedPointer<AccountCore> m_defaultAccount;
};
