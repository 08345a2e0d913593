// The SDK-thread model of one SIP account: its events as signals, its parameters, presence and removal; SDK thread.
#pragma once

#include "model/account/AccountUserData.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/Account.h"
#include "sdk/AccountListener.h"
#include "sdk/ChatRoom.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/Enums.h"
#include "sdk/MessageWaitingIndication.h"

#include <QObject>
#include <QString>
#include <list>
#include <memory>
#include <string>

class SecureKeyStore;
namespace tavrel {
class Core;
class DialPlan;
} // namespace tavrel

// Made by Utils::makeQObject_ptr (deleter: deleteLater) and registered as its account's
// listener with setSelf(model). Every getter reads the SDK account at the time of the call;
// every setter clones the account's parameters, changes the copy and applies it. Models made
// only to read a setting never call setSelf.
class AccountModel : public ::Listener<tavrel::Account, tavrel::AccountListener>,
                     public tavrel::AccountListener,
                     public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // The parent is not used: the model lives without parent in the SDK thread.
    explicit AccountModel(const std::shared_ptr<tavrel::Account> &account, QObject *parent = nullptr);
    ~AccountModel() override;

    static const std::string CallForwardingSettingsUrlKey;
    static const std::string VoicemailSettingsUrlKey;

    std::shared_ptr<tavrel::Account> getAccount() const { return m_monitor; }

    // --- Life cycle
    // Removes the account and its data from the core; the SDK's later reports (Cleared or
    // None, or the removal of a disabled account) end in removed().
    void removeAccount();
    // Deletes from the keychain the line secrets of the removed accounts that no remaining
    // account of the core uses (a removed account still in the core's list is not counted as
    // remaining). True when every secret asked to go is gone (deleted or never stored); false,
    // with a warning, when the keychain refused or failed one of them: it may still be stored.
    static bool forgetLineSecrets(const std::list<std::shared_ptr<tavrel::Account>> &removed);
    static bool forgetLineSecrets(const std::list<std::shared_ptr<tavrel::Account>> &removed, SecureKeyStore &store);
    void setDefault();
    void onDefaultAccountChanged();

    // --- Unread counts and message waiting
    // Resets the missed calls, then reports the counts, registered or not.
    void resetMissedCallsCount();
    // Reports the counts, only while registered.
    void refreshUnreadNotifications();
    int getMissedCallsCount() const;
    int getUnreadMessagesCount() const;
    std::list<std::shared_ptr<tavrel::ChatRoom>> getChatRooms() const;
    int getVoicemailCount() const;
    bool getShowMwi() const;
    // Figures shared by every model of one account; created on the first indication.
    static std::shared_ptr<AccountUserData> getUserData(const std::shared_ptr<tavrel::Account> &account);
    static void setUserData(const std::shared_ptr<tavrel::Account> &account, const std::shared_ptr<AccountUserData> &data);
    static void removeUserData(const std::shared_ptr<tavrel::Account> &account);

    // --- Parameters (getters: empty text or false where the parameters lack the value)
    QString getRegistrarUri() const;
    QString getOutboundProxyUri() const;
    bool getOutboundProxyEnabled() const;
    tavrel::TransportType getTransport() const;
    int getExpire() const;
    bool getAvpfEnabled() const;
    bool getBundleModeEnabled() const;
    QString getStunServer() const;
    bool getIceEnabled() const;
    QString getConferenceFactoryAddress() const;
    QString getAudioVideoConferenceFactoryAddress() const;
    QString getVantaServerUrl() const;
    QString getCcmpServerUrl() const;
    QString getVoicemailAddress() const;
    QString getMwiServerAddress() const;
    bool getRegisterEnabled() const;
    bool getPublishEnabled() const;
    QString getPictureUri() const;
    QString getDisplayName() const;
    // The [ui_<identity>] notifications_allowed flag, true by default.
    bool getNotificationsAllowed() const;
    // The account section's forward_to_voicemail_in_dnd_presence flag, false by default.
    bool forwardToVoiceMailInDndPresence() const;
    QString getCallForwardingSettingsUrl() const;
    QString getVoicemailSettingsUrl() const;
    // The custom parameter of the key, trimmed, when it is an absolute http or https URL with a
    // host; else empty (a warning for a value that is not).
    QString getDurvaniSettingsUrl(const std::string &key) const;
    // The core's own presence.
    TavrelEnums::Presence getPresence() const;

    // Only TLS is written: the requested transport is ignored.
    void setTransport(tavrel::TransportType transport, bool apply);
    void setRegistrarUri(const QString &uri);
    void setOutboundProxyUri(const QString &uri);
    void setOutboundProxyEnabled(bool enabled);
    void setMwiServerAddress(const QString &address);
    void setConferenceFactoryAddress(const QString &address);
    void setAudioVideoConferenceFactoryAddress(const QString &address);
    void setVoicemailAddress(const QString &address);
    void setRegisterEnabled(bool enabled);
    void setAvpfEnabled(bool enabled);
    void setBundleModeEnabled(bool enabled);
    void setExpire(int expire);
    void setVantaServerUrl(const QString &url);
    void setCcmpServerUrl(const QString &url);
    void setNotificationsAllowed(bool allowed);
    void setDisplayName(const QString &displayName);
    void setPictureUri(const QString &uri);
    // NAT traversal stays off whatever is asked: both report the refused state.
    void setStunServer(const QString &server);
    void setIceEnabled(bool enabled);
    void applyNoNat();
    // -1: no dial plan; else a position in the SDK's dial plans.
    void setDialPlan(int index);
    static QString dialPlanAsString(const std::shared_ptr<tavrel::DialPlan> &dialPlan);
    // For each account of the core: the settings-page URLs of its configuration section into
    // its custom parameters, where they differ. Nothing without a core.
    static void importDurvaniSettingsUrls(const std::shared_ptr<tavrel::Core> &core);
    void setPresence(TavrelEnums::Presence presence, bool userInitiated, bool resetToAuto, const QString &note);

    // --- tavrel::AccountListener
    void onRegistrationStateChanged(const std::shared_ptr<tavrel::Account> &account, tavrel::RegistrationState state,
                                    const std::string &message) override;
    void onMessageWaitingIndicationChanged(const std::shared_ptr<tavrel::Account> &account,
                                           const std::shared_ptr<const tavrel::MessageWaitingIndication> &mwi) override;
    void onConferenceInformationUpdated(const std::shared_ptr<tavrel::Account> &account,
                                        const std::list<std::shared_ptr<tavrel::ConferenceInfo>> &infos) override;

signals:
    void registrationStateChanged(const std::shared_ptr<tavrel::Account> &account, tavrel::RegistrationState state,
                                  const std::string &message);
    void conferenceInformationUpdated(const std::shared_ptr<tavrel::Account> &account,
                                      const std::list<std::shared_ptr<tavrel::ConferenceInfo>> &infos);
    void defaultAccountChanged(bool isDefault);
    void pictureUriChanged(QString uri);
    void unreadNotificationsChanged(int unreadMessagesCount, int unreadCallsCount);
    void displayNameChanged(QString displayName);
    void dialPlanChanged(int index);
    void registerEnabledChanged(bool enabled);
    void notificationsAllowedChanged(bool value);
    void mwiServerAddressChanged(QString value);
    void transportChanged(tavrel::TransportType value);
    void registrarUriChanged(QString value);
    void outboundProxyUriChanged(QString value);
    void outboundProxyEnabledChanged(bool value);
    void stunServerChanged(QString value);
    void iceEnabledChanged(bool value);
    void avpfEnabledChanged(bool value);
    void bundleModeEnabledChanged(bool value);
    void expireChanged(int value);
    void conferenceFactoryAddressChanged(QString value);
    void audioVideoConferenceFactoryAddressChanged(QString value);
    void vantaServerUrlChanged(QString value);
    void removed();
    void voicemailCountChanged(int count);
    void showMwiChanged(bool show);
    void voicemailAddressChanged(QString value);
    void presenceChanged(TavrelEnums::Presence presence, bool userInitiated);
    void ccmpServerUrlChanged(QString value);
    void callForwardingSettingsUrlChanged(QString value);
    void voicemailSettingsUrlChanged(QString value);
    void setValueFailed(const QString &errorMessage);

private:
    std::shared_ptr<tavrel::Core> sdkCore() const;
    std::shared_ptr<tavrel::AccountParams> cloneParams() const;
    // The removal steps once the SDK has let the account go.
    void finishRemoval();
    // An address setter: parse (empty clears when allowed), change the copy, apply; false
    // after a failure that was reported.
    enum class AddressField { Mwi, ConferenceFactory, AudioVideoConferenceFactory, Voicemail };
    bool applyAddress(AddressField field, const QString &text, const char *failureKey, const char *failureEnglish,
                      const char *warning);
    void reportFailure(const char *key, const char *english, const QString &argument);

    bool m_removalRequested = false;
    // The presence last applied to the line, so that the log says a change once and a repeat never.
    TavrelEnums::Presence m_appliedPresence = TavrelEnums::Presence::Undefined;
};
