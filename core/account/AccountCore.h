// The account object the UI sees: a copy of one SDK account's values kept current by its model; GUI thread (built in the SDK thread).
#pragma once

#include "model/account/AccountModel.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/Account.h"

#include <QColor>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class CoreModel;

// Made by create() in the SDK thread, moved to the GUI thread and then wired to its own
// AccountModel. Getters never call the SDK: the values are copied at construction and follow
// the model's reports. A property that stands for a request (picture, display name, dial plan,
// register flag, notifications, presence) stores nothing when written: the request goes to the
// model and the value changes when the model reports back. The editable parameters are kept
// here until save() writes them; undo() reads them back from the model.
class AccountCore : public QObject, public AbstractObject {
    Q_OBJECT
    // Its TavrelEnums properties bring that namespace's enums into this type's QML scope: scoped
    // only, else their values (None, Error, ...) clash there by name.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    DECLARE_ABSTRACT_OBJECT

    Q_PROPERTY(QString contactAddress READ getContactAddress CONSTANT)
    Q_PROPERTY(QString identityAddress READ getIdentityAddress CONSTANT)
    Q_PROPERTY(QString pictureUri READ getPictureUri WRITE lSetPictureUri NOTIFY pictureUriChanged)
    Q_PROPERTY(TavrelEnums::RegistrationState registrationState READ getRegistrationState NOTIFY registrationStateChanged)
    Q_PROPERTY(bool isDefaultAccount READ getIsDefaultAccount NOTIFY defaultAccountChanged)
    Q_PROPERTY(int unreadNotifications READ getUnreadNotifications NOTIFY unreadNotificationsChanged)
    Q_PROPERTY(int unreadCallNotifications READ getUnreadCallNotifications NOTIFY unreadCallNotificationsChanged)
    Q_PROPERTY(int unreadMessageNotifications READ getUnreadMessageNotifications NOTIFY unreadMessageNotificationsChanged)
    Q_PROPERTY(QString displayName READ getDisplayName WRITE lSetDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(QVariantList dialPlans READ getDialPlans CONSTANT)
    Q_PROPERTY(QVariantMap dialPlan READ getDialPlan WRITE lSetDialPlan NOTIFY dialPlanChanged)
    Q_PROPERTY(QString humaneReadableRegistrationState READ getHumanReadableRegistrationState NOTIFY registrationStateChanged)
    Q_PROPERTY(QString humaneReadableRegistrationStateExplained READ getHumanReadableRegistrationStateExplained
                   NOTIFY registrationStateChanged)
    Q_PROPERTY(bool registerEnabled READ getRegisterEnabled WRITE lSetRegisterEnabled NOTIFY registerEnabledChanged)
    Q_PROPERTY(QVariantList devices MEMBER m_devices NOTIFY devicesChanged)
    Q_PROPERTY(bool notificationsAllowed READ getNotificationsAllowed WRITE lSetNotificationsAllowed
                   NOTIFY notificationsAllowedChanged)
    Q_PROPERTY(QString mwiServerAddress READ getMwiServerAddress WRITE setMwiServerAddress NOTIFY mwiServerAddressChanged)
    Q_PROPERTY(QStringList transports READ getTransports CONSTANT)
    Q_PROPERTY(QString transport READ getTransport WRITE setTransport NOTIFY transportChanged)
    Q_PROPERTY(QString registrarUri READ getRegistrarUri WRITE setRegistrarUri NOTIFY registrarUriChanged)
    Q_PROPERTY(QString outboundProxyUri READ getOutboundProxyUri WRITE setOutboundProxyUri NOTIFY outboundProxyUriChanged)
    Q_PROPERTY(QString stunServer READ getStunServer WRITE setStunServer NOTIFY stunServerChanged)
    Q_PROPERTY(bool iceEnabled READ getIceEnabled WRITE setIceEnabled NOTIFY iceEnabledChanged)
    Q_PROPERTY(bool avpfEnabled READ getAvpfEnabled WRITE setAvpfEnabled NOTIFY avpfEnabledChanged)
    Q_PROPERTY(bool bundleModeEnabled READ getBundleModeEnabled WRITE setBundleModeEnabled NOTIFY bundleModeEnabledChanged)
    Q_PROPERTY(int expire READ getExpire WRITE setExpire NOTIFY expireChanged)
    Q_PROPERTY(QString conferenceFactoryAddress READ getConferenceFactoryAddress WRITE setConferenceFactoryAddress
                   NOTIFY conferenceFactoryAddressChanged)
    Q_PROPERTY(QString audioVideoConferenceFactoryAddress READ getAudioVideoConferenceFactoryAddress WRITE
                   setAudioVideoConferenceFactoryAddress NOTIFY audioVideoConferenceFactoryAddressChanged)
    Q_PROPERTY(QString vantaServerUrl READ getVantaServerUrl WRITE setVantaServerUrl NOTIFY vantaServerUrlChanged)
    Q_PROPERTY(bool isSaved READ isSaved WRITE setIsSaved NOTIFY isSavedChanged)
    Q_PROPERTY(QString voicemailAddress READ getVoicemailAddress WRITE setVoicemailAddress NOTIFY voicemailAddressChanged)
    Q_PROPERTY(TavrelEnums::Presence presence READ getPresence WRITE lSetPresence NOTIFY presenceChanged)
    Q_PROPERTY(QColor presenceColor READ getPresenceColor NOTIFY presenceChanged)
    Q_PROPERTY(QUrl presenceIcon READ getPresenceIcon NOTIFY presenceChanged)
    Q_PROPERTY(QString presenceStatus READ getPresenceStatus NOTIFY presenceChanged)
    Q_PROPERTY(QColor registrationColor READ getRegistrationColor NOTIFY registrationStateChanged)
    Q_PROPERTY(QUrl registrationIcon READ getRegistrationIcon NOTIFY registrationStateChanged)
    Q_PROPERTY(TavrelEnums::Presence explicitPresence READ getExplicitPresence WRITE setExplicitPresence
                   NOTIFY presenceChanged)
    Q_PROPERTY(QString presenceNote READ getPresenceNote WRITE setPresenceNote NOTIFY presenceChanged)
    Q_PROPERTY(int maxPresenceNoteSize READ getMaxPresenceNoteSize CONSTANT)
    Q_PROPERTY(bool publishEnabled READ getPublishEnabled CONSTANT)
    Q_PROPERTY(QString ccmpServerUrl READ getCcmpServerUrl WRITE setCcmpServerUrl NOTIFY ccmpServerUrlChanged)
    Q_PROPERTY(int voicemailCount MEMBER m_voicemailCount NOTIFY voicemailCountChanged)
    Q_PROPERTY(bool showMwi MEMBER m_showMwi NOTIFY showMwiChanged)
    Q_PROPERTY(QString callForwardingSettingsUrl MEMBER m_callForwardingSettingsUrl NOTIFY callForwardingSettingsUrlChanged)
    Q_PROPERTY(QString voicemailSettingsUrl MEMBER m_voicemailSettingsUrl NOTIFY voicemailSettingsUrlChanged)

public:
    // SDK thread. Never null: an object living in the GUI thread, already wired to its model.
    static QSharedPointer<AccountCore> create(const std::shared_ptr<tavrel::Account> &account);
    // SDK thread: copies the account's values and makes its listening model.
    explicit AccountCore(const std::shared_ptr<tavrel::Account> &account);
    // The editing copy: the values only, no model, no presence, no connections; saved.
    AccountCore(const AccountCore &other);
    ~AccountCore() override;
    // Joins this object to its model in both directions; SDK thread, once, after the move.
    void setSelf(QSharedPointer<AccountCore> me);

    const std::shared_ptr<AccountModel> &getModel() const { return m_model; }

    QString getContactAddress() const { return m_contactAddress; }
    QString getIdentityAddress() const { return m_identityAddress; }
    QString getPictureUri() const { return m_pictureUri; }
    TavrelEnums::RegistrationState getRegistrationState() const { return m_registrationState; }
    bool getIsDefaultAccount() const { return m_isDefaultAccount; }
    int getUnreadNotifications() const { return m_unreadNotifications; }
    int getUnreadCallNotifications() const { return m_unreadCallNotifications; }
    int getUnreadMessageNotifications() const { return m_unreadMessageNotifications; }
    // The identity presented as remote parties are, for the configured country.
    QString getDisplayName() const;
    // The display name the identity address itself carries; empty when it has none.
    QString getStoredDisplayName() const { return m_displayName; }
    QVariantList getDialPlans() const { return m_dialPlans; }
    QVariantMap getDialPlan() const { return m_dialPlan; }
    // The position of the first dial-plan entry equal to the map; -1 when none.
    int getDialPlanIndex(const QVariantMap &dialPlan) const;
    QString getHumanReadableRegistrationState() const;
    QString getHumanReadableRegistrationStateExplained() const;
    bool getRegisterEnabled() const { return m_registerEnabled; }
    bool getNotificationsAllowed() const { return m_notificationsAllowed; }
    QString getMwiServerAddress() const { return m_mwiServerAddress; }
    QStringList getTransports() const { return m_transports; }
    QString getTransport() const { return m_transport; }
    QString getRegistrarUri() const { return m_registrarUri; }
    QString getOutboundProxyUri() const { return m_outboundProxyUri; }
    QString getStunServer() const { return m_stunServer; }
    bool getIceEnabled() const { return m_iceEnabled; }
    bool getAvpfEnabled() const { return m_avpfEnabled; }
    bool getBundleModeEnabled() const { return m_bundleModeEnabled; }
    int getExpire() const { return m_expire; }
    QString getConferenceFactoryAddress() const { return m_conferenceFactoryAddress; }
    QString getAudioVideoConferenceFactoryAddress() const { return m_audioVideoConferenceFactoryAddress; }
    QString getVantaServerUrl() const { return m_vantaServerUrl; }
    QString getCcmpServerUrl() const { return m_ccmpServerUrl; }
    bool isSaved() const { return m_isSaved; }
    QString getVoicemailAddress() const { return m_voicemailAddress; }
    TavrelEnums::Presence getPresence() const { return m_presence; }
    QColor getPresenceColor() const;
    QUrl getPresenceIcon() const;
    QString getPresenceStatus() const;
    QColor getRegistrationColor() const;
    QUrl getRegistrationIcon() const;
    TavrelEnums::Presence getExplicitPresence() const { return m_explicitPresence; }
    void setExplicitPresence(TavrelEnums::Presence presence);
    QString getPresenceNote() const { return m_presenceNote; }
    // Publishes the current presence again with the new note.
    void setPresenceNote(const QString &note);
    int getMaxPresenceNoteSize() const { return m_maxPresenceNoteSize; }
    bool getPublishEnabled() const { return m_publishEnabled; }
    int getVoicemailCount() const { return m_voicemailCount; }
    bool getShowMwi() const { return m_showMwi; }
    QString getCallForwardingSettingsUrl() const { return m_callForwardingSettingsUrl; }
    QString getVoicemailSettingsUrl() const { return m_voicemailSettingsUrl; }
    QVariantList getDevices() const { return m_devices; }

    // Editable parameters: a different value is stored, signalled, and marks the object unsaved.
    void setMwiServerAddress(const QString &value);
    // Any value becomes "TLS".
    void setTransport(QString value);
    void setRegistrarUri(const QString &value);
    void setOutboundProxyUri(const QString &value);
    void setStunServer(const QString &value);
    void setIceEnabled(bool value);
    void setAvpfEnabled(bool value);
    void setBundleModeEnabled(bool value);
    void setExpire(int value);
    void setConferenceFactoryAddress(const QString &value);
    void setAudioVideoConferenceFactoryAddress(const QString &value);
    void setVantaServerUrl(const QString &value);
    void setCcmpServerUrl(const QString &value);
    void setVoicemailAddress(const QString &value);
    void setIsSaved(bool saved);

    // Model reports (GUI thread): a different value is stored and signalled; the saved flag stays.
    void onPictureUriChanged(const QString &value);
    void onDisplayNameChanged(const QString &value);
    void onDefaultAccountChanged(bool isDefault);
    void onRegisterEnabledChanged(bool value);
    void onNotificationsAllowedChanged(bool value);
    void onMwiServerAddressChanged(const QString &value);
    void onVoicemailAddressChanged(const QString &value);
    void onTransportChanged(const QString &value);
    void onRegistrarUriChanged(const QString &value);
    void onOutboundProxyUriChanged(const QString &value);
    void onStunServerChanged(const QString &value);
    void onIceEnabledChanged(bool value);
    void onAvpfEnabledChanged(bool value);
    void onBundleModeEnabledChanged(bool value);
    void onExpireChanged(int value);
    void onConferenceFactoryAddressChanged(const QString &value);
    void onAudioVideoConferenceFactoryAddressChanged(const QString &value);
    void onVantaServerUrlChanged(const QString &value);
    void onCcmpServerUrlChanged(const QString &value);
    void onDialPlanChanged(const QVariantMap &value);
    // Every report counts, also one that repeats the state.
    void onRegistrationStateChanged(const std::shared_ptr<tavrel::Account> &account, tavrel::RegistrationState state,
                                    const std::string &message);
    void setUnreadNotifications(int count);
    void setUnreadCallNotifications(int count);
    void setUnreadMessageNotifications(int count);

    // Removes the account and its data; its line secret goes first. removed() follows once the
    // SDK has let the account go, removeFailed() when the keychain kept the secret.
    Q_INVOKABLE void removeAccount();
    // Writes the editable parameters into the model; then reads them back (undo).
    Q_INVOKABLE void save();
    // Reads the editable parameters back from the model.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void resetToAutomaticPresence();

    // SDK thread, on an editing copy: its parameters into the model, or the model's into it.
    void writeIntoModel(const std::shared_ptr<AccountModel> &model) const;
    void writeFromModel(const std::shared_ptr<AccountModel> &model);
    // GUI thread: takes the counts and editable parameters of the other object.
    void reset(const AccountCore &other);

signals:
    // Requests to the model (the stored value follows the model's report).
    void lSetPictureUri(QString pictureUri);
    void lSetDefaultAccount();
    void lResetMissedCalls();
    void lResetUnreadMessages();
    void lRefreshNotifications();
    void lSetDisplayName(QString displayName);
    void lSetDialPlan(QVariantMap internationalPrefix);
    void lSetRegisterEnabled(bool enabled);
    void lSetNotificationsAllowed(bool value);
    void lSetPresence(TavrelEnums::Presence presence, bool userInitiated = true, bool resetToAuto = false);
    void lResetToAutomaticPresence(bool userInitiated = true, bool resetToAuto = false);

    void pictureUriChanged();
    void registrationStateChanged(const QString &message);
    void defaultAccountChanged(bool isDefault);
    void unreadNotificationsChanged(int unread);
    void unreadCallNotificationsChanged(int unread);
    void unreadMessageNotificationsChanged(int unread);
    void displayNameChanged();
    void dialPlanChanged();
    void registerEnabledChanged();
    void devicesChanged();
    void notificationsAllowedChanged();
    void mwiServerAddressChanged();
    void transportChanged();
    void registrarUriChanged();
    void outboundProxyUriChanged();
    void stunServerChanged();
    void iceEnabledChanged();
    void avpfEnabledChanged();
    void bundleModeEnabledChanged();
    void expireChanged();
    void conferenceFactoryAddressChanged();
    void audioVideoConferenceFactoryAddressChanged();
    void vantaServerUrlChanged();
    void isSavedChanged();
    void voicemailAddressChanged();
    void presenceChanged();
    void ccmpServerUrlChanged();
    void voicemailCountChanged();
    void showMwiChanged();
    void callForwardingSettingsUrlChanged();
    void voicemailSettingsUrlChanged();

    void removed();
    // The keychain refused to delete the account's line secret: the account was kept.
    void removeFailed(const QString &errorMessage);
    void conferenceInformationUpdated();
    void setValueFailed(const QString &error);

private:
    void connectModelEvents();
    void connectRequests();

    std::shared_ptr<AccountModel> m_model;
    QSharedPointer<SafeConnection<AccountCore, AccountModel>> m_modelConnection;
    QSharedPointer<SafeConnection<AccountCore, CoreModel>> m_coreModelConnection;

    QString m_contactAddress;
    QString m_identityAddress;
    QString m_pictureUri;
    TavrelEnums::RegistrationState m_registrationState = TavrelEnums::RegistrationState::None;
    bool m_isDefaultAccount = false;
    int m_unreadNotifications = 0;
    int m_unreadCallNotifications = 0;
    int m_unreadMessageNotifications = 0;
    QString m_displayName; // raw display name of the identity
    QVariantList m_dialPlans;
    QVariantMap m_dialPlan;
    bool m_registerEnabled = false;
    QVariantList m_devices;
    bool m_notificationsAllowed = true;
    QString m_mwiServerAddress;
    QStringList m_transports;
    QString m_transport;
    QString m_registrarUri;
    QString m_outboundProxyUri;
    QString m_stunServer;
    bool m_iceEnabled = false;
    bool m_avpfEnabled = false;
    bool m_bundleModeEnabled = false;
    int m_expire = 0;
    QString m_conferenceFactoryAddress;
    QString m_audioVideoConferenceFactoryAddress;
    QString m_vantaServerUrl;
    QString m_ccmpServerUrl;
    bool m_isSaved = true;
    QString m_voicemailAddress;
    TavrelEnums::Presence m_presence = TavrelEnums::Presence::Undefined;
    TavrelEnums::Presence m_explicitPresence = TavrelEnums::Presence::Undefined;
    QString m_presenceNote;
    int m_maxPresenceNoteSize = 0;
    bool m_publishEnabled = false;
    int m_voicemailCount = 0;
    bool m_showMwi = false;
    QString m_callForwardingSettingsUrl;
    QString m_voicemailSettingsUrl;
};
