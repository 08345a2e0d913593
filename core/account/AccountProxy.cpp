/*
 * Gives each view its own sorted and filtered window on one shared account list. setSourceModel
 * puts a stage between the two, and sourceList walks back through that stage to reach the list for
 * the getters. The list's signals are passed on as the view's own; those that can change the
 * default account drop the cached core, which the next read fetches again.
 */
#include "AccountProxy.h"

#include "core/IGuiApplicationPort.h"
#include "core/account/AccountList.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// Gives null for a model of another type, an invalid index or a row past the end, so callers test
// the pointer and not the row. The pointer is borrowed and carries no ownership.
AccountCore *accountAt(const QAbstractItemModel *model, const QModelIndex &index) {
    const auto *list = qobject_cast<const AccountList *>(model);
    if (!list || !index.isValid())
        return nullptr;
    const auto items = list->getSharedList<AccountCore>();
    return index.row() < items.size() ? items.at(index.row()).data() : nullptr;
}
} // namespace

AccountProxy::SortFilterList::SortFilterList(QAbstractItemModel *list, Qt::SortOrder order)
    : SortFilterProxy(list, order) {
    setDynamicSortFilter(true);
}

bool AccountProxy::SortFilterList::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    if (m_filterText.isEmpty() || m_filterText == u"*"_s)
        return true;
    const AccountCore *account = accountAt(sourceModel(), sourceModel()->index(sourceRow, 0, sourceParent));
    if (!account)
        return false;
    // Escaping keeps typed signs literal: "+33" would otherwise be an invalid pattern, as its "+"
    // has nothing to repeat.
    const QRegularExpression search(QRegularExpression::escape(m_filterText),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::UseUnicodePropertiesOption);
    return search.match(account->getIdentityAddress()).hasMatch();
}

bool AccountProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const AccountCore *a = accountAt(sourceModel(), left);
    const AccountCore *b = accountAt(sourceModel(), right);
    if (!a || !b)
        return a < b;
    return a->getIdentityAddress() < b->getIdentityAddress();
}

AccountProxy::AccountProxy(QObject *parent) : LimitProxy(parent) {
    IGuiApplicationPort *app = IGuiApplicationPort::instance();
    m_accountList = app ? app->getOrCreateAccountList() : nullptr;
    setSourceModel(m_accountList.data());
    // Connected after setSourceModel, so a list that is already initialized does not set off these
    // two during construction.
    connect(this, &AccountProxy::initializedChanged, this, &AccountProxy::resetDefaultAccount);
    connect(this, &AccountProxy::initializedChanged, this, &AccountProxy::haveAccountChanged);
}

AccountProxy::~AccountProxy() = default;

AccountList *AccountProxy::sourceList() const {
    const auto *stage = qobject_cast<SortFilterProxy *>(sourceModel());
    return stage ? qobject_cast<AccountList *>(stage->sourceModel()) : nullptr;
}

void AccountProxy::setSourceModel(QAbstractItemModel *model) {
    // Must come before the stage is replaced, since sourceList finds the old list through it.
    // Without it, setting the same list again would deliver each signal twice.
    if (auto *old = sourceList())
        disconnect(old, nullptr, this, nullptr);
    auto *list = qobject_cast<AccountList *>(model);
    if (list) {
        connect(list, &AccountList::initializedChanged, this, [this](bool init) {
            qDebug().noquote() << u"AccountProxy initialized"_s;
            setInitialized(init);
        });
        // Queued, so the reset runs from the event loop once the list has finished its change, not
        // in the middle of it.
        connect(list, &AccountList::countChanged, this, &AccountProxy::resetDefaultAccount, Qt::QueuedConnection);
        connect(list, &AccountList::defaultAccountChanged, this, &AccountProxy::resetDefaultAccount,
                Qt::QueuedConnection);
        connect(list, &AccountList::haveAccountChanged, this, &AccountProxy::haveAccountChanged, Qt::QueuedConnection);
    }
    auto *stage = new SortFilterList(model, Qt::AscendingOrder);
    // The stage belongs to this view, not to the list that every view shares.
    stage->setParent(this);
    // Read before setSourceModels replaces it. Only a stage that this view owns is deleted, and
    // not until control is back in the event loop.
    auto *previous = qobject_cast<SortFilterProxy *>(sourceModel());
    setSourceModels(stage);
    if (previous && previous->parent() == this)
        previous->deleteLater();
    // A list initialized before the connection above has already sent its signal, so its state is
    // read directly.
    if (list)
        setInitialized(list->isInitialized());
}

AccountGui *AccountProxy::getDefaultAccount() {
    auto *list = sourceList();
    if (!list)
        return nullptr;
    // A null core is not remembered: while the list has no default, each read asks again.
    if (!m_defaultAccount)
        m_defaultAccount = list->getDefaultAccountCore();
    return list->handOut(m_defaultAccount);
}

void AccountProxy::resetDefaultAccount() {
    // Dropped before the signal, so a handler that reads defaultAccount at once gets the new one.
    m_defaultAccount.reset();
    emit defaultAccountChanged();
}

bool AccountProxy::getHaveAccount() const {
    const auto *list = sourceList();
    return list && list->getHaveAccount();
}

void AccountProxy::setInitialized(bool initialized) {
    if (m_initialized == initialized)
        return;
    m_initialized = initialized;
    emit initializedChanged();
}

AccountGui *AccountProxy::firstAccount() const {
    const auto *list = sourceList();
    return list ? list->firstAccount() : nullptr;
}
