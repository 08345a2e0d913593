// Reads and writes every application setting in the SDK configuration or the SDK core, with one change signal per setting; SDK thread.
#pragma once

#include "sdk/Config.h"
#include "sdk/Core.h"
#include "sdk/Enums.h"
#include "model/media/IAudioFollowPort.h"
#include "tool/thread/AbstractObject.h"

#include <QFont>
#include <QObject>
#include <QStringList>

#include <optional>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AudioDeviceFollow;
class QTimer;
namespace KavodelUtils {
class SimpleCaptureGraph;
}

// Keeps no copy of any value: every getter reads the configuration or the core when asked.
// A setter emits its signal "on change" (after comparing with its own getter) or "always";
// which one is part of each setting's contract, and the mirror relies on it.
//
// Read-only locks: a setting is locked when its own section holds "<key>/readonly"; the lock
// entry then also gives the value. [ui] standard_chat_enabled, secure_chat_enabled, the keys of
// lockedUiKeys() and [edges] auto_failover honour locks; every other key ignores them.
class SettingsModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static const std::string UiSection;
    static const std::string AppSection;
    static const std::string CardDAVSection;

    // The singleton over the core owner's core, built on the first call; released when the
    // core owner's thread (the SDK thread) finishes. SDK thread.
    static std::shared_ptr<SettingsModel> create();
    // The same over a given core (a core not held by the core owner, as in tests).
    static std::shared_ptr<SettingsModel> create(const std::shared_ptr<tavrel::Core> &core);
    // Empty before create() and after the SDK thread has finished.
    static std::shared_ptr<SettingsModel> getInstance();
    // Drops the singleton; called when the SDK thread finishes.
    static void releaseInstance();

    // The follower's view of the SDK: sound devices, defaults, live calls, moves. Holds
    // nothing; every answer is read from the core when asked, and without a core queries
    // answer empty or false and actions do nothing. One instance per process.
    class FollowPort : public IAudioFollowPort {
    public:
        void reloadSoundDevices() override;
        bool osDevicesChanged() const override;
        // Emits the six device values on the singleton, when there is one.
        void publishDevices() override;
        QStringList outputDeviceIds() const override;
        QStringList inputDeviceIds() const override;
        QString defaultOutputDeviceId() const override;
        QString defaultInputDeviceId() const override;
        QList<AudioCallRoute> activeCalls() const override;
        void setCallOutputDevice(const QString &callId, const QString &deviceId) override;
        void setCallInputDevice(const QString &callId, const QString &deviceId) override;

        static QStringList deviceIds(tavrel::AudioDevice::Capabilities capability);
        // The live call whose log carries the Call-ID; null for an empty id.
        static std::shared_ptr<tavrel::Call> findCall(const QString &callId);
        static std::shared_ptr<tavrel::AudioDevice> findDevice(const QString &deviceId,
                                                               tavrel::AudioDevice::Capabilities capability);
    };

    explicit SettingsModel(const std::shared_ptr<tavrel::Core> &core, QObject *parent = nullptr);
    ~SettingsModel() override;

    bool isReadOnly(const std::string &section, const std::string &key) const;
    // The [ui] keys of the settings pages whose "<key>/readonly" lock is set; those keys read the
    // lock entry's value and their setters write nothing.
    QStringList lockedUiKeys() const;
    // The value of a locked [ui] key's lock entry; empty when the key is not locked.
    std::optional<int> lockedUiValue(const std::string &key) const;
    // The entry to read: "<key>/readonly" when locked, else the key.
    std::string getEntryFullName(const std::string &section, const std::string &key) const;
    // Re-emits the 29 values the GUI mirror follows, in their fixed order.
    void notifyConfigReady();
    // Writes the configuration to disk now; false (with a warning) when it could not.
    bool syncConfig();
    // One save of many settings. `write` calls the setters, which change the configuration in
    // memory only and hold back their effects (ring file, log levels, download folder, the
    // privacy, retention and consent signals, the history sweep); then one sync writes every
    // key and the file's privacy entries are read back. False when the configuration is
    // read-only, `write` refused a value, the sync failed or the file disagrees: the
    // configuration is put back as it was, in memory and on disk, and the held-back effects
    // are dropped (only the consent in force is announced again). On success they run, in
    // the order the setters asked for them.
    bool saveWhole(const std::function<bool()> &write);

    // Reactions to the core owner's events, connected by the constructor when a core owner
    // exists.
    void handleGlobalStateChanged(tavrel::GlobalState state);
    void handleConfiguringStatus(tavrel::ConfiguringState state);
    void handleDefaultAccountChanged();
    // The microphone test gives way to calls and comes back after the last one.
    void handleFirstCallStarted();
    void handleLastCallEnded();
    void handleAudioDevicesListUpdated();
    void handleAudioDeviceChanged(const std::shared_ptr<tavrel::AudioDevice> &device);

    // --- Static forms for callers that run before the singleton exists.
    static bool dndEnabled(const std::shared_ptr<tavrel::Config> &config);
    static bool hideMyNumberDefault(const std::shared_ptr<tavrel::Config> &config);
    static QString getDeviceName(const std::shared_ptr<tavrel::Config> &config);
    static bool clearLocalLdapFriendsUponStartup(const std::shared_ptr<tavrel::Config> &config);
    static bool getCrashReporterEnabled(const std::shared_ptr<tavrel::Config> &config);

    // --- Interface and features ([ui])
    bool getDisableChatFeature() const;
    void setDisableChatFeature(bool value);
    bool getDisableMeetingsFeature() const;
    void setDisableMeetingsFeature(bool value);
    bool getShowPastMeetings() const;
    void setShowPastMeetings(bool value);
    bool getForceLocalConference() const;
    void setForceLocalConference(bool value);
    bool getDisableBroadcastFeature() const;
    void setDisableBroadcastFeature(bool value);
    bool getDisableCallForward() const;
    void setDisableCallForward(bool value);
    bool getDisableCallRecordings() const;
    void setDisableCallRecordings(bool value);
    bool getHideSettings() const;
    void setHideSettings(bool value);
    bool getHideAccountSettings() const;
    void setHideAccountSettings(bool value);
    bool getHideFps() const;
    void setHideFps(bool value);
    bool getHideSipAddresses() const;
    void setHideSipAddresses(bool value);
    bool getDarkModeAllowed() const;
    void setDarkModeAllowed(bool value);
    int getMaxAccount() const;
    void setMaxAccount(int value);
    bool getHideNotificationCounter() const;
    void setHideNotificationCounter(bool value);
    bool isSystrayNotificationBlinkEnabled() const;
    bool isSystrayNotificationGlobal() const;
    bool isSystrayNotificationFiltered() const;
    bool getDisplayNotificationContent() const;
    void setDisplayNotificationContent(bool value);
    bool getAutoStart() const;
    void setAutoStart(bool value);
    bool getExitOnClose() const;
    void setExitOnClose(bool value);
    QString getConfigLocale() const;
    void setConfigLocale(const QString &value);
    QString getThemeMainColor() const;
    void setThemeMainColor(const QString &value);
    QString getThemeAboutPictureUrl() const;
    void setThemeAboutPictureUrl(const QString &value);
    QFont getEmojiFont() const;
    int getEmojiFontSize() const;
    QFont getTextMessageFont() const;
    int getTextMessageFontSize() const;

    // --- Sign-in assistant and accounts
    bool getAssistantHideCreateAccount() const;
    void setAssistantHideCreateAccount(bool value);
    bool getAssistantDisableQrCode() const;
    void setAssistantDisableQrCode(bool value);
    bool getAssistantHideThirdPartyAccount() const;
    void setAssistantHideThirdPartyAccount(bool value);
    bool getAssistantGoDirectlyToThirdPartySipAccountLogin() const;
    void setAssistantGoDirectlyToThirdPartySipAccountLogin(bool value);
    QString getAssistantThirdPartySipAccountDomain() const;
    void setAssistantThirdPartySipAccountDomain(const QString &value);
    QString getAssistantThirdPartySipAccountTransport() const;
    void setAssistantThirdPartySipAccountTransport(const QString &value);
    QString getAccountCreatorUrl() const;
    QString getDefaultDomain() const;

    // --- Calls
    bool getAutoAnswerEnabled() const;
    void setAutoAnswerEnabled(bool value);
    bool getConfirmClickToCall() const;
    void setConfirmClickToCall(bool value);
    bool getKeepCallViewInBackground() const;
    void setKeepCallViewInBackground(bool value);
    bool getAutomaticallyRecordCallsEnabled() const;
    void setAutomaticallyRecordCallsEnabled(bool value);
    QString getCallForwardToAddress() const;
    void setCallForwardToAddress(const QString &value);
    QString getLastDialedNumber() const;
    void setLastDialedNumber(const QString &value);
    bool dndEnabled() const;
    bool getHideMyNumberDefault() const;
    void setHideMyNumberDefault(bool value);
    // [edges] auto_failover, lockable; through the core's configuration.
    bool getAutoFailover() const;
    void setAutoFailover(bool value);

    bool getCallToneIndicationsEnabled() const;
    void setCallToneIndicationsEnabled(bool enabled);
    // Do not disturb: tone indications and ringing off, [ui] do_not_disturb; emits always.
    void enableDnd(bool enabled);
    void enableRinging(bool enabled);

    // --- Audio devices. A device map holds "id" (the SDK device id) and "display_name"
    // ("driver: name"); no device gives an empty id and the unknown-device text.
    QVariantList getCaptureDevices() const;
    QVariantList getPlaybackDevices() const;
    QVariantList getRingerDevices() const;
    QVariantMap getCaptureDevice() const;
    QVariantMap getPlaybackDevice() const;
    QVariantMap getRingerDevice() const;
    // The new device serves new calls and the running one; the SDK's device event then makes
    // the follower re-publish the values, so no device signal is emitted here.
    void setCaptureDevice(const QVariantMap &device);
    void setPlaybackDevice(const QVariantMap &device);
    void setRingerDevice(const QVariantMap &device);
    QStringList getVideoDevices() const;
    QString getVideoDevice() const;
    void setVideoDevice(const QString &name);
    QString getRingtone() const;
    void setRingtone(const QString &path);
    void startEchoCancellerCalibration();

    // Gains are linear factors, stored neither clamped nor scaled: the microphone test's when
    // it runs, else the current call's, else 0.
    float getCaptureGain() const;
    void setCaptureGain(float gain);
    float getPlaybackGain() const;
    void setPlaybackGain(float gain);
    // 0..1 from -20..0 dB of the test's (or the current call's) microphone; 0 with neither.
    float getMicVolume();
    bool getIsInCall() const;

    // The microphone test runs while at least one settings screen holds a reference and no
    // call is up. The reference count may go below zero after unmatched stops.
    void startCaptureGraph();
    void stopCaptureGraph();
    void stopCaptureGraphs();
    void resetCaptureGraph();
    void deleteCaptureGraph();
    void createCaptureGraph();
    bool getCaptureGraphRunning() const;
    int captureGraphReferences() const { return m_captureGraphListenerCount; }
    // A settings screen opens (takes a reference, rescans devices, announces values) or closes.
    void accessCallSettings();
    void closeCallSettings();
    void updateCallSettings();

    // --- Media (live properties of the core). The program's media policy allows SRTP only,
    // only as mandatory, and no video: the setters refuse anything else with a warning,
    // apply the policy and emit.
    bool getVideoEnabled() const;
    void setVideoEnabled(bool value);
    tavrel::MediaEncryption getDefaultMediaEncryption() const;
    void setDefaultMediaEncryption(tavrel::MediaEncryption encryption);
    bool getMediaEncryptionMandatory() const;
    void setMediaEncryptionMandatory(bool mandatory);
    bool getHidEnabled() const;
    void setHidEnabled(bool enabled);
    bool getEchoCancellationEnabled() const;
    void setEchoCancellationEnabled(bool enabled);
    int getEchoCancellationCalibration() const;
    bool getNoiseSuppressionEnabled() const;
    void setNoiseSuppressionEnabled(bool enabled);
    tavrel::Conference::Layout getDefaultConferenceLayout() const;
    void setDefaultConferenceLayout(tavrel::Conference::Layout layout);
    bool getIpv6Enabled() const;
    void setIpv6Enabled(bool enabled);
    // True unless the core's automatic download limit is -1; the setter writes 0 or -1.
    bool getAutoDownloadReceivedFiles() const;
    void setAutoDownloadReceivedFiles(bool enabled);

    // --- Encrypted profile storage: both getters answer whether it is ready; the setter does
    // nothing and vfsEnabledChanged is never emitted.
    bool getVfsEnabled() const;
    bool getVfsEncrypted() const;
    void setVfsEnabled(bool value);

    // --- Chat and meetings
    bool getStandardChatEnabled() const;
    bool getSecureChatEnabled() const;
    bool getGroupChatEnabled() const;
    bool getVantaIsSupported() const;
    int getEphemeralNotReadLifetime() const;
    QString getChatNotificationSoundPath() const;
    void setChatNotificationSoundPath(const QString &path);
    bool getCreateEndToEndEncryptedMeetingsAndGroupCalls() const;
    void setCreateEndToEndEncryptedMeetingsAndGroupCalls(bool value);

    // --- Contact directories
    bool getSyncLdapContacts() const;
    void setSyncLdapContacts(bool value);
    bool getUsernameOnlyForLdapLookupsInCalls() const;
    void setUsernameOnlyForLdapLookupsInCalls(bool value);
    bool getUsernameOnlyForCardDAVLookupsInCalls() const;
    void setUsernameOnlyForCardDAVLookupsInCalls(bool value);
    // Names the friend list that receives new contacts; through the core owner's core, and
    // nothing without one. Emits nothing.
    static void setCardDAVListForNewFriends(const std::string &listName);
    // The core's friend list of that name; null when no name is set or there is no core.
    static std::shared_ptr<tavrel::FriendList> getCardDAVListForNewFriends();
    int getCardDAVMinCharResearch() const;
    void setCardDAVMinCharResearch(int value);

    // --- Files
    QString getDownloadFolder() const;
    void setDownloadFolder(const QString &path);
    // [ui] saved_calls_folder, else saved_videos_folder, else the captures folder; cleaned,
    // with one trailing "/".
    QString getSavedCallsFolder() const;

    // --- Privacy: the first two are saved with a verified save; false when it failed (no
    // signal then) and true when the value is stored or was already.
    bool getPrivacyMode() const;
    bool setPrivacyMode(bool enabled);
    int getCallHistoryRetentionDays() const;
    bool setCallHistoryRetentionDays(int days);
    bool getCrashReporterEnabled() const;
    // Verified save too; always emits the value read back from memory afterwards.
    bool setCrashReporterEnabled(bool enabled);

    // --- Logs. The switches act on the core owner's logger when there is one.
    static QString getLogsFolder(const std::shared_ptr<tavrel::Config> &config);
    QString getLogsFolder() const;
    bool getLogsEnabled() const;
    void setLogsEnabled(bool enabled);
    bool getFullLogsEnabled() const;
    void setFullLogsEnabled(bool enabled);
    void cleanLogs();
    // Uploads nothing: reports "not delivered" at once through the core owner's upload signal.
    void sendLogs();
    // The logger's redacted files packed as exportLogFiles does; false without a logger.
    bool exportLogsToDesktop(const QString &targetPath);
    QString getLogsEmail() const;
    QString getOverriddenBZipPath() const;
    void setOverriddenBZipPath(const QString &path);
    // Packs the readable files among `files` (each under its own file name) into a new ZIP
    // archive at `targetPath`. False when no file could be read or the archive could not be
    // written (the target exists, a write failed); never leaves a partial archive.
    static bool exportLogFiles(const QStringList &files, const QString &targetPath);

    // --- Shortcuts: sections "shortcut_<n>" with name, link and icon; [ui] shortcut_count.
    QVariantList getShortcuts() const;
    void setShortcuts(const QVariantList &shortcuts);
    int getShortcutCount() const;
    void setShortcutCount(int count);

signals:
    void disableChatFeatureChanged(bool value);
    void disableMeetingsFeatureChanged();
    void showPastMeetingsChanged(bool value);
    void forceLocalConferenceChanged(bool value);
    void disableBroadcastFeatureChanged(bool value);
    void disableCallForwardChanged(bool value);
    void disableCallRecordingsChanged(bool value);
    void hideSettingsChanged(bool value);
    void hideAccountSettingsChanged(bool value);
    void hideFpsChanged(bool value);
    void hideSipAddressesChanged(bool value);
    void darkModeAllowedChanged(bool value);
    void maxAccountChanged(int value);
    void hideNotificationCounterChanged(bool value);
    void displayNotificationContentChanged(bool value);
    void autoStartChanged(bool value);
    void exitOnCloseChanged(bool value);
    void configLocaleChanged(QString value);
    void themeMainColorChanged(QString value);
    void themeAboutPictureUrlChanged(QString value);
    void assistantHideCreateAccountChanged(bool value);
    void assistantDisableQrCodeChanged(bool value);
    void assistantHideThirdPartyAccountChanged(bool value);
    void assistantGoDirectlyToThirdPartySipAccountLoginChanged(bool value);
    void assistantThirdPartySipAccountDomainChanged(QString value);
    void assistantThirdPartySipAccountTransportChanged(QString value);
    void autoAnswerEnabledChanged(bool value);
    void confirmClickToCallChanged(bool value);
    void keepCallViewInBackgroundChanged(bool value);
    void automaticallyRecordCallsEnabledChanged(bool value);
    void callForwardToAddressChanged(QString value);
    void lastDialedNumberChanged(QString value);
    void hideMyNumberDefaultChanged(bool value);
    void autoFailoverChanged(bool value);
    void callToneIndicationsEnabledChanged(bool enabled);
    void dndChanged(bool enabled);
    void captureDevicesChanged(QVariantList devices);
    void playbackDevicesChanged(QVariantList devices);
    void ringerDevicesChanged(QVariantList devices);
    void videoDevicesChanged(QStringList devices);
    void captureDeviceChanged(QVariantMap device);
    void playbackDeviceChanged(QVariantMap device);
    void ringerDeviceChanged(QVariantMap device);
    void videoDeviceChanged(QString device);
    void captureGraphRunningChanged(bool running);
    void playbackGainChanged(float gain);
    void captureGainChanged(float gain);
    void micVolumeChanged(float volume);
    void ringtoneChanged(QString path);
    void setCaptureDeviceFailed(QString error);
    void setPlaybackDeviceFailed(QString error);
    void videoEnabledChanged(bool value);
    void hidEnabledChanged(bool enabled);
    void echoCancellationEnabledChanged(bool enabled);
    void noiseSuppressionEnabledChanged(bool enabled);
    void conferenceLayoutChanged();
    void ipv6EnabledChanged(bool enabled);
    void autoDownloadReceivedFilesChanged(bool enabled);
    void vfsEnabledChanged(bool enabled);
    void mediaEncryptionChanged();
    void mediaEncryptionMandatoryChanged();
    void chatNotificationSoundPathChanged(QString path);
    void createEndToEndEncryptedMeetingsAndGroupCallsChanged(bool value);
    void syncLdapContactsChanged(bool value);
    void usernameOnlyForLdapLookupsInCallsChanged(bool value);
    void usernameOnlyForCardDAVLookupsInCallsChanged(bool value);
    void cardDAVMinCharResearchChanged(int value);
    void downloadFolderChanged(QString path);
    void privacyModeChanged(bool enabled);
    void callHistoryRetentionDaysChanged(int days);
    void crashReporterEnabledChanged(bool status);
    void logsEnabledChanged(bool status);
    void fullLogsEnabledChanged(bool status);
    void shortcutsChanged(QVariantList shortcuts);
    void shortcutCountChanged(int shortcutCount);

private:
    void connectCoreModel();
    void fixMaxAccount();
    bool readBool(const std::string &section, const std::string &key, bool defaultValue) const;
    QString readString(const std::string &section, const std::string &key, const QString &defaultValue) const;
    // "On change" writers: compare with the current value, write and emit only when it differs.
    void writeBoolOnChange(const std::string &section, const std::string &key, bool value, bool current,
                           void (SettingsModel::*changed)(bool));
    void writeStringOnChange(const std::string &section, const std::string &key, const QString &value,
                             const QString &current, void (SettingsModel::*changed)(QString));
    void checkThread(const char *function) const;
    // Runs the step now, or holds it back until the running whole save has been written.
    void afterWrite(std::function<void()> step);
    void announceConsentInForce();

    static std::shared_ptr<SettingsModel> gSettingsModel;

    std::weak_ptr<tavrel::Core> m_core;
    std::shared_ptr<tavrel::Config> m_config;
    std::unique_ptr<KavodelUtils::SimpleCaptureGraph> m_captureGraph; // at most one, null when none
    int m_captureGraphListenerCount = 0;
    AudioDeviceFollow *m_audioDeviceFollow = nullptr; // child
    QTimer *m_followTimer = nullptr;                  // child without a core owner: polls the devices
    // Set while a whole save runs: the effects its setters hold back.
    std::optional<std::vector<std::function<void()>>> m_heldBack;
};
