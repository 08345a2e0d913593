/*
 * Carries an account's devices between two threads: the GUI thread keeps the rows, the account and
 * the handles, while the SDK thread talks to the account manager. create() wires the list through
 * setSelf, which has the services model built in the SDK thread and handed to onServicesModel;
 * until then fetches and deletions wait for componentReady. A refresh empties the rows and sends a
 * request, whose answer comes back through the devicesListFetched handler, buildDevices and
 * setDevices. A successful deletion leads to another refresh instead of taking out a single row.
 */
#include "AccountDeviceList.h"

#include "model/auth/AccountManagerServicesModel.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "tool/Utils.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/thread/Thread.h"

#include "sdk/Core.h"

#include <QCoreApplication>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(AccountDeviceList)

namespace {
using RequestType = TavrelEnums::AccountManagerServicesRequestType;
using ServicesRequest = std::shared_ptr<const tavrel::AccountManagerServicesRequest>;

// The account manager's base URL: the settings' reading of it, else the core's configuration.
QString accountCreatorUrl() {
    // The core's configuration is read only when there is no settings object; an empty URL from
    // the settings is returned as it is.
    if (const auto settings = SettingsModel::getInstance())
        return settings->getAccountCreatorUrl();
    const auto model = CoreModel::getInstance();
    const auto core = model ? model->getCore() : nullptr;
    return core ? Utils::coreStringToAppString(core->getConfig()->getString("account_creator", "url", "")) : QString();
}
} // namespace

QSharedPointer<AccountDeviceList> AccountDeviceList::create() {
    // The last reference may go while the list is still handling an event or in another thread;
    // deleteLater leaves the destruction to the event loop of the list's own thread, which the
    // destructor's thread check expects.
    QSharedPointer<AccountDeviceList> list(new AccountDeviceList(), &QObject::deleteLater);
    if (QCoreApplication *app = QCoreApplication::instance())
        list->moveToThread(app->thread());
    // Needs the finished shared pointer, so this wiring cannot be done in the constructor.
    list->setSelf(list);
    return list;
}

QSharedPointer<AccountDeviceList> AccountDeviceList::create(const QSharedPointer<AccountCore> &account) {
    auto list = create();
    list->setAccount(account);
    return list;
}

AccountDeviceList::AccountDeviceList() {
    Thread::mustBeInMainThread(getClassName());
    // The shared pointer decides the lifetime; without this the QML engine could take ownership of
    // a list handed to it and delete it a second time.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

AccountDeviceList::~AccountDeviceList() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
    // A handle the engine has already collected reads as null here, and deleting null does
    // nothing.
    for (const QPointer<AccountDeviceGui> &handle : std::as_const(m_handles))
        delete handle.data();
}

void AccountDeviceList::setSelf(QSharedPointer<AccountDeviceList> me) {
    // Held weakly, because a strong reference to itself would keep the list alive for good.
    m_self = me.toWeakRef();
    if (m_coreConnection && m_coreConnection->tryLock()) {
        m_coreConnection->unlock();
    }
    m_coreConnection = SafeConnection<AccountDeviceList, CoreModel>::create(me, CoreModel::getInstance());
    auto connection = m_coreConnection;
    // Two hops: the services model is made in the SDK thread, then handed back to the GUI thread.
    // Without a core the second hop is not made, so this call does not lead to componentReady.
    m_coreConnection->invokeToModel([this, connection] {
        const auto core = CoreModel::getInstance() ? CoreModel::getInstance()->getCore() : nullptr;
        if (!core)
            return;
        auto model = Utils::makeQObject_ptr<AccountManagerServicesModel>(core->createAccountManagerServices());
        connection->invokeToCore([this, model] { onServicesModel(model); });
    });
}

void AccountDeviceList::onServicesModel(const std::shared_ptr<AccountManagerServicesModel> &model) {
    // Null once the last shared pointer is gone: a model that arrives that late is dropped.
    const auto me = m_self.toStrongRef();
    if (!me)
        return;
    if (m_servicesConnection && m_servicesConnection->tryLock()) {
        if (m_servicesModel)
            QObject::disconnect(m_servicesModel.get(), nullptr, this, nullptr);
        m_servicesConnection->unlock();
    }
    m_servicesModel = model;
    m_servicesConnection = SafeConnection<AccountDeviceList, AccountManagerServicesModel>::create(me, model);
    auto connection = m_servicesConnection;
    // Direct connections: the handlers run in the SDK thread and cross back through the link.
    m_servicesConnection->connectFromModel(
        &AccountManagerServicesModel::requestSuccessfull, [this, connection](const ServicesRequest &request, const std::string &) {
            // Only a finished deletion is acted on here, by fetching again; a finished fetch
            // delivers its result through devicesListFetched. Both sides are cast to int because
            // the SDK and the application each have their own enum type.
            if (request && int(request->getType()) == int(RequestType::DeleteDevice))
                connection->invokeToCore([this] { refreshDevices(); });
        });
    m_servicesConnection->connectFromModel(
        &AccountManagerServicesModel::requestError,
        [this](const ServicesRequest &request, int, const std::string &errorMessage,
               const std::shared_ptr<const tavrel::Dictionary> &) {
            const int type = request ? int(request->getType()) : -1;
            qDebug().noquote() << "REQUEST ERROR" << Utils::coreStringToAppString(errorMessage) << "/" << type;
            QString message = QString::fromUtf8(errorMessage.c_str());
            if (type == int(RequestType::GetDevicesList)) {
                QString text = QCoreApplication::translate("AccountDeviceList", "manage_account_no_device_found_error_message");
                // translate() returns the key itself when there is no translation, and the English
                // text then takes its place. Both need a %1 for the SDK's message: with the
                // English text, "timeout" becomes "Error retrieving devices : timeout". Errors of
                // other request types pass on the SDK's message alone.
                if (text == u"manage_account_no_device_found_error_message"_s)
                    text = u"Error retrieving devices : %1"_s;
                message = text.arg(message);
            }
            emit requestError(message);
        });
    m_servicesConnection->connectFromModel(
        &AccountManagerServicesModel::devicesListFetched,
        [this, connection, services = model.get()](const ServicesRequest &request,
                                                   const std::list<std::shared_ptr<tavrel::AccountDevice>> &devices) {
            // The records are built in a later turn of the SDK thread, not inside the SDK callback
            // (a call queued to the services model is dropped if that model goes first).
            QMetaObject::invokeMethod(
                services,
                [this, connection, request, devices] {
                    // The request and the device list are captured by value, so their shared
                    // pointers keep the SDK objects alive until this later turn.
                    connection->invokeToModel([this, connection, request, devices] {
                        if (!request || int(request->getType()) != int(RequestType::GetDevicesList))
                            return;
                        const auto records = buildDevices(devices);
                        connection->invokeToCore([this, records] { setDevices(records); });
                    });
                },
                Qt::QueuedConnection);
        });
    // Set after the model and its connection are in place and before the signal: the waiting
    // fetches and deletions run inside the emit and use both.
    m_ready = true;
    emit componentReady();
}

void AccountDeviceList::setAccount(const QSharedPointer<AccountCore> &account) {
    Thread::mustBeInMainThread(log().arg(Q_FUNC_INFO));
    if (account == m_account)
        return;
    // Stored before the refresh, which reads the account from the member.
    m_account = account;
    qDebug() << log().arg(u"Set account model"_s) << m_account.data();
    if (m_account)
        refreshDevices();
}

void AccountDeviceList::refreshDevices() {
    Thread::mustBeInMainThread(log().arg(Q_FUNC_INFO));
    // Comes before the request because setDevices only appends. It also comes before the account
    // check, so a refresh without an account leaves an empty list.
    resetData();
    if (!m_account)
        return;
    if (!m_ready) {
        // Waits for one componentReady and then disconnects itself. The account is read when
        // requestDevices runs, so an account set in the meantime is the one asked for.
        connect(this, &AccountDeviceList::componentReady, this, [this] { requestDevices(); }, Qt::SingleShotConnection);
        return;
    }
    requestDevices();
}

// Each step may be null, and the first one that is gives a null address, so callers have a single
// case to check.
std::shared_ptr<const tavrel::Address> AccountDeviceList::identityOf(const std::shared_ptr<AccountModel> &model) {
    const auto account = model ? model->getAccount() : nullptr;
    const auto params = account ? account->getParams() : nullptr;
    return params ? params->getIdentityAddress() : nullptr;
}

void AccountDeviceList::requestDevices() {
    if (!m_servicesConnection || !m_account)
        return;
    // Taken in the GUI thread and captured, so the request stays with this account even if another
    // is set before the SDK thread gets to it.
    const auto accountModel = m_account->getModel();
    auto connection = m_servicesConnection;
    m_servicesConnection->invokeToModel([this, accountModel] {
        // A missing URL is not reported as an error: neither requestError nor devicesSet follows,
        // and the list stays empty. A missing identity address, below, does emit requestError,
        // with an empty text.
        if (accountCreatorUrl().isEmpty()) {
            qInfo().noquote() << log().arg(u"No account manager url, skip devices request"_s);
            return;
        }
        const auto identity = identityOf(accountModel);
        if (!identity) {
            emit requestError(QString());
            return;
        }
        qDebug() << "[AccountDeviceList] request devices for address" << Utils::coreStringToAppString(identity->asStringUriOnly());
        // Returns no devices itself; the answer arrives later through the handlers connected in
        // onServicesModel.
        m_servicesModel->getDeviceList(identity);
    });
}

void AccountDeviceList::deleteDevice(AccountDeviceGui *device) {
    Thread::mustBeInMainThread(log().arg(Q_FUNC_INFO));
    // Taking the record frees the deletion from the handle, which the QML engine may collect
    // before the request runs.
    const auto record = device ? device->getSharedCore() : nullptr;
    if (!record)
        return;
    if (!m_ready) {
        // The waiting request holds the record until it runs.
        connect(this, &AccountDeviceList::componentReady, this, [this, record] { requestDeletion(record); },
                Qt::SingleShotConnection);
        return;
    }
    requestDeletion(record);
}

void AccountDeviceList::requestDeletion(const QSharedPointer<AccountDeviceCore> &device) {
    if (!m_servicesConnection || !device)
        return;
    const auto deviceModel = device->getModel();
    // The account is the one set at this moment, which for a deletion that waited is the moment of
    // componentReady. Without an account the address comes out null and requestError is emitted.
    const auto accountModel = m_account ? m_account->getModel() : nullptr;
    m_servicesConnection->invokeToModel([this, deviceModel, accountModel] {
        const auto sdkDevice = deviceModel ? deviceModel->getDevice() : nullptr;
        const auto identity = identityOf(accountModel);
        if (!sdkDevice || !identity) {
            emit requestError(QString());
            return;
        }
        qDebug() << "[AccountDeviceList] delete device" << Utils::coreStringToAppString(sdkDevice->getName()) << "of address"
                 << Utils::coreStringToAppString(identity->asStringUriOnly());
        // The row stays until the account manager confirms; the success handler then refreshes the
        // whole list.
        m_servicesModel->deleteDevice(identity, sdkDevice);
    });
}

QList<QSharedPointer<AccountDeviceCore>>
AccountDeviceList::buildDevices(const std::list<std::shared_ptr<tavrel::AccountDevice>> &devices) {
    // The records are created in the SDK thread because they read the SDK's device objects;
    // afterwards only shared pointers to them cross to the GUI thread.
    Thread::mustBeInTavrelThread(log().arg(Q_FUNC_INFO));
    QList<QSharedPointer<AccountDeviceCore>> records;
    for (const auto &device : devices)
        records << AccountDeviceCore::create(device);
    return records;
}

void AccountDeviceList::setDevices(const QList<QSharedPointer<AccountDeviceCore>> &devices) {
    Thread::mustBeInMainThread(log().arg(Q_FUNC_INFO));
    add(devices);
    qDebug().noquote() << log().arg(u"Add %1 devices"_s.arg(devices.size()));
    // Also emitted for an empty result, so a view can tell a finished fetch without devices from
    // one still running.
    emit devicesSet();
}

QVariant AccountDeviceList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_list.size() || role != 0)
        return QVariant();
    const auto record = m_list.at(index.row()).objectCast<AccountDeviceCore>();
    if (!record)
        return QVariant();
    // Collected handles leave null entries, swept when the size is a power of two from 64 on: 64 &
    // 63 is 0 and sweeps, 65 & 64 is 64 and does not. If nothing was freed at 64, the next sweep
    // comes at 128, which keeps the average cost per call small.
    if (m_handles.size() >= 64 && (m_handles.size() & (m_handles.size() - 1)) == 0)
        m_handles.removeIf([](const QPointer<AccountDeviceGui> &handle) { return handle.isNull(); });
    auto *handle = new AccountDeviceGui(record);
    // Tracked so that the destructor can delete the handles the engine has not collected.
    m_handles.append(handle);
    return QVariant::fromValue(handle);
}
