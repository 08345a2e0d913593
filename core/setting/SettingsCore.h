// The GUI-thread mirror of the settings (QML SettingsCpp) with save, undo and reload; built in the SDK thread, lives in the GUI thread.
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QFont>
#include <QObject>
#include <QSettings>
#include <QSharedPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

class SettingsModel;

// Values travel by four roads:
// - edited properties: the setter stores, emits and marks the mirror unsaved; save() writes
//   them into the model, undo() reads them back;
// - request properties (and dnd): the QML write only emits the request signal (setX /
//   lEnableDnd); the model is written at once and the mirror changes when the model confirms;
// - immediate requests (lSet...): applied by the model at once, outside save and undo; the
//   confirmation comes back through a flag-aware setter, which leaves the mirror saved;
// - followed values: read-only copies of the model, never marking the mirror unsaved.
// Nothing travels back: an update from the model never emits a request.
class SettingsCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

    // --- Edited properties
    Q_PROPERTY(bool privacyMode READ getPrivacyMode WRITE setPrivacyMode NOTIFY privacyModeChanged)
    Q_PROPERTY(int callHistoryRetentionDays READ getCallHistoryRetentionDays WRITE setCallHistoryRetentionDays NOTIFY callHistoryRetentionDaysChanged)
    Q_PROPERTY(bool hideMyNumberDefault READ getHideMyNumberDefault WRITE setHideMyNumberDefault NOTIFY hideMyNumberDefaultChanged)
    Q_PROPERTY(bool videoEnabled READ getVideoEnabled WRITE setVideoEnabled NOTIFY videoEnabledChanged)
    Q_PROPERTY(bool echoCancellationEnabled READ getEchoCancellationEnabled WRITE setEchoCancellationEnabled NOTIFY echoCancellationEnabledChanged)
    Q_PROPERTY(bool noiseSuppressionEnabled READ getNoiseSuppressionEnabled WRITE setNoiseSuppressionEnabled NOTIFY noiseSuppressionEnabledChanged)
    Q_PROPERTY(bool showPastMeetings READ getShowPastMeetings WRITE setShowPastMeetings NOTIFY showPastMeetingsChanged)
    Q_PROPERTY(bool autoDownloadReceivedFiles READ getAutoDownloadReceivedFiles WRITE setAutoDownloadReceivedFiles NOTIFY autoDownloadReceivedFilesChanged)
    Q_PROPERTY(bool displayNotificationContent READ getDisplayNotificationContent WRITE setDisplayNotificationContent NOTIFY displayNotificationContentChanged)
    Q_PROPERTY(bool automaticallyRecordCallsEnabled READ getAutomaticallyRecordCallsEnabled WRITE setAutomaticallyRecordCallsEnabled NOTIFY automaticallyRecordCallsEnabledChanged)
    Q_PROPERTY(bool autoAnswerEnabled READ getAutoAnswerEnabled WRITE setAutoAnswerEnabled NOTIFY autoAnswerEnabledChanged)
    Q_PROPERTY(bool confirmClickToCall READ getConfirmClickToCall WRITE setConfirmClickToCall NOTIFY confirmClickToCallChanged)
    Q_PROPERTY(bool keepCallViewInBackground READ getKeepCallViewInBackground WRITE setKeepCallViewInBackground NOTIFY keepCallViewInBackgroundChanged)
    Q_PROPERTY(bool autoFailover READ getAutoFailover WRITE setAutoFailover NOTIFY autoFailoverChanged)
    Q_PROPERTY(bool ipv6Enabled READ getIpv6Enabled WRITE setIpv6Enabled NOTIFY ipv6EnabledChanged)
    Q_PROPERTY(bool hideFps READ getHideFps WRITE setHideFps NOTIFY hideFpsChanged)
    Q_PROPERTY(bool logsEnabled READ getLogsEnabled WRITE setLogsEnabled NOTIFY logsEnabledChanged)
    Q_PROPERTY(bool fullLogsEnabled READ getFullLogsEnabled WRITE setFullLogsEnabled NOTIFY fullLogsEnabledChanged)
    Q_PROPERTY(bool crashReporterEnabled READ getCrashReporterEnabled WRITE setCrashReporterEnabled NOTIFY crashReporterEnabledChanged)
    Q_PROPERTY(bool hidEnabled READ getHidEnabled WRITE setHidEnabled NOTIFY hidEnabledChanged)
    Q_PROPERTY(bool vfsEnabled READ getVfsEnabled NOTIFY vfsEnabledChanged)
    Q_PROPERTY(bool autoStart READ getAutoStart WRITE setAutoStart NOTIFY autoStartChanged)
    Q_PROPERTY(bool callToneIndicationsEnabled READ getCallToneIndicationsEnabled WRITE setCallToneIndicationsEnabled NOTIFY callToneIndicationsEnabledChanged)
    Q_PROPERTY(QString downloadFolder READ getDownloadFolder WRITE setDownloadFolder NOTIFY downloadFolderChanged)
    Q_PROPERTY(QString callForwardToAddress READ getCallForwardToAddress WRITE setCallForwardToAddress NOTIFY callForwardToAddressChanged)
    Q_PROPERTY(QVariantMap mediaEncryption READ getMediaEncryption WRITE setMediaEncryption NOTIFY mediaEncryptionChanged)
    Q_PROPERTY(bool mediaEncryptionMandatory READ getMediaEncryptionMandatory WRITE setMediaEncryptionMandatory NOTIFY mediaEncryptionMandatoryChanged)
    Q_PROPERTY(bool createEndToEndEncryptedMeetingsAndGroupCalls READ getCreateEndToEndEncryptedMeetingsAndGroupCalls WRITE setCreateEndToEndEncryptedMeetingsAndGroupCalls NOTIFY createEndToEndEncryptedMeetingsAndGroupCallsChanged)
    Q_PROPERTY(QVariantMap conferenceLayout READ getConferenceLayout WRITE setConferenceLayout NOTIFY conferenceLayoutChanged)
    Q_PROPERTY(QVariantMap captureDevice READ getCaptureDevice WRITE setCaptureDevice NOTIFY captureDeviceChanged)
    Q_PROPERTY(QVariantMap playbackDevice READ getPlaybackDevice WRITE setPlaybackDevice NOTIFY playbackDeviceChanged)
    Q_PROPERTY(QVariantMap ringerDevice READ getRingerDevice WRITE setRingerDevice NOTIFY ringerDeviceChanged)
    Q_PROPERTY(float captureGain READ getCaptureGain WRITE setCaptureGain NOTIFY captureGainChanged)
    Q_PROPERTY(float playbackGain READ getPlaybackGain WRITE setPlaybackGain NOTIFY playbackGainChanged)
    Q_PROPERTY(QString videoDevice READ getVideoDevice WRITE setVideoDevice NOTIFY videoDeviceChanged)
    Q_PROPERTY(int videoDeviceIndex READ getVideoDeviceIndex NOTIFY videoDeviceChanged)
    Q_PROPERTY(QString ringtonePath READ getRingtonePath WRITE setRingtone NOTIFY ringtoneChanged)

    // --- Request properties: the WRITE is the request signal.
    Q_PROPERTY(bool disableChatFeature READ getDisableChatFeature WRITE setDisableChatFeature NOTIFY disableChatFeatureChanged)
    Q_PROPERTY(bool hideNotificationCounter READ getHideNotificationCounter WRITE setHideNotificationCounter NOTIFY hideNotificationCounterChanged)
    Q_PROPERTY(bool disableBroadcastFeature READ getDisableBroadcastFeature WRITE setDisableBroadcastFeature NOTIFY disableBroadcastFeatureChanged)
    Q_PROPERTY(bool disableCallForward READ getDisableCallForward WRITE setDisableCallForward NOTIFY disableCallForwardChanged)
    Q_PROPERTY(bool hideSettings READ getHideSettings WRITE setHideSettings NOTIFY hideSettingsChanged)
    Q_PROPERTY(bool hideAccountSettings READ getHideAccountSettings WRITE setHideAccountSettings NOTIFY hideAccountSettingsChanged)
    Q_PROPERTY(bool disableCallRecordings READ getDisableCallRecordings WRITE setDisableCallRecordings NOTIFY disableCallRecordingsChanged)
    Q_PROPERTY(bool assistantHideCreateAccount READ getAssistantHideCreateAccount WRITE setAssistantHideCreateAccount NOTIFY assistantHideCreateAccountChanged)
    Q_PROPERTY(bool assistantDisableQrCode READ getAssistantDisableQrCode WRITE setAssistantDisableQrCode NOTIFY assistantDisableQrCodeChanged)
    Q_PROPERTY(bool assistantHideThirdPartyAccount READ getAssistantHideThirdPartyAccount WRITE setAssistantHideThirdPartyAccount NOTIFY assistantHideThirdPartyAccountChanged)
    Q_PROPERTY(bool hideSipAddresses READ getHideSipAddresses WRITE setHideSipAddresses NOTIFY hideSipAddressesChanged)
    Q_PROPERTY(bool darkModeAllowed READ getDarkModeAllowed WRITE setDarkModeAllowed NOTIFY darkModeAllowedChanged)
    Q_PROPERTY(bool assistantGoDirectlyToThirdPartySipAccountLogin READ getAssistantGoDirectlyToThirdPartySipAccountLogin WRITE setAssistantGoDirectlyToThirdPartySipAccountLogin NOTIFY assistantGoDirectlyToThirdPartySipAccountLoginChanged)
    Q_PROPERTY(bool exitOnClose READ getExitOnClose WRITE setExitOnClose NOTIFY exitOnCloseChanged)
    Q_PROPERTY(bool syncLdapContacts READ getSyncLdapContacts WRITE setSyncLdapContacts NOTIFY syncLdapContactsChanged)
    Q_PROPERTY(int maxAccount READ getMaxAccount WRITE setMaxAccount NOTIFY maxAccountChanged)
    Q_PROPERTY(QString assistantThirdPartySipAccountDomain READ getAssistantThirdPartySipAccountDomain WRITE setAssistantThirdPartySipAccountDomain NOTIFY assistantThirdPartySipAccountDomainChanged)
    Q_PROPERTY(QString assistantThirdPartySipAccountTransport READ getAssistantThirdPartySipAccountTransport WRITE setAssistantThirdPartySipAccountTransport NOTIFY assistantThirdPartySipAccountTransportChanged)
    Q_PROPERTY(QString configLocale READ getConfigLocale WRITE setConfigLocale NOTIFY configLocaleChanged)
    Q_PROPERTY(QString themeMainColor READ getThemeMainColor WRITE setThemeMainColor NOTIFY themeMainColorChanged)
    Q_PROPERTY(QString themeAboutPictureUrl READ getThemeAboutPictureUrl WRITE setThemeAboutPictureUrl NOTIFY themeAboutPictureUrlChanged)
    Q_PROPERTY(bool dnd READ dndEnabled WRITE lEnableDnd NOTIFY dndChanged)

    // --- Followed values
    Q_PROPERTY(QVariantList captureDevices READ getCaptureDevices NOTIFY captureDevicesChanged)
    Q_PROPERTY(QVariantList playbackDevices READ getPlaybackDevices NOTIFY playbackDevicesChanged)
    Q_PROPERTY(QVariantList ringerDevices READ getRingerDevices NOTIFY ringerDevicesChanged)
    Q_PROPERTY(QStringList videoDevices READ getVideoDevices NOTIFY videoDevicesChanged)
    Q_PROPERTY(QVariantList conferenceLayouts READ getConferenceLayouts NOTIFY conferenceLayoutsChanged)
    Q_PROPERTY(QVariantList mediaEncryptions READ getMediaEncryptions NOTIFY mediaEncryptionsChanged)
    Q_PROPERTY(bool autoAnswerActive READ getAutoAnswerActive NOTIFY autoAnswerActiveChanged)
    Q_PROPERTY(bool captureGraphRunning READ getCaptureGraphRunning NOTIFY captureGraphRunningChanged)
    Q_PROPERTY(QString lastDialedNumber READ getLastDialedNumber NOTIFY lastDialedNumberChanged)
    Q_PROPERTY(QString logsFolder READ getLogsFolder NOTIFY logsFolderChanged)
    Q_PROPERTY(QString logsEmail READ getLogsEmail CONSTANT)
    Q_PROPERTY(QString ringtoneName READ getRingtoneName NOTIFY ringtoneChanged)
    Q_PROPERTY(int echoCancellationCalibration READ getEchoCancellationCalibration NOTIFY echoCancellationCalibrationChanged)
    Q_PROPERTY(bool crashReportingAvailable READ getCrashReportingAvailable CONSTANT)
    // The user consented, yet crash reporting could not be started (the switch shows it off).
    Q_PROPERTY(bool crashReportingFailed READ getCrashReportingFailed NOTIFY crashReportingFailedChanged)
    Q_PROPERTY(bool storageEncrypted READ getVfsEnabled CONSTANT)
    Q_PROPERTY(QFont emojiFont READ getEmojiFont CONSTANT)
    Q_PROPERTY(QFont textMessageFont READ getTextMessageFont CONSTANT)
    Q_PROPERTY(bool showAccountDevices READ getShowAccountDevices WRITE setShowAccountDevices NOTIFY showAccountDevicesChanged)
    Q_PROPERTY(bool disableMeetingsFeature READ getDisableMeetingsFeature WRITE setDisableMeetingsFeature NOTIFY disableMeetingsFeatureChanged)

    // --- Member properties
    Q_PROPERTY(float micVolume READ getMicVolume WRITE setMicVolume NOTIFY micVolumeChanged)
    Q_PROPERTY(QString ringtoneFolder READ getRingtoneFolder WRITE setRingtoneFolder NOTIFY ringtoneChanged)
    Q_PROPERTY(int shortcutCount READ getShortcutCount WRITE setShortcutCount NOTIFY shortcutCountChanged)
    Q_PROPERTY(QVariantList shortcuts READ getShortcuts WRITE setShortcuts NOTIFY shortcutsChanged)
    Q_PROPERTY(bool isSaved READ isSaved WRITE setIsSaved NOTIFY isSavedChanged)
    // A save sent to the configuration and not answered yet, with no edit since: leaving the
    // page then loses nothing (a failed save says so on its own).
    Q_PROPERTY(bool saving READ isSaving NOTIFY savingChanged)
    // What the last refused save found wrong, by setting ("ringtone"): the message shown under
    // its control. Empty when the last save was not refused.
    Q_PROPERTY(QVariantMap saveProblems READ getSaveProblems NOTIFY saveProblemsChanged)
    // The properties whose configuration key the administrator locked ("<key>/readonly"): their
    // controls show the locked value, disabled, and save() never writes them.
    Q_PROPERTY(QStringList lockedSettings READ getLockedSettings NOTIFY lockedSettingsChanged)

public:
    using Bridge = SafeConnection<SettingsCore, SettingsModel>;

    // SDK thread, once, after SettingsModel::create(): builds, wires and moves the mirror to
    // the application object's thread. The deleter is deleteLater.
    static QSharedPointer<SettingsCore> create();

    // SDK thread: reads every value from the model (and the default account) without signals.
    explicit SettingsCore(QObject *parent = nullptr);
    // Any thread: a parentless, bridgeless snapshot for one save or undo (saved, flag down).
    SettingsCore(const SettingsCore &other);
    ~SettingsCore() override;

    // SDK thread, before the move: the settings bridge and every connection across it.
    void setSelf(QSharedPointer<SettingsCore> me);

    // Writes the edits into the model and the file; saved() follows when that worked, a
    // failure toast when it did not.
    Q_INVOKABLE void save();
    Q_INVOKABLE void undo();
    // Marks the mirror saved only when its edited values equal the stored configuration, so
    // edits made elsewhere are still asked about on leaving a settings page. Answers later.
    Q_INVOKABLE void markSavedWhenUnchanged();
    // True when every value save() writes equals the other mirror's; any thread, no signals.
    bool sameStoredValues(const SettingsCore &other) const;
    // Applies the other object's values through this mirror's setters; GUI thread.
    void reset(const SettingsCore &other);
    // SDK thread (reads the model), then GUI thread (applies in one step).
    void reloadSettings();
    // SDK thread, on a copy, inside SettingsModel::saveWhole: false when a value was refused.
    bool writeIntoModel(std::shared_ptr<SettingsModel> model) const;
    // SDK thread, on a copy: refills the members from the model, no signals.
    void writeFromModel(const std::shared_ptr<SettingsModel> &model);

    bool isSaved() const;
    void setIsSaved(bool saved);
    bool isSaving() const { return m_saving; }
    void setSaving(bool saving);
    QVariantMap getSaveProblems() const { return m_saveProblems; }
    QStringList getLockedSettings() const { return m_lockedSettings; }
    // The property names of the locked [ui] keys of the model; SDK thread.
    static QStringList lockedSettingsOf(const std::shared_ptr<SettingsModel> &model);
    // The values save() refuses to write, by setting, with their message; GUI thread.
    QVariantMap findSaveProblems() const;

    // --- Qt settings keys (the mirror's own QSettings)
    Q_INVOKABLE bool getFirstLaunch() const;
    Q_INVOKABLE void setFirstLaunch(bool first);
    Q_INVOKABLE int getLastActiveTabIndex() const;
    Q_INVOKABLE void setLastActiveTabIndex(int index);
    Q_INVOKABLE bool getDisplayDeviceCheckConfirmation() const;
    Q_INVOKABLE void setDisplayDeviceCheckConfirmation(bool display);

    // --- Actions of the settings screens: each hops to the model in the SDK thread.
    Q_INVOKABLE void updateMicVolume();
    Q_INVOKABLE void startEchoCancellerCalibration();
    Q_INVOKABLE void accessCallSettings();
    Q_INVOKABLE void closeCallSettings();
    // Opens the logs folder with the desktop's own file viewer; GUI thread.
    Q_INVOKABLE void openLogsFolder();
    // Packs the redacted logs into "RururarEzov-logs-<local time>.zip" on the desktop;
    // answers with logsExportFinished.
    Q_INVOKABLE void exportLogsToDesktop();
    // Answered with logsUploadTerminated, through the core owner's upload report.
    Q_INVOKABLE void sendLogs();
    Q_INVOKABLE void cleanLogs();
    // Uploads the redacted log text with the crash-report service from a pool thread; answers
    // with diagnosticsUploadTerminated. The GUI thread never waits for the upload.
    Q_INVOKABLE void sendDiagnostics();

    // --- Edited values
    bool getPrivacyMode() const { return m_privacyMode; }
    void setPrivacyMode(bool value);
    int getCallHistoryRetentionDays() const { return m_callHistoryRetentionDays; }
    void setCallHistoryRetentionDays(int days);
    bool getHideMyNumberDefault() const { return m_hideMyNumberDefault; }
    void setHideMyNumberDefault(bool value);
    bool getVideoEnabled() const { return m_videoEnabled; }
    void setVideoEnabled(bool value);
    bool getEchoCancellationEnabled() const { return m_echoCancellationEnabled; }
    void setEchoCancellationEnabled(bool value);
    bool getNoiseSuppressionEnabled() const { return m_noiseSuppressionEnabled; }
    void setNoiseSuppressionEnabled(bool value);
    bool getShowPastMeetings() const { return m_showPastMeetings; }
    void setShowPastMeetings(bool value);
    bool getAutoDownloadReceivedFiles() const { return m_autoDownloadReceivedFiles; }
    void setAutoDownloadReceivedFiles(bool value);
    bool getDisplayNotificationContent() const { return m_displayNotificationContent; }
    void setDisplayNotificationContent(bool value);
    bool getAutomaticallyRecordCallsEnabled() const { return m_automaticallyRecordCallsEnabled; }
    void setAutomaticallyRecordCallsEnabled(bool value);
    bool getAutoAnswerEnabled() const { return m_autoAnswerEnabled; }
    void setAutoAnswerEnabled(bool value);
    bool getConfirmClickToCall() const { return m_confirmClickToCall; }
    void setConfirmClickToCall(bool value);
    bool getKeepCallViewInBackground() const { return m_keepCallViewInBackground; }
    void setKeepCallViewInBackground(bool value);
    // The value the model last confirmed, read by the calls-window logic.
    bool getAppliedKeepCallViewInBackground() const { return m_appliedKeepCallViewInBackground; }
    bool getAutoFailover() const { return m_autoFailover; }
    void setAutoFailover(bool value);
    bool getIpv6Enabled() const { return m_ipv6Enabled; }
    void setIpv6Enabled(bool value);
    bool getHideFps() const { return m_hideFps; }
    void setHideFps(bool value);
    bool getLogsEnabled() const { return m_logsEnabled; }
    void setLogsEnabled(bool value);
    bool getFullLogsEnabled() const { return m_fullLogsEnabled; }
    void setFullLogsEnabled(bool value);
    bool getCrashReporterEnabled() const { return m_crashReporterEnabled; }
    bool getCrashReportingFailed() const { return m_crashReportingFailed; }
    void setCrashReportingFailed(bool failed);
    // The user turns the switch on again after a failed start: the application tries once more.
    Q_INVOKABLE void retryCrashReporting() { emit crashReportingRetryRequested(); }
    void setCrashReporterEnabled(bool value);
    bool getHidEnabled() const { return m_hidEnabled; }
    void setHidEnabled(bool value);
    bool getVfsEnabled() const { return m_vfsEnabled; }
    void setVfsEnabled(bool value);
    bool getAutoStart() const { return m_autoStart; }
    // Stores and marks unsaved without announcing; save() announces autoStartChanged().
    void setAutoStart(bool value);
    bool getCallToneIndicationsEnabled() const { return m_callToneIndicationsEnabled; }
    void setCallToneIndicationsEnabled(bool value);
    // The stored folder, or the default download folder when none; cleaned, ending with "/".
    QString getDownloadFolder() const;
    void setDownloadFolder(QString folder);
    QString getCallForwardToAddress() const { return m_callForwardToAddress; }
    void setCallForwardToAddress(const QString &address);
    QVariantMap getMediaEncryption() const { return m_mediaEncryption; }
    // Only SRTP is accepted; anything else is replaced by SRTP with a warning.
    void setMediaEncryption(const QVariantMap &encryption);
    bool getMediaEncryptionMandatory() const { return m_mediaEncryptionMandatory; }
    // Can only become true: the argument is not read.
    void setMediaEncryptionMandatory(bool mandatory);
    bool getCreateEndToEndEncryptedMeetingsAndGroupCalls() const { return m_createEndToEndEncryptedMeetingsAndGroupCalls; }
    void setCreateEndToEndEncryptedMeetingsAndGroupCalls(bool value);
    QVariantMap getConferenceLayout() const { return m_conferenceLayout; }
    void setConferenceLayout(const QVariantMap &layout);
    QVariantMap getCaptureDevice() const { return m_captureDevice; }
    void setCaptureDevice(const QVariantMap &device) { setCaptureDevice(device, false); }
    // Force stores and announces the device even when its id is unchanged.
    void setCaptureDevice(const QVariantMap &device, bool force);
    QVariantMap getPlaybackDevice() const { return m_playbackDevice; }
    void setPlaybackDevice(const QVariantMap &device) { setPlaybackDevice(device, false); }
    // Force stores and announces the device even when its id is unchanged.
    void setPlaybackDevice(const QVariantMap &device, bool force);
    QVariantMap getRingerDevice() const { return m_ringerDevice; }
    void setRingerDevice(const QVariantMap &device);
    float getCaptureGain() const { return m_captureGain; }
    void setCaptureGain(float gain);
    float getPlaybackGain() const { return m_playbackGain; }
    void setPlaybackGain(float gain);
    // The model's confirmations of an immediate gain request: never mark, never read the flag.
    void setCaptureGainFromModel(float gain);
    void setPlaybackGainFromModel(float gain);
    QString getVideoDevice() const { return m_videoDevice; }
    void setVideoDevice(const QString &device);
    int getVideoDeviceIndex() const { return m_videoDevices.indexOf(m_videoDevice); }
    QString getRingtonePath() const { return m_ringtonePath; }
    QString getRingtoneName() const { return m_ringtoneName; }
    QString getRingtoneFolder() const { return m_ringtoneFolder; }
    void setRingtone(const QString &path);
    void setRingtoneFolder(const QString &folder);

    // --- Request properties (the setters are the request signals below)
    bool getDisableChatFeature() const { return m_disableChatFeature; }
    bool getHideNotificationCounter() const { return m_hideNotificationCounter; }
    bool getDisableBroadcastFeature() const { return m_disableBroadcastFeature; }
    bool getDisableCallForward() const { return m_disableCallForward; }
    bool getHideSettings() const { return m_hideSettings; }
    bool getHideAccountSettings() const { return m_hideAccountSettings; }
    bool getDisableCallRecordings() const { return m_disableCallRecordings; }
    bool getAssistantHideCreateAccount() const { return m_assistantHideCreateAccount; }
    bool getAssistantDisableQrCode() const { return m_assistantDisableQrCode; }
    bool getAssistantHideThirdPartyAccount() const { return m_assistantHideThirdPartyAccount; }
    bool getHideSipAddresses() const { return m_hideSipAddresses; }
    bool getDarkModeAllowed() const { return m_darkModeAllowed; }
    bool getAssistantGoDirectlyToThirdPartySipAccountLogin() const { return m_assistantGoDirectlyToThirdPartySipAccountLogin; }
    bool getExitOnClose() const { return m_exitOnClose; }
    bool getSyncLdapContacts() const { return m_syncLdapContacts; }
    int getMaxAccount() const { return m_maxAccount; }
    QString getAssistantThirdPartySipAccountDomain() const { return m_assistantThirdPartySipAccountDomain; }
    QString getAssistantThirdPartySipAccountTransport() const { return m_assistantThirdPartySipAccountTransport; }
    QString getConfigLocale() const { return m_configLocale; }
    QString getThemeMainColor() const { return m_themeMainColor; }
    QString getThemeAboutPictureUrl() const { return m_themeAboutPictureUrl; }
    bool dndEnabled() const { return m_dnd; }
    void setDndEnabled(bool enabled);

    // --- Followed values
    QVariantList getCaptureDevices() const { return m_captureDevices; }
    void setCaptureDevices(const QVariantList &devices);
    QVariantList getPlaybackDevices() const { return m_playbackDevices; }
    void setPlaybackDevices(const QVariantList &devices);
    QVariantList getRingerDevices() const { return m_ringerDevices; }
    void setRingerDevices(const QVariantList &devices);
    QStringList getVideoDevices() const { return m_videoDevices; }
    void setVideoDevices(const QStringList &devices);
    QVariantList getConferenceLayouts() const { return m_conferenceLayouts; }
    void setConferenceLayouts(const QVariantList &layouts);
    QVariantList getMediaEncryptions() const { return m_mediaEncryptions; }
    void setMediaEncryptions(const QVariantList &encryptions);
    bool getAutoAnswerActive() const { return m_autoAnswerActive; }
    void setAutoAnswerActive(bool active);
    bool getCaptureGraphRunning() const { return m_captureGraphRunning; }
    QString getLastDialedNumber() const { return m_lastDialedNumber; }
    void setLastDialedNumberFromModel(const QString &number);
    QString getLogsFolder() const { return m_logsFolder; }
    void setLogsFolder(const QString &folder);
    QString getLogsEmail() const { return m_logsEmail; }
    int getEchoCancellationCalibration() const { return m_echoCancellationCalibration; }
    bool getCrashReportingAvailable() const;
    QFont getEmojiFont() const { return m_emojiFont; }
    QFont getTextMessageFont() const { return m_textMessageFont; }
    bool getShowAccountDevices() const { return m_showAccountDevices; }
    void setShowAccountDevices(bool show);
    bool getDisableMeetingsFeature() const { return m_disableMeetingsFeature; }
    void setDisableMeetingsFeature(bool disable);
    int getCardDAVMinCharForResearch() const { return m_cardDAVMinCharForResearch; }
    void setCardDAVMinCharForResearch(int min);

    // --- Member values
    float getMicVolume() const { return m_micVolume; }
    void setMicVolume(float volume);
    int getShortcutCount() const { return m_shortcutCount; }
    void setShortcutCount(int count);
    QVariantList getShortcuts() const { return m_shortcuts; }
    void setShortcuts(const QVariantList &shortcuts);

    // Test access to the request-applied flag; any thread.
    bool isRequestApplied() const { return m_requestApplied.load(); }

signals:
    void isSavedChanged(bool saved);
    void savingChanged();
    void saveProblemsChanged();
    void lockedSettingsChanged();
    // A save() wrote the edits out. Not an undo, nor a page that marks the mirror saved.
    void saved();

    void privacyModeChanged();
    void callHistoryRetentionDaysChanged();
    void hideMyNumberDefaultChanged();
    void videoEnabledChanged();
    void echoCancellationEnabledChanged();
    void noiseSuppressionEnabledChanged();
    void showPastMeetingsChanged();
    void autoDownloadReceivedFilesChanged();
    void displayNotificationContentChanged();
    void automaticallyRecordCallsEnabledChanged();
    void autoAnswerEnabledChanged();
    void confirmClickToCallChanged();
    void keepCallViewInBackgroundChanged();
    void autoFailoverChanged();
    void ipv6EnabledChanged();
    void hideFpsChanged();
    void logsEnabledChanged();
    void fullLogsEnabledChanged();
    void crashReporterEnabledChanged();
    void crashReportingFailedChanged();
    void crashReportingRetryRequested();
    void hidEnabledChanged();
    void vfsEnabledChanged();
    void autoStartChanged();
    void callToneIndicationsEnabledChanged();
    void downloadFolderChanged();
    void callForwardToAddressChanged();
    void mediaEncryptionChanged();
    void mediaEncryptionMandatoryChanged(bool mandatory);
    void createEndToEndEncryptedMeetingsAndGroupCallsChanged(bool endToEnd);
    void conferenceLayoutChanged();
    void captureDeviceChanged(QVariantMap device);
    void playbackDeviceChanged(QVariantMap device);
    void ringerDeviceChanged(QVariantMap device);
    void captureGainChanged(float gain);
    void playbackGainChanged(float gain);
    void videoDeviceChanged();
    void ringtoneChanged();

    void disableChatFeatureChanged();
    void hideNotificationCounterChanged();
    void disableBroadcastFeatureChanged();
    void disableCallForwardChanged();
    void hideSettingsChanged();
    void hideAccountSettingsChanged();
    void disableCallRecordingsChanged();
    void assistantHideCreateAccountChanged();
    void assistantDisableQrCodeChanged();
    void assistantHideThirdPartyAccountChanged();
    void hideSipAddressesChanged();
    void darkModeAllowedChanged();
    void assistantGoDirectlyToThirdPartySipAccountLoginChanged();
    void exitOnCloseChanged();
    void syncLdapContactsChanged();
    void maxAccountChanged();
    void assistantThirdPartySipAccountDomainChanged();
    void assistantThirdPartySipAccountTransportChanged();
    void configLocaleChanged();
    void themeMainColorChanged();
    void themeAboutPictureUrlChanged();
    void dndChanged();

    void captureDevicesChanged(QVariantList devices);
    void playbackDevicesChanged(QVariantList devices);
    void ringerDevicesChanged(QVariantList devices);
    void videoDevicesChanged();
    void conferenceLayoutsChanged(QVariantList layouts);
    void mediaEncryptionsChanged(QVariantList encryptions);
    void autoAnswerActiveChanged();
    void captureGraphRunningChanged(bool running);
    void lastDialedNumberChanged(QString number);
    void logsFolderChanged(QString folder);
    void echoCancellationCalibrationChanged();
    void showAccountDevicesChanged(bool show);
    void disableMeetingsFeatureChanged();
    void cardDAVMinCharForResearchChanged(int min);
    void micVolumeChanged(float volume);
    void shortcutCountChanged();
    void shortcutsChanged();

    // Qt settings keys.
    void firstLaunchChanged(bool first);
    void showVerifyDeviceConfirmationChanged(bool display);
    void lastActiveTabIndexChanged();

    // Emitted on the mirror by the LDAP and CardDAV server settings, never by the mirror.
    void ldapConfigChanged();
    void cardDAVAddressBookSynchronized();

    // Action results.
    void logsExportFinished(bool success, QString path);
    void diagnosticsUploadTerminated(bool sent, QString message);
    void logsUploadTerminated(bool status, QString url);

    // --- Requests to the model, carried across by the settings bridge.
    void setDisableChatFeature(const bool &value);
    void setHideNotificationCounter(const bool &value);
    void setDisableBroadcastFeature(const bool &value);
    void setDisableCallForward(const bool &value);
    void setHideSettings(const bool &value);
    void setHideAccountSettings(const bool &value);
    void setDisableCallRecordings(const bool &value);
    void setAssistantHideCreateAccount(const bool &value);
    void setAssistantDisableQrCode(const bool &value);
    void setAssistantHideThirdPartyAccount(const bool &value);
    void setHideSipAddresses(const bool &value);
    void setDarkModeAllowed(const bool &value);
    void setAssistantGoDirectlyToThirdPartySipAccountLogin(const bool &value);
    void setExitOnClose(const bool &value);
    void setSyncLdapContacts(const bool &value);
    void setMaxAccount(const int &value);
    void setAssistantThirdPartySipAccountDomain(const QString &value);
    void setAssistantThirdPartySipAccountTransport(const QString &value);
    void setConfigLocale(const QString &value);
    void setThemeMainColor(const QString &value);
    void setThemeAboutPictureUrl(const QString &value);

    void lSetCaptureDevice(QVariantMap device);
    void lSetPlaybackDevice(QVariantMap device);
    void lSetPlaybackGain(float gain);
    void lSetCaptureGain(float gain);
    void lSetLastDialedNumber(QString number);
    void lSetVideoDevice(QString id);
    void lSetConferenceLayout(QVariantMap layout);
    void lEnableDnd(bool value);

private:
    // The default-account part of construction and reload, read in the SDK thread.
    struct AccountRule {
        std::optional<bool> showAccountDevices; // empty without a default account
        bool modelDisableMeetingsFeature = false;
        bool disableMeetingsFeature = false;
    };
    static AccountRule readAccountRule(const std::shared_ptr<SettingsModel> &model, const QString &defaultDomain);
    // Reads every value the constructor reads; SDK thread.
    void readEverything(const std::shared_ptr<SettingsModel> &model);
    // Path, name and folder of the ringtone, no signal.
    void setRingtoneMembers(const QString &path);
    void applyReload(const SettingsCore &fresh, const AccountRule &rule);
    // Edited-setter tail: emit, then mark unsaved (flag-aware: lower a raised flag instead).
    void markChanged(void (SettingsCore::*changed)(), bool flagAware = false);
    void markUnsavedOrLowerFlag(bool flagAware);
    void wireRequests(SettingsModel *model);
    void wireModelSignals();
    // The core owner's upload reports and default-account changes; SDK thread.
    void wireCoreModelEvents();

    QSharedPointer<Bridge> m_bridge;
    QVariantMap m_saveProblems;
    QStringList m_lockedSettings;
    // The ring file as stored: only a changed one is checked before a save.
    QString m_storedRingtonePath;
    QSettings m_appSettings;
    bool m_isSaved = true;
    bool m_saving = false;
    std::atomic_bool m_requestApplied{false};
    bool m_appliedKeepCallViewInBackground = false;
    QString m_defaultDomain;
    int m_cardDAVMinCharForResearch = 0;

    bool m_privacyMode = false;
    int m_callHistoryRetentionDays = 0;
    bool m_hideMyNumberDefault = false;
    bool m_videoEnabled = false;
    bool m_echoCancellationEnabled = false;
    bool m_noiseSuppressionEnabled = false;
    bool m_showPastMeetings = false;
    bool m_autoDownloadReceivedFiles = false;
    bool m_displayNotificationContent = false;
    bool m_automaticallyRecordCallsEnabled = false;
    bool m_autoAnswerEnabled = false;
    bool m_confirmClickToCall = false;
    bool m_keepCallViewInBackground = false;
    bool m_autoFailover = false;
    bool m_ipv6Enabled = false;
    bool m_hideFps = true; // as the settings default: no counter over the splash before they are read
    bool m_logsEnabled = false;
    bool m_fullLogsEnabled = false;
    bool m_crashReporterEnabled = false;
    bool m_crashReportingFailed = false;
    bool m_hidEnabled = false;
    bool m_vfsEnabled = false;
    bool m_autoStart = false;
    bool m_callToneIndicationsEnabled = false;
    QString m_downloadFolder;
    QString m_callForwardToAddress;
    QVariantMap m_mediaEncryption;
    bool m_mediaEncryptionMandatory = false;
    bool m_createEndToEndEncryptedMeetingsAndGroupCalls = false;
    QVariantMap m_conferenceLayout;
    QVariantMap m_captureDevice;
    QVariantMap m_playbackDevice;
    QVariantMap m_ringerDevice;
    float m_captureGain = 0;
    float m_playbackGain = 0;
    QString m_videoDevice;
    QString m_ringtonePath;
    QString m_ringtoneName;
    QString m_ringtoneFolder;

    bool m_disableChatFeature = false;
    bool m_hideNotificationCounter = false;
    bool m_disableBroadcastFeature = false;
    bool m_disableCallForward = false;
    bool m_hideSettings = false;
    bool m_hideAccountSettings = false;
    bool m_disableCallRecordings = false;
    bool m_assistantHideCreateAccount = false;
    bool m_assistantDisableQrCode = false;
    bool m_assistantHideThirdPartyAccount = false;
    bool m_hideSipAddresses = false;
    bool m_darkModeAllowed = false;
    bool m_assistantGoDirectlyToThirdPartySipAccountLogin = false;
    bool m_exitOnClose = false;
    bool m_syncLdapContacts = false;
    int m_maxAccount = 0;
    QString m_assistantThirdPartySipAccountDomain;
    QString m_assistantThirdPartySipAccountTransport;
    QString m_configLocale;
    QString m_themeMainColor;
    QString m_themeAboutPictureUrl;
    bool m_dnd = false;

    QVariantList m_captureDevices;
    QVariantList m_playbackDevices;
    QVariantList m_ringerDevices;
    QStringList m_videoDevices;
    QVariantList m_conferenceLayouts;
    QVariantList m_mediaEncryptions;
    bool m_autoAnswerActive = false;
    bool m_captureGraphRunning = false;
    QString m_lastDialedNumber;
    QString m_logsFolder;
    QString m_logsEmail;
    int m_echoCancellationCalibration = 0;
    QFont m_emojiFont;
    QFont m_textMessageFont;
    bool m_showAccountDevices = false;
    bool m_disableMeetingsFeature = false;

    float m_micVolume = 0;
    int m_shortcutCount = 0;
    QVariantList m_shortcuts;
};
