// One CardDAV address book: saves it with its credentials, follows its synchronisation, removes it; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/FriendList.h"
#include "sdk/FriendListListener.h"

#include <QObject>
#include <QString>
#include <memory>
#include <string>

// A book is an SDK friend list of the CardDAV type; its server's credentials an SDK
// authentication record of the core, whose password is kept in the keychain (never in the
// configuration). Only one synchronisation, the one save() starts, is followed: the model
// listens to its list from save() until the list reports success or failure. The listener
// registration does not own the model: its owner's shared pointer (deleter: deleteLater) does.
class CarddavModel : public ::Listener<tavrel::FriendList, tavrel::FriendListListener>,
                     public tavrel::FriendListListener,
                     public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // Over an existing CardDAV list of the core, or over none for a new book.
    static std::shared_ptr<CarddavModel> create(const std::shared_ptr<tavrel::FriendList> &list,
                                                QObject *parent = nullptr);
    CarddavModel(const std::shared_ptr<tavrel::FriendList> &list, QObject *parent = nullptr);
    ~CarddavModel() override;

    // Whether this book is the one the settings name for new contacts (by display name).
    bool storeNewFriendsInIt() const;
    // Saves the credentials (when user name and realm are both given), the list (made on the
    // first save), its name and address, and starts a synchronisation; the outcome comes as
    // saved(). An address other than https is refused at once: saved(false, reason), with no
    // credential, list or request made.
    void save(std::string displayName, std::string uri, std::string username, std::string password,
              std::string realm, bool storeNewFriendsInIt);
    // Takes the list out of the core; a book never saved removes nothing. removed() either way.
    void remove();
    std::shared_ptr<tavrel::FriendList> getFriendList() const { return m_friendList; }

    void onSyncStatusChanged(const std::shared_ptr<tavrel::FriendList> &list, tavrel::FriendList::SyncStatus status,
                             const std::string &message) override;

signals:
    void saved(bool success, QString message);
    void removed();
    void syncStarted();

private:
    std::shared_ptr<tavrel::FriendList> m_friendList;
    bool m_storeNewFriendsInIt = false;
};
