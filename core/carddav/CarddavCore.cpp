/*
 * Keeps a settings form's copy of one address book and passes the edits to the model that saves
 * them. create() builds the core in the SDK thread, links it to its model through setSelf(), then
 * moves it to the GUI thread. From there the setters change the members, and save() and remove()
 * post their work to the SDK thread through the link. The model's reports come back the same way
 * and are emitted as syncStarted() and saved().
 */
#include "CarddavCore.h"

#include "core/IGuiApplicationPort.h"
#include "core/setting/SettingsCore.h"
#include "model/directory/CarddavModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CarddavCore)

QSharedPointer<CarddavCore> CarddavCore::create(const std::shared_ptr<tavrel::FriendList> &friendList) {
    // The last reference may be dropped in another thread; deleteLater() runs the destructor in
    // the thread the core lives in, which that destructor checks.
    QSharedPointer<CarddavCore> core(new CarddavCore(friendList), &QObject::deleteLater);
    core->setSelf(core);
    // Moved last: Qt lets an object be pushed only out of the thread it lives in, so this has to
    // run here, in the SDK thread.
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

CarddavCore::CarddavCore(const std::shared_ptr<tavrel::FriendList> &friendList) {
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    Thread::mustBeInTavrelThread(log().arg(QString::fromLatin1(Q_FUNC_INFO)));
    m_model = CarddavModel::create(friendList, nullptr);
    // For a new book these two stay empty. The username, password and realm start empty for an
    // existing book too.
    if (friendList) {
        m_displayName = Utils::coreStringToAppString(friendList->getDisplayName());
        m_uri = Utils::coreStringToAppString(friendList->getUri());
    }
    m_storeNewFriendsInIt = m_model->storeNewFriendsInIt();
}

CarddavCore::~CarddavCore() {
    Thread::mustBeInMainThread(log().arg(QString::fromLatin1(Q_FUNC_INFO)));
}

void CarddavCore::setSelf(const QSharedPointer<CarddavCore> &self) {
    m_connection = SafeConnection<CarddavCore, CarddavModel>::create(self, m_model);
    auto link = m_connection;
    link->connectFromModel(&CarddavModel::syncStarted, [this, link]() { link->invokeToCore([this]() { emit syncStarted(); }); });
    // Reported in the SDK thread, so the result is carried to the core's thread first. On success
    // the application settings are told before saved() goes out; on failure only saved() is
    // emitted, with the message.
    link->connectFromModel(&CarddavModel::saved, [this, link](bool success, QString message) {
        link->invokeToCore([this, success, message]() {
            if (success) {
                auto *port = IGuiApplicationPort::instance();
                if (const auto settings = port ? port->getSettings() : nullptr)
                    emit settings->cardDAVAddressBookSynchronized();
            }
            emit saved(success, message);
        });
    });
}

// The comparison ends a two-way binding: a form writing back the value it has just read causes no
// further signal.
#define CARDDAV_SETTER(Setter, Member, Type, Signal)                                                                    \
    void CarddavCore::Setter(Type value) {                                                                              \
        if (Member == value)                                                                                            \
            return;                                                                                                     \
        Member = value;                                                                                                 \
        emit Signal();                                                                                                  \
    }
CARDDAV_SETTER(setDisplayName, m_displayName, const QString &, displayNameChanged)
CARDDAV_SETTER(setUri, m_uri, const QString &, uriChanged)
CARDDAV_SETTER(setUsername, m_username, const QString &, usernameChanged)
CARDDAV_SETTER(setPassword, m_password, const QString &, passwordChanged)
CARDDAV_SETTER(setRealm, m_realm, const QString &, realmChanged)
CARDDAV_SETTER(setStoreNewFriendsInIt, m_storeNewFriendsInIt, bool, storeNewFriendsInItChanged)
#undef CARDDAV_SETTER

void CarddavCore::save() {
    // Changes the member itself, not just the copy sent, and signals it, so that the form shows
    // the address being saved.
    if (!m_uri.startsWith(u"http://"_s) && !m_uri.startsWith(u"https://"_s)) {
        m_uri = u"https://"_s + m_uri;
        emit uriChanged();
    }
    // Copied here, in the GUI thread: the lambda runs later in the SDK thread and must not read
    // members the form may be editing meanwhile.
    const std::string displayName = Utils::appStringToCoreString(m_displayName);
    const std::string uri = Utils::appStringToCoreString(m_uri);
    const std::string username = Utils::appStringToCoreString(m_username);
    const std::string password = Utils::appStringToCoreString(m_password);
    const std::string realm = Utils::appStringToCoreString(m_realm);
    const bool store = m_storeNewFriendsInIt;
    CarddavModel *model = m_model.get();
    m_connection->invokeToModel([this, model, displayName, uri, username, password, realm, store]() {
        Thread::mustBeInTavrelThread(log().arg(u"CarddavCore::save()::<lambda()>"_s));
        model->save(displayName, uri, username, password, realm, store);
    });
}

void CarddavCore::remove() {
    CarddavModel *model = m_model.get();
    m_connection->invokeToModel([this, model]() {
        Thread::mustBeInTavrelThread(log().arg(u"CarddavCore::remove()::<lambda()>"_s));
        model->remove();
    });
}

bool CarddavCore::isValid() const {
    // Only emptiness counts: a name of one blank passes.
    return !m_displayName.isEmpty() && !m_uri.isEmpty();
}
