// The contact object the UI sees and edits: a working copy of one SDK contact kept in step with its model; GUI thread (built in the SDK thread).
#pragma once

#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/Friend.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <memory>

class CoreModel;
class FriendCore;
class FriendModel;

// The list a row object belongs to hears of the row's removal, star and addresses through one
// pointer the row holds, before the row's signals: connections from each row would give every
// row of a long list its own list of connections. GUI thread.
class FriendRowObserver {
public:
    virtual void rowRemoved(FriendCore *row) = 0;
    virtual void rowStarredChanged() = 0;
    virtual void rowAddressesChanged() = 0;

protected:
    ~FriendRowObserver() = default;
};

// Edits change only this object and mark it unsaved; save writes the whole copy into the SDK
// contact in the SDK thread (or creates that contact), undo reloads the copy from it. Changes
// the model reports, whoever made them, flow back into the copy. Owned by QSharedPointers whose
// deleter is deleteLater; never by the QML engine.
//
// A search list's row object is wired to its model only while a QML handle reads it
// (createForRow): the links and some twenty connections each object carries are most of what
// a contact of a large list costs. Unwired, its list keeps its fields in step (refreshFields,
// announceRemoved); each wiring reads the model once more, so a row read again after a change
// shows the contact as it is now.
class FriendCore : public QObject, public AbstractObject {
    Q_OBJECT
    // Its TavrelEnums properties bring that namespace's enums into this type's QML scope: scoped
    // only, else their values (None, Error, ...) clash there by name.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    DECLARE_ABSTRACT_OBJECT

    Q_PROPERTY(QList<QVariant> allAddresses READ getAllAddresses NOTIFY allAddressesChanged)
    Q_PROPERTY(QList<QVariant> phoneNumbers READ getPhoneNumbers NOTIFY phoneNumberChanged)
    Q_PROPERTY(QList<QVariant> addresses READ getAddresses NOTIFY addressChanged)
    Q_PROPERTY(QList<QVariant> devices READ getDevices NOTIFY devicesChanged)
    Q_PROPERTY(int verifiedDeviceCount READ getVerifiedDeviceCount WRITE setVerifiedDeviceCount NOTIFY
                   verifiedDevicesChanged)
    Q_PROPERTY(QString givenName READ getGivenName WRITE setGivenName NOTIFY givenNameChanged)
    Q_PROPERTY(QString familyName READ getFamilyName WRITE setFamilyName NOTIFY familyNameChanged)
    Q_PROPERTY(QString fullName READ getFullName NOTIFY fullNameChanged)
    Q_PROPERTY(QString presentationName READ getPresentationName NOTIFY presentationChanged)
    Q_PROPERTY(QString presentationNumber READ getPresentationNumber NOTIFY presentationChanged)
    Q_PROPERTY(QString organization READ getOrganization WRITE setOrganization NOTIFY organizationChanged)
    Q_PROPERTY(QString job READ getJob WRITE setJob NOTIFY jobChanged)
    Q_PROPERTY(QString defaultAddress READ getDefaultAddress WRITE setDefaultAddress NOTIFY defaultAddressChanged)
    Q_PROPERTY(QString defaultFullAddress READ getDefaultFullAddress WRITE setDefaultFullAddress NOTIFY
                   defaultFullAddressChanged)
    Q_PROPERTY(TavrelEnums::Presence presence READ getPresence WRITE setPresenceValue NOTIFY presenceChanged)
    Q_PROPERTY(QUrl presenceIcon READ getPresenceIcon NOTIFY presenceChanged)
    Q_PROPERTY(QColor presenceColor READ getPresenceColor NOTIFY presenceChanged)
    Q_PROPERTY(QString presenceStatus READ getPresenceStatus NOTIFY presenceChanged)
    Q_PROPERTY(QString presenceNote READ getPresenceNote WRITE setPresenceNote NOTIFY presenceChanged)
    Q_PROPERTY(bool isSaved READ getIsSaved NOTIFY isSavedChanged)
    Q_PROPERTY(bool isStored READ getIsStored NOTIFY isStoredChanged)
    Q_PROPERTY(QString pictureUri READ getPictureUri WRITE setPictureUri NOTIFY pictureUriChanged)
    Q_PROPERTY(bool starred READ getStarred WRITE lSetStarred NOTIFY starredChanged)
    Q_PROPERTY(bool readOnly READ getReadOnly CONSTANT)
    Q_PROPERTY(bool isLdap READ isLdap CONSTANT)
    Q_PROPERTY(bool isAppFriend READ isAppFriend CONSTANT)
    Q_PROPERTY(bool isCardDAV READ isCardDAV CONSTANT)

public:
    // What a contact object starts from, read from its model in the SDK thread: plain values,
    // so that one batch of them crosses to the GUI thread, where the objects are made.
    struct Fields {
        TavrelEnums::Presence presence = TavrelEnums::Presence::Undefined;
        QString presenceNote = QLatin1String("");
        QString givenName;
        QString familyName;
        QString fullName;
        QString organization;
        QString job;
        bool starred = false;
        QList<QVariant> phoneNumbers;
        QList<QVariant> addresses;
        QList<QVariant> devices;
        QString defaultAddress;
        QString defaultFullAddress;
        QString pictureUri;
        bool isSaved = false;
        bool isStored = false;
        QString vcard;
        bool isLdap = false;
        bool isCardDAV = false;
        bool isAppFriend = false;
    };
    // What changes on a contact without an edit: its presence and devices; SDK thread.
    struct LiveState {
        TavrelEnums::Presence presence = TavrelEnums::Presence::Undefined;
        QString presenceNote;
        QList<QVariant> devices;
    };

    // SDK thread for a contact, any thread for an empty new one. isStored: the contact is in
    // one of the user's lists; sourceFlags: the search sources that found it (0 for none).
    static QSharedPointer<FriendCore> create(const std::shared_ptr<tavrel::Friend> &contact, bool isStored = true,
                                             int sourceFlags = 0);
    // Made in the calling thread (no move) from fields read off the model, which it then owns.
    static QSharedPointer<FriendCore> create(const Fields &fields, std::shared_ptr<FriendModel> model);
    // As create, for a list's row: wired to the model only while a handle (FriendGui) holds it.
    static QSharedPointer<FriendCore> createForRow(const Fields &fields, std::shared_ptr<FriendModel> model);
    // SDK thread: the fields of the model's contact.
    static Fields readFields(const std::shared_ptr<FriendModel> &model, bool isStored, int sourceFlags);
    static LiveState readLiveState(const std::shared_ptr<FriendModel> &model);
    FriendCore(const std::shared_ptr<tavrel::Friend> &contact, bool isStored, int sourceFlags);
    FriendCore(const Fields &fields, std::shared_ptr<FriendModel> model);
    // A detached snapshot: the editable fields and the flags; no model, links, devices, presence
    // or vCard.
    FriendCore(const FriendCore &other);
    ~FriendCore() override;

    void setSelf(QSharedPointer<FriendCore> me);

    // GUI thread. A handle took or let go of this object: a row object is wired to its model
    // from its first handle to its last one.
    void addReader();
    void removeReader();
    // Follows its model itself (every object but an unread row object).
    bool isWired() const { return m_wired; }
    // GUI thread, for an unwired row object: the contact's fields read again after a change made
    // elsewhere (the flags and the saved state stay), and the contact's removal.
    void refreshFields(const Fields &fields);
    void announceRemoved();
    // The list whose row this object is, told while that object lives; one list at a time.
    void setRowObserver(QObject *list, FriendRowObserver *observer);
    // No longer told to that list (a list that let go of the row); another list's stays.
    void leaveRowObserver(const QObject *list);

    QList<QVariant> getPhoneNumbers() const { return m_phoneNumbers; }
    QList<QVariant> getAddresses() const { return m_addresses; }
    QList<QVariant> getDevices() const { return m_devices; }
    // Phone numbers not also the user part of a SIP address, then the SIP addresses.
    QList<QVariant> getAllAddresses() const;
    Q_INVOKABLE QVariant getPhoneNumberAt(int index) const;
    Q_INVOKABLE QVariant getAddressAt(int index) const;
    int getVerifiedDeviceCount() const { return m_verifiedDeviceCount; }
    void setVerifiedDeviceCount(int count);
    QString getGivenName() const { return m_givenName; }
    void setGivenName(const QString &name);
    QString getFamilyName() const { return m_familyName; }
    void setFamilyName(const QString &name);
    QString getFullName() const { return m_fullName; }
    void setFullName(const QString &name);
    // The full name in lower case, kept with it: the search views compare it for every sort.
    const QString &getSortName() const { return m_sortName; }
    QString getPresentationName() const;
    QString getPresentationNumber() const;
    QString getOrganization() const { return m_organization; }
    void setOrganization(const QString &organization);
    QString getJob() const { return m_job; }
    void setJob(const QString &job);
    QString getDefaultAddress() const { return m_defaultAddress; }
    void setDefaultAddress(const QString &address);
    QString getDefaultFullAddress() const { return m_defaultFullAddress; }
    void setDefaultFullAddress(const QString &address);
    TavrelEnums::Presence getPresence() const { return m_presence; }
    void setPresenceValue(TavrelEnums::Presence presence);
    QString getPresenceNote() const { return m_presenceNote; }
    void setPresenceNote(const QString &note);
    QUrl getPresenceIcon() const;
    QColor getPresenceColor() const;
    QString getPresenceStatus() const;
    void setPresence(TavrelEnums::Presence presence, const QString &note);
    // GUI thread: the state read since the fields were, for a contact made from fields.
    void applyLiveState(const LiveState &state);
    bool getIsSaved() const { return m_isSaved; }
    void setIsSaved(bool saved);
    bool getIsStored() const { return m_isStored; }
    void setIsStored(bool stored);
    QString getPictureUri() const { return m_pictureUri; }
    void setPictureUri(const QString &uri);
    void onPictureUriChanged(const QString &uri);
    bool getStarred() const { return m_starred; }
    void refreshStarred(bool starred);
    // The model confirmed a star change: only the star changes here.
    void onStarredChanged(bool starred);
    bool getReadOnly() const { return m_isLdap || m_isCardDAV; }
    bool isLdap() const { return m_isLdap; }
    bool isCardDAV() const { return m_isCardDAV; }
    bool isAppFriend() const { return m_isAppFriend; }

    void resetAddresses(const QList<QVariant> &addresses);
    void resetPhoneNumbers(const QList<QVariant> &numbers);
    void setDevices(const QList<QVariant> &devices);
    void updateVerifiedDevicesCount();

    Q_INVOKABLE TavrelEnums::SecurityLevel getSecurityLevelForAddress(const QString &address) const;
    Q_INVOKABLE QString getVCard() const { return m_vcard; }
    std::shared_ptr<FriendModel> getModel() const { return m_model; }

    // Address edits interpret the text in the SDK thread first; phone numbers are kept as typed.
    Q_INVOKABLE void appendAddress(const QString &addr);
    Q_INVOKABLE void setAddressAt(int index, QString label, QString address);
    Q_INVOKABLE void removeAddress(int index);
    Q_INVOKABLE void appendPhoneNumber(const QString &label, const QString &number);
    Q_INVOKABLE void setPhoneNumberAt(int index, QString label, const QString &phoneNumber);
    Q_INVOKABLE void removePhoneNumber(int index);
    // Writes the contact into its SDK contact, or creates that contact in the list for new
    // contacts. Ends with saved (the contact is in a list) or saveFailed.
    Q_INVOKABLE void save();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void remove();

    // SDK thread: the copy's fields into the model / the model's into this (detached) copy.
    void writeIntoModel(const std::shared_ptr<FriendModel> &model) const;
    void writeFromModel(const std::shared_ptr<FriendModel> &model);
    // Takes the other's editable fields through the setters; saved when there is a model.
    void reset(const FriendCore &other);

signals:
    void friendUpdated();
    void givenNameChanged(QString name);
    void familyNameChanged(QString name);
    void fullNameChanged(QString name);
    void presentationChanged();
    void starredChanged();
    void phoneNumberChanged();
    void addressChanged();
    void organizationChanged();
    void jobChanged();
    void pictureUriChanged();
    void saved();
    void isSavedChanged(bool isSaved);
    void isStoredChanged();
    void removed(FriendCore *contact);
    void defaultAddressChanged();
    void defaultFullAddressChanged();
    void allAddressesChanged();
    void devicesChanged();
    void verifiedDevicesChanged();
    void lSetStarred(bool starred);
    void presenceChanged();
    // A save wrote nothing: address is the one another stored contact already holds (the editor
    // may offer that contact), empty when the list refused the new contact.
    void saveFailed(QString reason, QString address);

private:
    void assign(const Fields &fields);
    void announceAddressChange();
    void announcePhoneNumberChange();
    void announceStarredChange();
    FriendRowObserver *rowObserver() const { return m_rowList ? m_rowObserver : nullptr; }
    // The model's reports into this object, and this object's requests to it; undone by unwire.
    void wire();
    void unwire();
    // SDK thread: the entries of the model's current lists.
    static QList<QVariant> addressEntries(const std::shared_ptr<FriendModel> &model);
    static QList<QVariant> deviceEntries(const std::shared_ptr<FriendModel> &model);
    // The new-contact road's SDK-thread half: finds a conflict, or writes the copy into the
    // contact and adds it to the list for new contacts.
    void saveNewContact(FriendCore *copy, std::shared_ptr<FriendModel> model,
                        const QSharedPointer<SafeConnection<FriendCore, CoreModel>> &link);
    // Last GUI step of a save.
    void finishSave(const QString &vcard, bool ok);

    TavrelEnums::Presence m_presence = TavrelEnums::Presence::Undefined;
    QString m_presenceNote = QLatin1String("");
    QString m_givenName;
    QString m_familyName;
    QString m_fullName;
    QString m_sortName;
    QString m_organization;
    QString m_job;
    bool m_starred = false;
    QList<QVariant> m_phoneNumbers;
    QList<QVariant> m_addresses;
    QList<QVariant> m_devices;
    int m_verifiedDeviceCount = 0;
    QString m_defaultAddress;
    QString m_defaultFullAddress;
    QString m_pictureUri;
    bool m_isSaved = false;
    bool m_isStored = false;
    QString m_vcard;
    bool m_isLdap = false;
    bool m_isCardDAV = false;
    bool m_isAppFriend = false;
    QWeakPointer<FriendCore> m_self;
    std::shared_ptr<FriendModel> m_model;
    QSharedPointer<SafeConnection<FriendCore, FriendModel>> m_modelLink;
    QSharedPointer<SafeConnection<FriendCore, CoreModel>> m_coreLink;
    // The end of a call with the contact is followed once a model exists.
    bool m_watchingCalls = false;
    QMetaObject::Connection m_callsWatch;
    // A row object (createForRow) is wired while it has readers; the others from setSelf on.
    bool m_wiredWhenRead = false;
    bool m_wired = false;
    int m_readers = 0;
    QPointer<QObject> m_rowList;
    FriendRowObserver *m_rowObserver = nullptr;
};
