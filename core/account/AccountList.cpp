/*
 * Mirrors the SDK's accounts as rows for the GUI thread. Account changes in the SDK, and the core
 * reaching its On state, emit lUpdate, which runs rebuild in the SDK thread; the new objects then
 * cross to applyRebuild, which replaces the rows and updates the flags and the default account. A
 * change of default account alone takes a shorter way: only its address crosses, and it is looked
 * up in the present rows. Handles for QML are made by handOut, which remembers them so that the
 * destructor can delete those left over.
 */
#include "AccountList.h"

#include "model/core/CoreModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"
#include "tool/logger/StartupTrace.h"

#include "sdk/Core.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(AccountList)

QSharedPointer<AccountList> AccountList::create() {
    // Deletion goes through the event loop of the list's thread, whichever thread drops the last
    // reference, as the destructor requires the main thread.
    QSharedPointer<AccountList> list(new AccountList(), &QObject::deleteLater);
    if (QCoreApplication *app = QCoreApplication::instance())
        list->moveToThread(app->thread());
    list->setSelf(list);
    return list;
}

AccountList::AccountList(QObject *parent) : ListProxy(parent) {
    Thread::mustBeInMainThread(getClassName());
    // Keeps the QML engine from deleting a list that the shared pointer owns.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

AccountList::~AccountList() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
    for (const QPointer<AccountGui> &handle : std::as_const(m_handles))
        delete handle.data();
}

AccountGui *AccountList::handOut(const QSharedPointer<AccountCore> &account) const {
    if (!account)
        return nullptr;
    // Amortised: the freed entries go each time the list doubled since the last sweep.
    if (m_handles.size() >= 64 && (m_handles.size() & (m_handles.size() - 1)) == 0)
        m_handles.removeIf([](const QPointer<AccountGui> &handle) { return handle.isNull(); });
    auto *handle = new AccountGui(account);
    m_handles.append(handle);
    return handle;
}

void AccountList::setSelf(QSharedPointer<AccountList> me) {
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return;
    m_modelConnection = SafeConnection<AccountList, CoreModel>::create(me, coreModel);
    // The handlers capture the connection weakly; a strong capture would keep it alive for as long
    // as the handlers themselves exist.
    const QWeakPointer<SafeConnection<AccountList, CoreModel>> weak = m_modelConnection.toWeakRef();
    auto connection = m_modelConnection;

    connection->connectFromCore(&AccountList::lUpdate, [this, weak](bool isInitialization) {
        if (const auto link = weak.toStrongRef())
            link->invokeToModel([this, isInitialization]() { rebuild(isInitialization); });
    });
    // The handlers below run in the SDK thread and reach this list only through the connection.
    connection->connectFromModel(
        &CoreModel::defaultAccountChanged,
        [this, weak](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &account) {
            const auto params = account ? account->getParams() : nullptr;
            const auto identity = params ? params->getIdentityAddress() : nullptr;
            const auto link = weak.toStrongRef();
            if (!link)
                return;
            if (identity) {
                const QString address = Utils::coreStringToAppString(identity->asStringUriOnly());
                // The lookup waits for the GUI thread because the rows belong to it. An address
                // that is not among the rows clears the default; a later rebuild sets it from the
                // SDK again.
                link->invokeToCore([this, address]() { setDefaultAccount(findAccountByAddress(address)); });
            } else {
                link->invokeToCore([this]() { setDefaultAccount(nullptr); });
            }
        });
    connection->connectFromModel(&CoreModel::accountRemoved,
                                 [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) {
                                     // With false, the rebuild replaces the rows but leaves the
                                     // initialized flag alone; true also sets it once the rows are
                                     // in.
                                     emit lUpdate(false);
                                 });
    connection->connectFromModel(&CoreModel::accountAdded,
                                 [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) {
                                     emit lUpdate(true);
                                 });
    connection->connectFromModel(&CoreModel::bearerAccountAdded, [this, weak]() {
        // The flag is lowered before the rebuild is requested. setInitialized ignores an unchanged
        // value, so without this step a list already initialized would not emit initializedChanged
        // when the new rows arrive.
        if (const auto link = weak.toStrongRef())
            link->invokeToCore([this]() { setInitialized(false); });
        emit lUpdate(true);
    });
    connection->connectFromModel(&CoreModel::globalStateChanged,
                                 [this](const std::shared_ptr<tavrel::Core> &, tavrel::GlobalState state,
                                        const std::string &) {
                                     Thread::mustBeInTavrelThread(log().arg(u"globalStateChanged"_s));
                                     if (state == tavrel::GlobalState::On)
                                         emit lUpdate(false);
                                 });
    // Comes last: the lUpdate handler must be connected, or the first rebuild would not start.
    emit lUpdate(true);
}

void AccountList::rebuild(bool isInitialization) {
    Thread::mustBeInTavrelThread(getClassName());
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    QList<QSharedPointer<AccountCore>> accounts;
    QSharedPointer<AccountCore> defaultAccount;
    if (core) {
        const auto sdkDefault = core->getDefaultAccount();
        for (const auto &account : core->getAccountList()) {
            auto object = AccountCore::create(account);
            // Matched by SDK pointer, so the default account is the same object as its row and not
            // a second one for the same account.
            if (account == sdkDefault)
                defaultAccount = object;
            accounts << object;
            AccountCore *raw = object.data();
            connect(raw, &AccountCore::unreadNotificationsChanged, this, [this]() { emit unreadNotificationsChanged(); });
            // Once an account is removed, its unread changes no longer reach the list's signal.
            // The lambda holds a raw pointer because a shared one, stored in the object's own
            // connection, would keep the object alive.
            connect(raw, &AccountCore::removed, this,
                    [this, raw]() { disconnect(raw, &AccountCore::unreadNotificationsChanged, this, nullptr); });
        }
    }
    // Sent without a core as well: the empty list then clears the rows and the default account.
    if (m_modelConnection)
        m_modelConnection->invokeToCore([this, accounts, defaultAccount, isInitialization]() {
            applyRebuild(accounts, defaultAccount, isInitialization);
        });
    if (isInitialization)
        emit unreadNotificationsChanged();
}

void AccountList::applyRebuild(const QList<QSharedPointer<AccountCore>> &accounts,
                               const QSharedPointer<AccountCore> &defaultAccount, bool isInitialization) {
    Thread::mustBeInMainThread(getClassName());
    // The rows are replaced before the flags and the default change, so whoever reacts to those
    // signals already finds the new rows. The initialized flag is raised after all three.
    resetData(accounts);
    setHaveAccount(!accounts.isEmpty());
    setDefaultAccount(defaultAccount);
    if (isInitialization) {
        StartupTrace::mark("account list loaded");
        setInitialized(true);
    }
    // A presence the user chose is published again for the new objects.
    for (const auto &account : accounts)
        if (account && account->getExplicitPresence() != TavrelEnums::Presence::Undefined)
            emit account->lSetPresence(account->getExplicitPresence(), true, false);
}

QVariant AccountList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_list.size() || role != 0)
        return QVariant();
    // A row that holds no account object gives a variant with a null handle, not an invalid
    // variant.
    return QVariant::fromValue(handOut(m_list.at(index.row()).objectCast<AccountCore>()));
}

AccountGui *AccountList::getDefaultAccount() const {
    return handOut(m_defaultAccount);
}

void AccountList::setDefaultAccount(QSharedPointer<AccountCore> account) {
    // Compares objects, not addresses: a rebuild makes new objects, so defaultAccountChanged is
    // emitted even when the SDK's default account is still the same.
    if (m_defaultAccount == account)
        return;
    m_defaultAccount = std::move(account);
    emit defaultAccountChanged();
}

void AccountList::setHaveAccount(bool haveAccount) {
    if (m_haveAccount == haveAccount)
        return;
    m_haveAccount = haveAccount;
    emit haveAccountChanged();
}

void AccountList::setInitialized(bool initialized) {
    if (m_initialized == initialized)
        return;
    m_initialized = initialized;
    emit initializedChanged(initialized);
}

AccountGui *AccountList::firstAccount() const {
    for (const auto &item : m_list)
        if (const auto account = item.objectCast<AccountCore>())
            return handOut(account);
    return nullptr;
}

// The comparison is exact and case-sensitive: "sip:Ann@host" does not find "sip:ann@host".
QSharedPointer<AccountCore> AccountList::findAccountByAddress(const QString &address) const {
    for (const auto &item : m_list)
        if (const auto account = item.objectCast<AccountCore>(); account && account->getIdentityAddress() == address)
            return account;
    return nullptr;
}

// Only emits the request on each account object; the resetting itself is left to what is connected
// to that signal.
void AccountList::lResetUnreadMessages() {
    for (const auto &account : getSharedList<AccountCore>())
        if (account)
            emit account->lResetUnreadMessages();
}

void AccountList::lResetMissedCalls() {
    for (const auto &account : getSharedList<AccountCore>())
        if (account)
            emit account->lResetMissedCalls();
}
