// One CardDAV address book's settings for a settings form: edited here, saved with its
// credentials through its model (which synchronises the book), removed; GUI thread (made in the SDK thread).
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/FriendList.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <memory>

class CarddavModel;

// The password is held in memory for the form, handed to the model only, never logged and
// never read back from the SDK.
class CarddavCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString displayName READ getDisplayName WRITE setDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString uri READ getUri WRITE setUri NOTIFY uriChanged)
    Q_PROPERTY(QString username READ getUsername WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ getPassword WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString realm READ getRealm WRITE setRealm NOTIFY realmChanged)
    Q_PROPERTY(bool storeNewFriendsInIt READ getStoreNewFriendsInIt WRITE setStoreNewFriendsInIt NOTIFY storeNewFriendsInItChanged)

public:
    // SDK thread; a null list stands for a new address book.
    static QSharedPointer<CarddavCore> create(const std::shared_ptr<tavrel::FriendList> &friendList);
    explicit CarddavCore(const std::shared_ptr<tavrel::FriendList> &friendList);
    ~CarddavCore() override;
    void setSelf(const QSharedPointer<CarddavCore> &self);

    QString getDisplayName() const { return m_displayName; }
    void setDisplayName(const QString &value);
    QString getUri() const { return m_uri; }
    void setUri(const QString &value);
    QString getUsername() const { return m_username; }
    void setUsername(const QString &value);
    QString getPassword() const { return m_password; }
    void setPassword(const QString &value);
    QString getRealm() const { return m_realm; }
    void setRealm(const QString &value);
    bool getStoreNewFriendsInIt() const { return m_storeNewFriendsInIt; }
    void setStoreNewFriendsInIt(bool value);

    // An address without http:// or https:// gets https:// put in front; the outcome comes as saved().
    Q_INVOKABLE void save();
    Q_INVOKABLE void remove();
    // The display name and the address both set (not trimmed).
    Q_INVOKABLE bool isValid() const;

signals:
    void displayNameChanged();
    void uriChanged();
    void usernameChanged();
    void passwordChanged();
    void realmChanged();
    void storeNewFriendsInItChanged();
    void saved(bool success, QString message);
    void syncStarted();

private:
    QString m_displayName;
    QString m_uri;
    QString m_username;
    QString m_password;
    QString m_realm;
    bool m_storeNewFriendsInIt = false;
    std::shared_ptr<CarddavModel> m_model;
    QSharedPointer<SafeConnection<CarddavCore, CarddavModel>> m_connection;
};
