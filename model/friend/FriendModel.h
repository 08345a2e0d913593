// The model of one SDK contact: reads it as Qt types, changes it at once and reports changes; SDK thread.
#pragma once

#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/Address.h"
#include "sdk/Friend.h"
#include "sdk/FriendDevice.h"
#include "sdk/FriendListener.h"
#include "sdk/FriendPhoneNumber.h"

#include <QObject>
#include <QString>
#include <list>
#include <memory>

// Owned by a shared pointer whose deleter calls deleteLater (Utils::makeQObject_ptr); the owner
// registers it as the contact's listener with setSelf. Once the contact is removed the model
// holds none: getters give empty values and setters do nothing (setFullName excepted).
// Setters do not open an edit on the contact: an owner writing a batch brackets it itself.
class FriendModel : public ::Listener<tavrel::Friend, tavrel::FriendListener>,
                    public tavrel::FriendListener,
                    public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // The name is given to the contact only when it has none; the parent is not used.
    FriendModel(const std::shared_ptr<tavrel::Friend> &contact, const QString &name = QString(),
                QObject *parent = nullptr);
    // A model with an empty name, deleted later, already the contact's listener. The
    // registration does not own the model (the listener base removes it when the model goes),
    // so a model never keeps itself alive.
    static std::shared_ptr<FriendModel> create(const std::shared_ptr<tavrel::Friend> &contact);
    ~FriendModel() override;

    std::shared_ptr<tavrel::Friend> getFriend() const { return m_monitor; }
    // The same SDK object, or another contact one of whose addresses weakly equals this one's
    // default address.
    bool isThisFriend(const std::shared_ptr<tavrel::Friend> &other) const;

    QString getName() const;
    void setName(const QString &name);
    QString getGivenName() const;
    void setGivenName(const QString &name);
    QString getFamilyName() const;
    void setFamilyName(const QString &name);
    QString getOrganization() const;
    void setOrganization(const QString &organization);
    QString getJob() const;
    void setJob(const QString &job);
    QString getPictureUri() const;
    // Deletes the previous picture when it was a file of the avatars folder.
    void setPictureUri(const QString &uri);
    QString getVCardAsString() const;
    // The cached full name, else the given name, a blank and the family name.
    QString getFullName() const;
    void setFullName(const QString &name);

    std::list<std::shared_ptr<const tavrel::Address>> getAddresses() const;
    QString getDefaultAddress() const;
    QString getDefaultFullAddress() const;
    void appendAddress(const std::shared_ptr<const tavrel::Address> &address);
    void appendAddresses(const std::list<std::shared_ptr<const tavrel::Address>> &addresses);
    void removeAddress(const std::shared_ptr<const tavrel::Address> &address);
    void setAddress(const std::shared_ptr<const tavrel::Address> &address);
    void clearAddresses();
    void resetAddresses(const std::list<std::shared_ptr<const tavrel::Address>> &addresses);

    std::list<std::shared_ptr<tavrel::FriendPhoneNumber>> getPhoneNumbers() const;
    void appendPhoneNumber(const std::shared_ptr<const tavrel::FriendPhoneNumber> &number);
    void appendPhoneNumbers(const std::list<std::shared_ptr<tavrel::FriendPhoneNumber>> &numbers);
    void removePhoneNumber(const QString &number);
    void clearPhoneNumbers();
    void resetPhoneNumbers(const std::list<std::shared_ptr<tavrel::FriendPhoneNumber>> &numbers);

    bool getStarred() const;
    // Through the do-not-disturb favourites; starredChanged, then the core owner's friendUpdated.
    void setStarred(bool starred);
    std::list<std::shared_ptr<tavrel::FriendDevice>> getDevices() const;
    tavrel::SecurityLevel getSecurityLevel() const;
    tavrel::SecurityLevel getSecurityLevelForAddress(const std::shared_ptr<const tavrel::Address> &address) const;

    // Of the contact passed, not necessarily this model's own.
    static TavrelEnums::Presence getPresence(const std::shared_ptr<tavrel::Friend> &contact);
    // In the language of the default locale (its first two letters).
    static QString getPresenceNote(const std::shared_ptr<tavrel::Friend> &contact);

    // Takes the contact out of its list and the SDK, and announces it (friendRemoved).
    void remove();

    void onPresenceReceived(const std::shared_ptr<tavrel::Friend> &contact) override;
    void onUpdated(const std::shared_ptr<tavrel::Friend> &contact);
    void onRemoved(const std::shared_ptr<tavrel::Friend> &contact);

signals:
    void pictureUriChanged(QString uri);
    void starredChanged(bool starred);
    void addressesChanged();
    void defaultAddressChanged();
    void phoneNumbersChanged();
    void fullNameChanged(QString name);
    void givenNameChanged(QString name);
    void familyNameChanged(QString name);
    void organizationChanged(QString orga);
    void jobChanged(QString job);
    void presenceReceived(TavrelEnums::Presence presence, QString presenceNote);
    void updated();
    void removed();

private:
    // The contact's vCard, created from its name when it has none; null when that failed.
    std::shared_ptr<tavrel::Vcard> ensureVcard() const;
    void announceAddresses();
    void announceDefaultAddress();
    void keepDefaultAddress();
    void recomputeFullName();

    QString m_fullName;
};
