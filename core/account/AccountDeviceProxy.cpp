/*
 * Shows a private device list to QML in reverse through a sorting stage, and passes the account
 * and deletions on to that list. The list's signals are relayed by followSource, which runs when
 * the source model changes.
 */
#include "AccountDeviceProxy.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(AccountDeviceProxy)

AccountDeviceProxy::SortFilterList::SortFilterList(QAbstractItemModel *list, Qt::SortOrder order)
    : SortFilterProxy(list, order) {
}

bool AccountDeviceProxy::SortFilterList::filterAcceptsRow(int, const QModelIndex &) const {
    return true;
}

// Compares positions, not contents; with the descending order given in the constructor, source
// rows 0, 1, 2 appear as 2, 1, 0.
bool AccountDeviceProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    return left.row() < right.row();
}

AccountDeviceProxy::AccountDeviceProxy(QObject *parent) : LimitProxy(parent), m_list(AccountDeviceList::create()) {
    // Connected before the source is set, so that the first source is followed too.
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, &AccountDeviceProxy::followSource);
    auto *stage = new SortFilterList(m_list.data(), Qt::DescendingOrder);
    // The stage belongs to this view; the list goes with its shared pointer.
    stage->setParent(this);
    setSourceModels(stage);
}

AccountDeviceProxy::~AccountDeviceProxy() = default;

QString AccountDeviceProxy::log() const {
    // The inner %1 survives for the caller to fill: a QML name "main" gives "[class]: main %1".
    return u"[%1]: %2"_s.arg(getClassName(), u"%1 %2"_s.arg(m_qmlName, u"%1"_s));
}

void AccountDeviceProxy::followSource() {
    const auto *stage = qobject_cast<SortFilterProxy *>(sourceModel());
    auto *list = stage ? qobject_cast<AccountDeviceList *>(stage->sourceModel()) : nullptr;
    if (!list)
        return;
    connect(list, &AccountDeviceList::devicesSet, this, &AccountDeviceProxy::devicesSet);
    connect(list, &AccountDeviceList::requestError, this, &AccountDeviceProxy::requestError);
}

AccountGui *AccountDeviceProxy::getAccount() const {
    const auto account = m_list ? m_list->getAccount() : nullptr;
    return account ? new AccountGui(account) : nullptr;
}

void AccountDeviceProxy::setAccount(AccountGui *account) {
    // Compares the account objects, not the handles, since getAccount makes a new handle each
    // time.
    const auto core = account ? account->getSharedCore() : nullptr;
    if (!m_list || core == m_list->getAccount())
        return;
    m_list->setAccount(core);
    emit accountChanged();
}

void AccountDeviceProxy::setQmlName(const QString &name) {
    if (name == m_qmlName)
        return;
    m_qmlName = name;
    emit qmlNameChanged();
}

void AccountDeviceProxy::deleteDevice(AccountDeviceGui *device) {
    if (m_list)
        m_list->deleteDevice(device);
}
