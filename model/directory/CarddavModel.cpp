/*
 * Saves, synchronizes and removes one CardDAV address book on the SDK thread. create() makes the
 * model and gives it the listener handle through which the friend list reports back. save() checks
 * the address, stores the credential, prepares the list and starts a synchronization; its outcome
 * arrives later in onSyncStatusChanged(), which emits saved(). The list is watched only from
 * save() until that outcome, and remove() works without watching it.
 */
#include "CarddavModel.h"

#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "model/directory/DirectorySecrets.h"
#include "model/setting/SettingsModel.h"

#include "sdk/Factory.h"
#include "sdk/dav/CardDavSync.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QDebug>
#include <QUrl>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CarddavModel)

namespace {
std::shared_ptr<tavrel::Core> carddavCore() {
    const auto coreModel = CoreModel::getInstance();
    return coreModel ? coreModel->getCore() : nullptr;
}
} // namespace

// The deleter uses deleteLater(), so the object is freed by the event loop of its own thread, not
// by whichever thread drops the last pointer; the destructor insists on the SDK thread.
std::shared_ptr<CarddavModel> CarddavModel::create(const std::shared_ptr<tavrel::FriendList> &list, QObject *parent) {
    auto model = std::shared_ptr<CarddavModel>(new CarddavModel(list, parent), [](CarddavModel *m) { m->deleteLater(); });
    // Not owning: the listener base detaches the model before it is freed.
    model->setSelf(std::shared_ptr<tavrel::FriendListListener>(static_cast<tavrel::FriendListListener *>(model.get()),
                                                               [](tavrel::FriendListListener *) {}));
    return model;
}

// The listener base starts with no list to watch, even when one is given; save() attaches it. The
// preference is read here so that it reflects the stored setting until save() replaces it.
CarddavModel::CarddavModel(const std::shared_ptr<tavrel::FriendList> &list, QObject *)
    : ::Listener<tavrel::FriendList, tavrel::FriendListListener>(nullptr), m_friendList(list) {
    Thread::mustBeInTavrelThread(getClassName());
    m_storeNewFriendsInIt = storeNewFriendsInIt();
}

CarddavModel::~CarddavModel() {
    Thread::mustBeInTavrelThread(log().arg(u"CarddavModel::~CarddavModel()"_s));
    // Stops watching the list before the listener handle is dropped, so the list is not left with
    // a listener that is going away.
    setMonitor(nullptr);
    setSelf(nullptr);
}

// The setting is matched by display name, not by identity: a list counts as the target when its
// name equals that of the configured one.
bool CarddavModel::storeNewFriendsInIt() const {
    if (!m_friendList)
        return false;
    const auto configured = SettingsModel::getCardDAVListForNewFriends();
    return configured && configured->getDisplayName() == m_friendList->getDisplayName();
}

void CarddavModel::save(std::string displayName, std::string uri, std::string username, std::string password,
                        std::string realm, bool storeNewFriendsInIt) {
    Thread::mustBeInTavrelThread(
        log().arg(u"void CarddavModel::save(std::string, std::string, std::string, std::string, std::string, bool)"_s));
    const auto core = carddavCore();
    if (!core)
        return;
    // Credentials go only to a verified https server: anything else is refused before a
    // credential, a list or a request is made.
    if (!tavrel::CardDavSync::usableAddress(QUrl(Utils::coreStringToAppString(uri), QUrl::StrictMode))) {
        qWarning().noquote() << log().arg(u"address book not saved: its address is not an https URL without user info"_s);
        // Reported at once, before anything is changed: the friend list, its name and the stored
        // preference stay as they were.
        emit saved(false, u"The address book's address must be an https URL"_s);
        return;
    }
    // Both parts are needed to identify a record. With either missing, no credential is touched
    // and the synchronization still goes ahead.
    if (!username.empty() && !realm.empty()) {
        // Only the book's own record: same realm and user, no SIP domain. The core's look-up also
        // matches records of other realms or domains (a line's), which must stay.
        std::shared_ptr<const tavrel::AuthInfo> existing;
        for (const auto &info : core->getAuthInfoList()) {
            if (info->getRealm() == realm && info->getUsername() == username && info->getDomain().empty())
                existing = info;
        }
        if (existing) {
            qWarning().noquote() << log().arg(u"Auth info with username %1 already exists, removing it first."_s.arg(
                                        Utils::coreStringToAppString(username)));
            // Removed after the loop, not within it, so the list being walked does not change, and
            // before the new record is added, so the two do not stand side by side.
            core->removeAuthInfo(existing);
        }
        qInfo().noquote() << log().arg(u"Adding auth info with username %1"_s.arg(Utils::coreStringToAppString(username)));
        core->addAuthInfo(tavrel::Factory::get()->createAuthInfo(username, "", password, "", realm, ""));
        // The configuration keeps the credential without its secret: the keychain has it.
        NativeSecureKeyStore store;
        DirectorySecrets::storeCarddavPassword(store, Utils::coreStringToAppString(realm),
                                               Utils::coreStringToAppString(username),
                                               Utils::coreStringToAppString(password));
    } else {
        qInfo().noquote() << log().arg(u"No auth info provided upon saving."_s);
    }
    // Only the first save of a new book creates a list; later ones rename and synchronize the same
    // list again, so no second one appears in the core.
    if (!m_friendList) {
        m_friendList = core->createFriendList();
        m_friendList->setType(tavrel::FriendList::Type::CardDav);
        core->addFriendList(m_friendList);
    }
    m_friendList->setDisplayName(displayName);
    m_friendList->setUri(uri);
    // Only remembered here; the setting itself is written when the synchronization succeeds.
    m_storeNewFriendsInIt = storeNewFriendsInIt;
    // Attached before the synchronization starts, so that its first status change is not missed.
    setMonitor(m_friendList);
    m_friendList->synchronizeFriendsFromServer();
}

void CarddavModel::remove() {
    Thread::mustBeInTavrelThread(log().arg(u"void CarddavModel::remove()"_s));
    const auto core = carddavCore();
    if (!m_friendList) {
        qInfo().noquote() << log().arg(u"Friend list not removed: the address book was never saved"_s);
    } else if (core) {
        core->removeFriendList(m_friendList);
        qInfo().noquote() << log().arg(u"Friend list removed: %1"_s.arg(Utils::coreStringToAppString(m_friendList->getUri())));
    }
    // Emitted in every case, also for a book that was never saved, so whoever waits for the
    // removal gets an answer.
    emit removed();
}

void CarddavModel::onSyncStatusChanged(const std::shared_ptr<tavrel::FriendList> &list,
                                       tavrel::FriendList::SyncStatus status, const std::string &message) {
    const QString text = Utils::coreStringToAppString(message);
    qInfo().noquote() << log().arg(u"carddav sync status changed : %1 %2"_s.arg(text).arg(int(status)));
    // Statuses without a case of their own are only logged. Started keeps the watch on the list;
    // the two outcomes end it.
    switch (status) {
    case tavrel::FriendList::SyncStatus::Started:
        qInfo().noquote() << log().arg(u"Sync started"_s);
        emit syncStarted();
        break;
    case tavrel::FriendList::SyncStatus::Successful:
        qInfo().noquote() << log().arg(
            u"Successfully synchronized: %1"_s.arg(Utils::coreStringToAppString(m_friendList ? m_friendList->getUri() : "")));
        // The outcome is known, so later synchronizations of this list do not emit saved() again
        // until save() attaches the model once more.
        setMonitor(nullptr);
        // Stored as a display name because storeNewFriendsInIt() compares names; without the
        // preference or a list, an empty name is stored.
        SettingsModel::setCardDAVListForNewFriends(m_storeNewFriendsInIt && list ? list->getDisplayName() : std::string());
        emit saved(true, text);
        break;
    case tavrel::FriendList::SyncStatus::Failure:
        qWarning().noquote() << log().arg(
            u"Synchronization failure: %1"_s.arg(Utils::coreStringToAppString(m_friendList ? m_friendList->getUri() : "")));
        // The setting for new friends is left alone and m_friendList is kept, so another save()
        // retries with the same list.
        setMonitor(nullptr);
        emit saved(false, text);
        break;
    }
}
