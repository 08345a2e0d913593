#include "SettingsCore.h"

#include "model/core/CoreModel.h"
#include "model/logger/LoggerModel.h"
#include "model/setting/SettingsModel.h"
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "tool/Utils.h"
#include "tool/crash/SentryGate.h"
#include "tool/crash/SentryReporter.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/paths/Paths.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "tool/thread/Thread.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(SettingsCore)

namespace {

const QString kFirstLaunch = u"firstLaunch"_s;
const QString kLastActiveTabIndex = u"lastActiveTabIndex"_s;
const QString kDisplayDeviceCheckConfirmation = u"displayDeviceCheckConfirmation"_s;

QVariantMap layoutMap(const std::shared_ptr<SettingsModel> &model) {
    return TavrelEnums::toVariant(TavrelEnums::fromTavrel(model->getDefaultConferenceLayout()));
}

QVariantMap encryptionMap(const std::shared_ptr<SettingsModel> &model) {
    return TavrelEnums::toVariant(TavrelEnums::fromTavrel(model->getDefaultMediaEncryption()));
}

// Device and enum maps are the same choice when their ids are.
bool sameId(const QVariantMap &a, const QVariantMap &b) {
    return a.value(u"id"_s) == b.value(u"id"_s);
}

int idOf(const QVariantMap &map) {
    return map.value(u"id"_s).toInt();
}

} // namespace

// --- Life cycle

QSharedPointer<SettingsCore> SettingsCore::create() {
    QSharedPointer<SettingsCore> core(new SettingsCore(), &QObject::deleteLater);
    core->setSelf(core);
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

SettingsCore::SettingsCore(QObject *parent) : QObject(parent) {
    Thread::mustBeInTavrelThread(getClassName());
    m_conferenceLayouts = TavrelEnums::conferenceLayoutsToVariant(
        {TavrelEnums::ConferenceLayout::Grid, TavrelEnums::ConferenceLayout::ActiveSpeaker});
    m_mediaEncryptions = TavrelEnums::mediaEncryptionsToVariant({TavrelEnums::MediaEncryption::Srtp});
    auto model = SettingsModel::getInstance();
    if (!model)
        return;
    readEverything(model);
    const AccountRule rule = readAccountRule(model, m_defaultDomain);
    if (rule.showAccountDevices)
        m_showAccountDevices = *rule.showAccountDevices;
    m_disableMeetingsFeature = rule.disableMeetingsFeature;
}

SettingsCore::SettingsCore(const SettingsCore &other) : QObject(nullptr) {
    m_appliedKeepCallViewInBackground = other.m_appliedKeepCallViewInBackground;
    m_defaultDomain = other.m_defaultDomain;
    m_privacyMode = other.m_privacyMode;
    m_callHistoryRetentionDays = other.m_callHistoryRetentionDays;
    m_hideMyNumberDefault = other.m_hideMyNumberDefault;
    m_videoEnabled = other.m_videoEnabled;
    m_echoCancellationEnabled = other.m_echoCancellationEnabled;
    m_noiseSuppressionEnabled = other.m_noiseSuppressionEnabled;
    m_showPastMeetings = other.m_showPastMeetings;
    m_autoDownloadReceivedFiles = other.m_autoDownloadReceivedFiles;
    m_displayNotificationContent = other.m_displayNotificationContent;
    m_automaticallyRecordCallsEnabled = other.m_automaticallyRecordCallsEnabled;
    m_autoAnswerEnabled = other.m_autoAnswerEnabled;
    m_confirmClickToCall = other.m_confirmClickToCall;
    m_keepCallViewInBackground = other.m_keepCallViewInBackground;
    m_autoFailover = other.m_autoFailover;
    m_ipv6Enabled = other.m_ipv6Enabled;
    m_hideFps = other.m_hideFps;
    m_logsEnabled = other.m_logsEnabled;
    m_fullLogsEnabled = other.m_fullLogsEnabled;
    m_crashReporterEnabled = other.m_crashReporterEnabled;
    m_hidEnabled = other.m_hidEnabled;
    m_vfsEnabled = other.m_vfsEnabled;
    m_autoStart = other.m_autoStart;
    m_callToneIndicationsEnabled = other.m_callToneIndicationsEnabled;
    m_downloadFolder = other.m_downloadFolder;
    m_callForwardToAddress = other.m_callForwardToAddress;
    m_mediaEncryption = other.m_mediaEncryption;
    m_mediaEncryptionMandatory = other.m_mediaEncryptionMandatory;
    m_createEndToEndEncryptedMeetingsAndGroupCalls = other.m_createEndToEndEncryptedMeetingsAndGroupCalls;
    m_conferenceLayout = other.m_conferenceLayout;
    m_captureDevice = other.m_captureDevice;
    m_playbackDevice = other.m_playbackDevice;
    m_ringerDevice = other.m_ringerDevice;
    m_captureGain = other.m_captureGain;
    m_playbackGain = other.m_playbackGain;
    m_videoDevice = other.m_videoDevice;
    m_ringtonePath = other.m_ringtonePath;
    m_ringtoneName = other.m_ringtoneName;
    m_ringtoneFolder = other.m_ringtoneFolder;
    m_disableChatFeature = other.m_disableChatFeature;
    m_hideNotificationCounter = other.m_hideNotificationCounter;
    m_disableBroadcastFeature = other.m_disableBroadcastFeature;
    m_disableCallForward = other.m_disableCallForward;
    m_hideSettings = other.m_hideSettings;
    m_hideAccountSettings = other.m_hideAccountSettings;
    m_disableCallRecordings = other.m_disableCallRecordings;
    m_assistantHideCreateAccount = other.m_assistantHideCreateAccount;
    m_assistantDisableQrCode = other.m_assistantDisableQrCode;
    m_assistantHideThirdPartyAccount = other.m_assistantHideThirdPartyAccount;
    m_hideSipAddresses = other.m_hideSipAddresses;
    m_darkModeAllowed = other.m_darkModeAllowed;
    m_assistantGoDirectlyToThirdPartySipAccountLogin = other.m_assistantGoDirectlyToThirdPartySipAccountLogin;
    m_exitOnClose = other.m_exitOnClose;
    m_syncLdapContacts = other.m_syncLdapContacts;
    m_maxAccount = other.m_maxAccount;
    m_assistantThirdPartySipAccountDomain = other.m_assistantThirdPartySipAccountDomain;
    m_assistantThirdPartySipAccountTransport = other.m_assistantThirdPartySipAccountTransport;
    m_configLocale = other.m_configLocale;
    m_themeMainColor = other.m_themeMainColor;
    m_themeAboutPictureUrl = other.m_themeAboutPictureUrl;
    m_dnd = other.m_dnd;
    m_captureDevices = other.m_captureDevices;
    m_playbackDevices = other.m_playbackDevices;
    m_ringerDevices = other.m_ringerDevices;
    m_videoDevices = other.m_videoDevices;
    m_conferenceLayouts = other.m_conferenceLayouts;
    m_mediaEncryptions = other.m_mediaEncryptions;
    m_autoAnswerActive = other.m_autoAnswerActive;
    m_lastDialedNumber = other.m_lastDialedNumber;
    m_logsFolder = other.m_logsFolder;
    m_logsEmail = other.m_logsEmail;
    m_echoCancellationCalibration = other.m_echoCancellationCalibration;
    m_emojiFont = other.m_emojiFont;
    m_textMessageFont = other.m_textMessageFont;
    m_showAccountDevices = other.m_showAccountDevices;
    m_disableMeetingsFeature = other.m_disableMeetingsFeature;
    m_shortcutCount = other.m_shortcutCount;
    m_shortcuts = other.m_shortcuts;
}

SettingsCore::~SettingsCore() = default;

void SettingsCore::readEverything(const std::shared_ptr<SettingsModel> &model) {
    writeFromModel(model);
    m_lastDialedNumber = model->getLastDialedNumber();
    m_dnd = model->dndEnabled();
    m_disableChatFeature = model->getDisableChatFeature();
    m_themeMainColor = model->getThemeMainColor();
    m_themeAboutPictureUrl = model->getThemeAboutPictureUrl();
    m_defaultDomain = model->getDefaultDomain();
    m_emojiFont = model->getEmojiFont();
    m_textMessageFont = model->getTextMessageFont();
    m_shortcutCount = model->getShortcutCount();
    m_shortcuts = model->getShortcuts();
    m_disableMeetingsFeature = model->getDisableMeetingsFeature();
    // Only construction keeps the CardDAV minimum at 0; undo copies refill it.
    m_cardDAVMinCharForResearch = 0;
}

void SettingsCore::writeFromModel(const std::shared_ptr<SettingsModel> &model) {
    Thread::mustBeInTavrelThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    m_vfsEnabled = model->getVfsEnabled();
    m_privacyMode = model->getPrivacyMode();
    m_hideMyNumberDefault = model->getHideMyNumberDefault();
    m_callHistoryRetentionDays = model->getCallHistoryRetentionDays();
    m_videoEnabled = model->getVideoEnabled();
    m_echoCancellationEnabled = model->getEchoCancellationEnabled();
    m_noiseSuppressionEnabled = model->getNoiseSuppressionEnabled();
    m_automaticallyRecordCallsEnabled = model->getAutomaticallyRecordCallsEnabled();
    m_autoAnswerEnabled = model->getAutoAnswerEnabled();
    m_autoAnswerActive = m_autoAnswerEnabled;
    // Read back as well: without it an unsaved edit of this switch would survive undo.
    m_confirmClickToCall = model->getConfirmClickToCall();
    m_keepCallViewInBackground = model->getKeepCallViewInBackground();
    m_appliedKeepCallViewInBackground = m_keepCallViewInBackground;
    m_callToneIndicationsEnabled = model->getCallToneIndicationsEnabled();
    m_autoStart = model->getAutoStart();
    m_displayNotificationContent = model->getDisplayNotificationContent();
    m_conferenceLayout = layoutMap(model);
    m_mediaEncryption = encryptionMap(model);
    m_mediaEncryptionMandatory = model->getMediaEncryptionMandatory();
    m_createEndToEndEncryptedMeetingsAndGroupCalls = model->getCreateEndToEndEncryptedMeetingsAndGroupCalls();
    m_crashReporterEnabled = model->getCrashReporterEnabled();
    m_logsEmail = model->getLogsEmail();
    m_hideNotificationCounter = model->getHideNotificationCounter();
    m_showPastMeetings = model->getShowPastMeetings();
    m_disableBroadcastFeature = model->getDisableBroadcastFeature();
    m_disableCallForward = model->getDisableCallForward();
    m_hideSettings = model->getHideSettings();
    m_hideAccountSettings = model->getHideAccountSettings();
    m_hideFps = model->getHideFps();
    m_disableCallRecordings = model->getDisableCallRecordings();
    m_assistantHideCreateAccount = model->getAssistantHideCreateAccount();
    m_assistantDisableQrCode = model->getAssistantDisableQrCode();
    m_assistantHideThirdPartyAccount = model->getAssistantHideThirdPartyAccount();
    m_hideSipAddresses = model->getHideSipAddresses();
    m_darkModeAllowed = model->getDarkModeAllowed();
    m_maxAccount = model->getMaxAccount();
    m_assistantGoDirectlyToThirdPartySipAccountLogin = model->getAssistantGoDirectlyToThirdPartySipAccountLogin();
    m_assistantThirdPartySipAccountDomain = model->getAssistantThirdPartySipAccountDomain();
    m_assistantThirdPartySipAccountTransport = model->getAssistantThirdPartySipAccountTransport();
    m_exitOnClose = model->getExitOnClose();
    m_syncLdapContacts = model->getSyncLdapContacts();
    m_cardDAVMinCharForResearch = model->getCardDAVMinCharResearch();
    m_autoFailover = model->getAutoFailover();
    m_configLocale = model->getConfigLocale();
    m_downloadFolder = model->getDownloadFolder();
    m_callForwardToAddress = model->getCallForwardToAddress();
    m_hidEnabled = model->getHidEnabled();
    m_ipv6Enabled = model->getIpv6Enabled();
    m_autoDownloadReceivedFiles = model->getAutoDownloadReceivedFiles();
    setRingtoneMembers(model->getRingtone());
    m_captureDevices = model->getCaptureDevices();
    m_playbackDevices = model->getPlaybackDevices();
    m_ringerDevices = model->getRingerDevices();
    m_captureDevice = model->getCaptureDevice();
    m_playbackDevice = model->getPlaybackDevice();
    m_ringerDevice = model->getRingerDevice();
    m_captureGain = model->getCaptureGain();
    m_playbackGain = model->getPlaybackGain();
    m_videoDevice = model->getVideoDevice();
    m_videoDevices = model->getVideoDevices();
    m_logsEnabled = model->getLogsEnabled();
    m_fullLogsEnabled = model->getFullLogsEnabled();
    m_logsFolder = model->getLogsFolder();
}

SettingsCore::AccountRule SettingsCore::readAccountRule(const std::shared_ptr<SettingsModel> &model,
                                                        const QString &defaultDomain) {
    AccountRule rule;
    rule.modelDisableMeetingsFeature = model->getDisableMeetingsFeature();
    rule.disableMeetingsFeature = rule.modelDisableMeetingsFeature;
    auto coreModel = CoreModel::getInstance();
    auto core = coreModel ? coreModel->getCore() : nullptr;
    auto account = core ? core->getDefaultAccount() : nullptr;
    if (!account)
        return rule;
    const auto params = account->getParams();
    // Without parameters the account has no domain and no conference factory.
    const QString domain = params ? Utils::coreStringToAppString(params->getDomain()) : QString();
    rule.showAccountDevices = domain == defaultDomain && !model->getAccountCreatorUrl().isEmpty();
    if (!rule.disableMeetingsFeature)
        rule.disableMeetingsFeature = !params || params->getAudioVideoConferenceFactoryAddress() == nullptr;
    return rule;
}

// --- Saved state

bool SettingsCore::isSaved() const {
    return m_isSaved;
}

void SettingsCore::setIsSaved(bool saved) {
    if (m_isSaved == saved)
        return;
    m_isSaved = saved;
    emit isSavedChanged(saved);
}

void SettingsCore::markUnsavedOrLowerFlag(bool flagAware) {
    if (flagAware && m_requestApplied.exchange(false))
        return;
    setIsSaved(false);
}

void SettingsCore::markChanged(void (SettingsCore::*changed)(), bool flagAware) {
    emit(this->*changed)();
    markUnsavedOrLowerFlag(flagAware);
}

// --- Edited setters

// Compare, store, announce, mark unsaved.
#define EDITED_SETTER(Setter, Type, member, changed)                                                               \
    void SettingsCore::Setter(Type value) {                                                                        \
        if (member == value)                                                                                       \
            return;                                                                                                \
        member = value;                                                                                            \
        markChanged(&SettingsCore::changed);                                                                       \
    }

EDITED_SETTER(setPrivacyMode, bool, m_privacyMode, privacyModeChanged)
EDITED_SETTER(setHideMyNumberDefault, bool, m_hideMyNumberDefault, hideMyNumberDefaultChanged)
EDITED_SETTER(setVideoEnabled, bool, m_videoEnabled, videoEnabledChanged)
EDITED_SETTER(setEchoCancellationEnabled, bool, m_echoCancellationEnabled, echoCancellationEnabledChanged)
EDITED_SETTER(setNoiseSuppressionEnabled, bool, m_noiseSuppressionEnabled, noiseSuppressionEnabledChanged)
EDITED_SETTER(setShowPastMeetings, bool, m_showPastMeetings, showPastMeetingsChanged)
EDITED_SETTER(setAutoDownloadReceivedFiles, bool, m_autoDownloadReceivedFiles, autoDownloadReceivedFilesChanged)
EDITED_SETTER(setDisplayNotificationContent, bool, m_displayNotificationContent, displayNotificationContentChanged)
EDITED_SETTER(setAutomaticallyRecordCallsEnabled, bool, m_automaticallyRecordCallsEnabled,
              automaticallyRecordCallsEnabledChanged)
EDITED_SETTER(setAutoAnswerEnabled, bool, m_autoAnswerEnabled, autoAnswerEnabledChanged)
EDITED_SETTER(setConfirmClickToCall, bool, m_confirmClickToCall, confirmClickToCallChanged)
EDITED_SETTER(setKeepCallViewInBackground, bool, m_keepCallViewInBackground, keepCallViewInBackgroundChanged)
EDITED_SETTER(setAutoFailover, bool, m_autoFailover, autoFailoverChanged)
EDITED_SETTER(setIpv6Enabled, bool, m_ipv6Enabled, ipv6EnabledChanged)
EDITED_SETTER(setHideFps, bool, m_hideFps, hideFpsChanged)
EDITED_SETTER(setLogsEnabled, bool, m_logsEnabled, logsEnabledChanged)
EDITED_SETTER(setFullLogsEnabled, bool, m_fullLogsEnabled, fullLogsEnabledChanged)
EDITED_SETTER(setCrashReporterEnabled, bool, m_crashReporterEnabled, crashReporterEnabledChanged)
EDITED_SETTER(setHidEnabled, bool, m_hidEnabled, hidEnabledChanged)
EDITED_SETTER(setVfsEnabled, bool, m_vfsEnabled, vfsEnabledChanged)
EDITED_SETTER(setCallToneIndicationsEnabled, bool, m_callToneIndicationsEnabled, callToneIndicationsEnabledChanged)
EDITED_SETTER(setCallForwardToAddress, const QString &, m_callForwardToAddress, callForwardToAddressChanged)

#undef EDITED_SETTER

void SettingsCore::setCallHistoryRetentionDays(int days) {
    if (!PrivacyPolicy::validRetentionDays(days) || days == m_callHistoryRetentionDays)
        return;
    m_callHistoryRetentionDays = days;
    markChanged(&SettingsCore::callHistoryRetentionDaysChanged);
}

void SettingsCore::setAutoStart(bool value) {
    if (m_autoStart == value)
        return;
    m_autoStart = value;
    setIsSaved(false);
}

QString SettingsCore::getDownloadFolder() const {
    const QString folder = m_downloadFolder.isEmpty() ? Paths::getDownloadDirPath() : m_downloadFolder;
    QString clean = QDir::cleanPath(folder);
    if (!clean.endsWith(u'/'))
        clean += u'/';
    return clean;
}

void SettingsCore::setDownloadFolder(QString folder) {
    if (folder == m_downloadFolder)
        return;
    // An empty text stands for the default folder; a lone "/" would mean the root folder.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    // The slash may have made it the stored text.
    if (folder == m_downloadFolder)
        return;
    m_downloadFolder = folder;
    markChanged(&SettingsCore::downloadFolderChanged);
}

void SettingsCore::setMediaEncryption(const QVariantMap &encryption) {
    QVariantMap value = encryption;
    if (idOf(encryption) != int(TavrelEnums::MediaEncryption::Srtp)) {
        qWarning().noquote() << log().arg(u"Refusing unsupported media encryption: using SRTP."_s);
        value = TavrelEnums::toVariant(TavrelEnums::MediaEncryption::Srtp);
    }
    if (value == m_mediaEncryption)
        return;
    m_mediaEncryption = value;
    markChanged(&SettingsCore::mediaEncryptionChanged);
}

void SettingsCore::setMediaEncryptionMandatory(bool) {
    if (m_mediaEncryptionMandatory)
        return;
    m_mediaEncryptionMandatory = true;
    emit mediaEncryptionMandatoryChanged(true);
    setIsSaved(false);
}

void SettingsCore::setCreateEndToEndEncryptedMeetingsAndGroupCalls(bool value) {
    if (m_createEndToEndEncryptedMeetingsAndGroupCalls == value)
        return;
    m_createEndToEndEncryptedMeetingsAndGroupCalls = value;
    emit createEndToEndEncryptedMeetingsAndGroupCallsChanged(value);
    setIsSaved(false);
}

void SettingsCore::setConferenceLayout(const QVariantMap &layout) {
    if (sameId(layout, m_conferenceLayout))
        return;
    m_conferenceLayout = layout;
    markChanged(&SettingsCore::conferenceLayoutChanged, true);
}

void SettingsCore::setCaptureDevice(const QVariantMap &device, bool force) {
    if (!force && sameId(device, m_captureDevice))
        return;
    m_captureDevice = device;
    emit captureDeviceChanged(device);
    markUnsavedOrLowerFlag(true);
}

void SettingsCore::setPlaybackDevice(const QVariantMap &device) {
    if (sameId(device, m_playbackDevice))
        return;
    m_playbackDevice = device;
    emit playbackDeviceChanged(device);
    markUnsavedOrLowerFlag(true);
}

void SettingsCore::setRingerDevice(const QVariantMap &device) {
    if (sameId(device, m_ringerDevice))
        return;
    m_ringerDevice = device;
    emit ringerDeviceChanged(device);
    setIsSaved(false);
}

void SettingsCore::setCaptureGain(float gain) {
    if (gain == m_captureGain)
        return;
    m_captureGain = gain;
    emit captureGainChanged(gain);
    markUnsavedOrLowerFlag(true);
}

void SettingsCore::setPlaybackGain(float gain) {
    if (gain == m_playbackGain)
        return;
    m_playbackGain = gain;
    emit playbackGainChanged(gain);
    markUnsavedOrLowerFlag(true);
}

void SettingsCore::setCaptureGainFromModel(float gain) {
    if (gain == m_captureGain)
        return;
    m_captureGain = gain;
    emit captureGainChanged(gain);
}

void SettingsCore::setPlaybackGainFromModel(float gain) {
    if (gain == m_playbackGain)
        return;
    m_playbackGain = gain;
    emit playbackGainChanged(gain);
}

void SettingsCore::setVideoDevice(const QString &device) {
    if (device == m_videoDevice)
        return;
    m_videoDevice = device;
    markChanged(&SettingsCore::videoDeviceChanged, true);
}

void SettingsCore::setRingtone(const QString &path) {
    if (path == m_ringtonePath)
        return;
    setRingtoneMembers(path);
    markChanged(&SettingsCore::ringtoneChanged);
}

void SettingsCore::setRingtoneMembers(const QString &path) {
    m_ringtonePath = path;
    const QFileInfo info(path);
    if (info.exists()) {
        m_ringtoneName = info.fileName();
        m_ringtoneFolder = info.absolutePath();
    } else {
        const qsizetype slash = path.lastIndexOf(u'/');
        m_ringtoneName = slash < 0 ? path : path.mid(slash + 1);
        m_ringtoneFolder = slash < 0 ? path : path.left(slash);
    }
}

void SettingsCore::setRingtoneFolder(const QString &folder) {
    if (folder == m_ringtoneFolder)
        return;
    m_ringtoneFolder = folder;
    emit ringtoneChanged();
}

void SettingsCore::setLogsFolder(const QString &folder) {
    if (folder == m_logsFolder)
        return;
    m_logsFolder = folder;
    emit logsFolderChanged(folder);
    setIsSaved(false);
}

// --- Followed and member setters: never mark

void SettingsCore::setDndEnabled(bool enabled) {
    if (enabled == m_dnd)
        return;
    m_dnd = enabled;
    emit dndChanged();
}

void SettingsCore::setCaptureDevices(const QVariantList &devices) {
    m_captureDevices = devices;
    emit captureDevicesChanged(devices);
}

void SettingsCore::setPlaybackDevices(const QVariantList &devices) {
    m_playbackDevices = devices;
    emit playbackDevicesChanged(devices);
}

void SettingsCore::setRingerDevices(const QVariantList &devices) {
    m_ringerDevices = devices;
    emit ringerDevicesChanged(devices);
}

void SettingsCore::setVideoDevices(const QStringList &devices) {
    if (devices == m_videoDevices)
        return;
    m_videoDevices = devices;
    emit videoDevicesChanged();
}

void SettingsCore::setConferenceLayouts(const QVariantList &layouts) {
    m_conferenceLayouts = layouts;
    emit conferenceLayoutsChanged(layouts);
}

void SettingsCore::setMediaEncryptions(const QVariantList &encryptions) {
    m_mediaEncryptions = encryptions;
    emit mediaEncryptionsChanged(encryptions);
}

void SettingsCore::setAutoAnswerActive(bool active) {
    if (active == m_autoAnswerActive)
        return;
    m_autoAnswerActive = active;
    emit autoAnswerActiveChanged();
}

void SettingsCore::setLastDialedNumberFromModel(const QString &number) {
    if (number == m_lastDialedNumber)
        return;
    m_lastDialedNumber = number;
    emit lastDialedNumberChanged(number);
}

bool SettingsCore::getCrashReportingAvailable() const {
    return SentryGate::compiledDsnPresent();
}

void SettingsCore::setShowAccountDevices(bool show) {
    if (show == m_showAccountDevices)
        return;
    m_showAccountDevices = show;
    emit showAccountDevicesChanged(show);
}

void SettingsCore::setDisableMeetingsFeature(bool disable) {
    if (disable == m_disableMeetingsFeature)
        return;
    m_disableMeetingsFeature = disable;
    emit disableMeetingsFeatureChanged();
}

void SettingsCore::setCardDAVMinCharForResearch(int min) {
    if (min == m_cardDAVMinCharForResearch)
        return;
    m_cardDAVMinCharForResearch = min;
    emit cardDAVMinCharForResearchChanged(min);
}

void SettingsCore::setMicVolume(float volume) {
    if (volume == m_micVolume)
        return;
    m_micVolume = volume;
    emit micVolumeChanged(volume);
}

void SettingsCore::setShortcutCount(int count) {
    if (count == m_shortcutCount)
        return;
    m_shortcutCount = count;
    emit shortcutCountChanged();
}

void SettingsCore::setShortcuts(const QVariantList &shortcuts) {
    if (shortcuts == m_shortcuts)
        return;
    m_shortcuts = shortcuts;
    emit shortcutsChanged();
}

// --- Qt settings keys

bool SettingsCore::getFirstLaunch() const {
    return m_appSettings.value(kFirstLaunch, 1).toInt() != 0;
}

void SettingsCore::setFirstLaunch(bool first) {
    if (getFirstLaunch() == first)
        return;
    m_appSettings.setValue(kFirstLaunch, first ? 1 : 0);
    m_appSettings.sync();
    emit firstLaunchChanged(first);
}

int SettingsCore::getLastActiveTabIndex() const {
    return m_appSettings.value(kLastActiveTabIndex, 1).toInt();
}

void SettingsCore::setLastActiveTabIndex(int index) {
    if (getLastActiveTabIndex() == index)
        return;
    m_appSettings.setValue(kLastActiveTabIndex, index);
    m_appSettings.sync();
    emit lastActiveTabIndexChanged();
}

bool SettingsCore::getDisplayDeviceCheckConfirmation() const {
    return m_appSettings.value(kDisplayDeviceCheckConfirmation, 1).toInt() != 0;
}

void SettingsCore::setDisplayDeviceCheckConfirmation(bool display) {
    if (getDisplayDeviceCheckConfirmation() == display)
        return;
    m_appSettings.setValue(kDisplayDeviceCheckConfirmation, display);
    m_appSettings.sync();
    emit showVerifyDeviceConfirmationChanged(display);
}

// --- Save, undo, reset and reload

void SettingsCore::save() {
    Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    // The copy belongs to the job; a job dropped on the way frees it with the lambda.
    auto owner = std::shared_ptr<SettingsCore>(new SettingsCore(*this),
                                               [](SettingsCore *object) { object->deleteLater(); });
    const bool notedPrivacyMode = m_privacyMode;
    const int notedRetention = m_callHistoryRetentionDays;
    emit autoStartChanged();
    if (!SettingsModel::getInstance() || !m_bridge || !m_bridge->tryLock())
        return;
    m_bridge->unlock();
    auto bridge = m_bridge;
    m_bridge->invokeToModel([this, owner, bridge, notedPrivacyMode, notedRetention]() {
        Thread::mustBeInTavrelThread(log().arg(u"save job"_s));
        const auto model = SettingsModel::getInstance();
        const bool written = owner->writeIntoModel(model);
        // Most setters only change the configuration in memory: write it out now, so that a
        // save the user was told about survives the program stopping. A failed write is a
        // failed save.
        const bool ok = model && model->syncConfig() && written;
        bridge->invokeToCore([this, ok, notedPrivacyMode, notedRetention]() {
            setIsSaved(ok && m_privacyMode == notedPrivacyMode && m_callHistoryRetentionDays == notedRetention);
            if (ok)
                emit saved();
            else
                Utils::showInformationPopup(
                    QCoreApplication::translate("", "Settings could not be saved"),
                    QCoreApplication::translate("", "Check that the profile is writable and try saving again."),
                    false);
        });
    });
}

bool SettingsCore::writeIntoModel(std::shared_ptr<SettingsModel> model) const {
    Thread::mustBeInTavrelThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    if (!model)
        return false;
    model->setVfsEnabled(m_vfsEnabled);
    const bool privacyOk = model->setPrivacyMode(m_privacyMode);
    const bool retentionOk = model->setCallHistoryRetentionDays(m_callHistoryRetentionDays);
    model->setVideoEnabled(m_videoEnabled);
    model->setEchoCancellationEnabled(m_echoCancellationEnabled);
    model->setHidEnabled(m_hidEnabled);
    model->setNoiseSuppressionEnabled(m_noiseSuppressionEnabled);
    model->setAutomaticallyRecordCallsEnabled(m_automaticallyRecordCallsEnabled);
    model->setAutoAnswerEnabled(m_autoAnswerEnabled);
    model->setConfirmClickToCall(m_confirmClickToCall);
    model->setKeepCallViewInBackground(m_keepCallViewInBackground);
    model->setHideMyNumberDefault(m_hideMyNumberDefault);
    model->setAutoDownloadReceivedFiles(m_autoDownloadReceivedFiles);
    model->setDisplayNotificationContent(m_displayNotificationContent);
    model->setRingerDevice(m_ringerDevice);
    model->setCaptureDevice(m_captureDevice);
    model->setPlaybackDevice(m_playbackDevice);
    model->setRingtone(m_ringtonePath);
    model->setDefaultConferenceLayout(TavrelEnums::toTavrel(TavrelEnums::ConferenceLayout(idOf(m_conferenceLayout))));
    model->setDefaultMediaEncryption(TavrelEnums::toTavrel(TavrelEnums::MediaEncryption(idOf(m_mediaEncryption))));
    model->setMediaEncryptionMandatory(m_mediaEncryptionMandatory);
    model->setCreateEndToEndEncryptedMeetingsAndGroupCalls(m_createEndToEndEncryptedMeetingsAndGroupCalls);
    model->setCaptureGain(m_captureGain);
    model->setPlaybackGain(m_playbackGain);
    model->setVideoDevice(m_videoDevice);
    model->setLogsEnabled(m_logsEnabled);
    model->setFullLogsEnabled(m_fullLogsEnabled);
    const bool consentOk = model->setCrashReporterEnabled(m_crashReporterEnabled);
    model->setDisableChatFeature(m_disableChatFeature);
    model->setHideNotificationCounter(m_hideNotificationCounter);
    model->setShowPastMeetings(m_showPastMeetings);
    model->setDisableBroadcastFeature(m_disableBroadcastFeature);
    model->setDisableCallForward(m_disableCallForward);
    model->setHideSettings(m_hideSettings);
    model->setHideAccountSettings(m_hideAccountSettings);
    model->setHideFps(m_hideFps);
    model->setDisableCallRecordings(m_disableCallRecordings);
    model->setAssistantHideCreateAccount(m_assistantHideCreateAccount);
    model->setAssistantDisableQrCode(m_assistantDisableQrCode);
    model->setAssistantHideThirdPartyAccount(m_assistantHideThirdPartyAccount);
    model->setHideSipAddresses(m_hideSipAddresses);
    model->setDarkModeAllowed(m_darkModeAllowed);
    model->setMaxAccount(m_maxAccount);
    model->setAssistantGoDirectlyToThirdPartySipAccountLogin(m_assistantGoDirectlyToThirdPartySipAccountLogin);
    model->setAssistantThirdPartySipAccountDomain(m_assistantThirdPartySipAccountDomain);
    model->setAssistantThirdPartySipAccountTransport(m_assistantThirdPartySipAccountTransport);
    model->setExitOnClose(m_exitOnClose);
    model->setSyncLdapContacts(m_syncLdapContacts);
    model->setIpv6Enabled(m_ipv6Enabled);
    model->setAutoFailover(m_autoFailover);
    model->setAutoStart(m_autoStart);
    model->setConfigLocale(m_configLocale);
    model->setDownloadFolder(m_downloadFolder);
    model->setCallForwardToAddress(m_callForwardToAddress);
    return privacyOk && retentionOk && consentOk;
}

void SettingsCore::undo() {
    Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    if (!SettingsModel::getInstance() || !m_bridge || !m_bridge->tryLock())
        return;
    m_bridge->unlock();
    auto copy = std::shared_ptr<SettingsCore>(new SettingsCore(*this),
                                              [](SettingsCore *object) { object->deleteLater(); });
    auto bridge = m_bridge;
    m_bridge->invokeToModel([this, copy, bridge]() {
        copy->writeFromModel(SettingsModel::getInstance());
        bridge->invokeToCore([this, copy]() { reset(*copy); });
    });
}

void SettingsCore::reset(const SettingsCore &other) {
    Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    setVfsEnabled(other.m_vfsEnabled);
    setPrivacyMode(other.m_privacyMode);
    setHideMyNumberDefault(other.m_hideMyNumberDefault);
    setCallHistoryRetentionDays(other.m_callHistoryRetentionDays);
    setVideoEnabled(other.m_videoEnabled);
    setEchoCancellationEnabled(other.m_echoCancellationEnabled);
    setHidEnabled(other.m_hidEnabled);
    setNoiseSuppressionEnabled(other.m_noiseSuppressionEnabled);
    setAutomaticallyRecordCallsEnabled(other.m_automaticallyRecordCallsEnabled);
    setAutoAnswerEnabled(other.m_autoAnswerEnabled);
    setAutoAnswerActive(other.m_autoAnswerActive);
    setConfirmClickToCall(other.m_confirmClickToCall);
    setKeepCallViewInBackground(other.m_keepCallViewInBackground);
    setRingtone(other.m_ringtonePath);
    m_appliedKeepCallViewInBackground = other.m_appliedKeepCallViewInBackground;
    setAutoDownloadReceivedFiles(other.m_autoDownloadReceivedFiles);
    setDisplayNotificationContent(other.m_displayNotificationContent);
    setCaptureDevices(other.m_captureDevices);
    setPlaybackDevices(other.m_playbackDevices);
    setRingerDevices(other.m_ringerDevices);
    setCaptureDevice(other.m_captureDevice, false);
    setPlaybackDevice(other.m_playbackDevice);
    setRingerDevice(other.m_ringerDevice);
    setConferenceLayouts(other.m_conferenceLayouts);
    setConferenceLayout(other.m_conferenceLayout);
    setMediaEncryptions(other.m_mediaEncryptions);
    setMediaEncryption(other.m_mediaEncryption);
    setMediaEncryptionMandatory(other.m_mediaEncryptionMandatory);
    setCreateEndToEndEncryptedMeetingsAndGroupCalls(other.m_createEndToEndEncryptedMeetingsAndGroupCalls);
    setCaptureGain(other.m_captureGain);
    setPlaybackGain(other.m_playbackGain);
    setLastDialedNumberFromModel(other.m_lastDialedNumber);
    setVideoDevice(other.m_videoDevice);
    setVideoDevices(other.m_videoDevices);
    setLogsEnabled(other.m_logsEnabled);
    setFullLogsEnabled(other.m_fullLogsEnabled);
    setCrashReporterEnabled(other.m_crashReporterEnabled);
    setLogsFolder(other.m_logsFolder);
    setDndEnabled(other.m_dnd);
    emit setDisableChatFeature(other.m_disableChatFeature);
    emit setHideNotificationCounter(other.m_hideNotificationCounter);
    setDisableMeetingsFeature(other.m_disableMeetingsFeature);
    setShowPastMeetings(other.m_showPastMeetings);
    emit setDisableBroadcastFeature(other.m_disableBroadcastFeature);
    emit setDisableCallForward(other.m_disableCallForward);
    emit setHideSettings(other.m_hideSettings);
    emit setHideAccountSettings(other.m_hideAccountSettings);
    setHideFps(other.m_hideFps);
    emit setDisableCallRecordings(other.m_disableCallRecordings);
    emit setAssistantHideCreateAccount(other.m_assistantHideCreateAccount);
    emit setAssistantDisableQrCode(other.m_assistantDisableQrCode);
    emit setAssistantHideThirdPartyAccount(other.m_assistantHideThirdPartyAccount);
    emit setHideSipAddresses(other.m_hideSipAddresses);
    emit setDarkModeAllowed(other.m_darkModeAllowed);
    emit setMaxAccount(other.m_maxAccount);
    emit setAssistantGoDirectlyToThirdPartySipAccountLogin(other.m_assistantGoDirectlyToThirdPartySipAccountLogin);
    emit setAssistantThirdPartySipAccountDomain(other.m_assistantThirdPartySipAccountDomain);
    emit setAssistantThirdPartySipAccountTransport(other.m_assistantThirdPartySipAccountTransport);
    emit setExitOnClose(other.m_exitOnClose);
    emit setSyncLdapContacts(other.m_syncLdapContacts);
    setCardDAVMinCharForResearch(other.m_cardDAVMinCharForResearch);
    setIpv6Enabled(other.m_ipv6Enabled);
    setAutoFailover(other.m_autoFailover);
    setAutoStart(other.m_autoStart);
    emit setConfigLocale(other.m_configLocale);
    setDownloadFolder(other.m_downloadFolder);
    setCallToneIndicationsEnabled(other.m_callToneIndicationsEnabled);
    setCallForwardToAddress(other.m_callForwardToAddress);
}

void SettingsCore::reloadSettings() {
    Thread::mustBeInTavrelThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    auto model = SettingsModel::getInstance();
    if (!model || !m_bridge)
        return;
    // A fresh mirror reads the model exactly as construction does; it is only a carrier.
    auto fresh = std::shared_ptr<SettingsCore>(new SettingsCore(), [](SettingsCore *object) { object->deleteLater(); });
    const AccountRule rule = readAccountRule(model, model->getDefaultDomain());
    m_bridge->invokeToCore([this, fresh, rule]() { applyReload(*fresh, rule); });
}

void SettingsCore::applyReload(const SettingsCore &fresh, const AccountRule &rule) {
    Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    setVfsEnabled(fresh.m_vfsEnabled);
    setPrivacyMode(fresh.m_privacyMode);
    setHideMyNumberDefault(fresh.m_hideMyNumberDefault);
    setCallHistoryRetentionDays(fresh.m_callHistoryRetentionDays);
    setVideoEnabled(fresh.m_videoEnabled);
    setEchoCancellationEnabled(fresh.m_echoCancellationEnabled);
    setNoiseSuppressionEnabled(fresh.m_noiseSuppressionEnabled);
    setAutoDownloadReceivedFiles(fresh.m_autoDownloadReceivedFiles);
    setDisplayNotificationContent(fresh.m_displayNotificationContent);
    setAutomaticallyRecordCallsEnabled(fresh.m_automaticallyRecordCallsEnabled);
    setAutoAnswerEnabled(fresh.m_autoAnswerEnabled);
    setAutoAnswerActive(fresh.m_autoAnswerEnabled);
    setConfirmClickToCall(fresh.m_confirmClickToCall);
    setKeepCallViewInBackground(fresh.m_keepCallViewInBackground);
    m_appliedKeepCallViewInBackground = fresh.m_appliedKeepCallViewInBackground;
    setRingtone(fresh.m_ringtonePath);
    setIpv6Enabled(fresh.m_ipv6Enabled);
    setAutoFailover(fresh.m_autoFailover);
    setAutoStart(fresh.m_autoStart);
    setHideFps(fresh.m_hideFps);
    setCaptureDevices(fresh.m_captureDevices);
    setPlaybackDevices(fresh.m_playbackDevices);
    setRingerDevices(fresh.m_ringerDevices);
    setCaptureDevice(fresh.m_captureDevice, false);
    setPlaybackDevice(fresh.m_playbackDevice);
    setRingerDevice(fresh.m_ringerDevice);
    setConferenceLayout(fresh.m_conferenceLayout);
    setMediaEncryption(fresh.m_mediaEncryption);
    setMediaEncryptionMandatory(fresh.m_mediaEncryptionMandatory);
    setCreateEndToEndEncryptedMeetingsAndGroupCalls(fresh.m_createEndToEndEncryptedMeetingsAndGroupCalls);
    setCaptureGain(fresh.m_captureGain);
    setPlaybackGain(fresh.m_playbackGain);
    setVideoDevice(fresh.m_videoDevice);
    setVideoDevices(fresh.m_videoDevices);
    setLogsEnabled(fresh.m_logsEnabled);
    setFullLogsEnabled(fresh.m_fullLogsEnabled);
    setCrashReporterEnabled(fresh.m_crashReporterEnabled);
    setLogsFolder(fresh.m_logsFolder);
    m_logsEmail = fresh.m_logsEmail;
    setDndEnabled(fresh.m_dnd);
    setDisableMeetingsFeature(rule.modelDisableMeetingsFeature);
    m_defaultDomain = fresh.m_defaultDomain;
    if (rule.showAccountDevices)
        setShowAccountDevices(*rule.showAccountDevices);
    setDisableMeetingsFeature(rule.disableMeetingsFeature);
    m_emojiFont = fresh.m_emojiFont;
    m_textMessageFont = fresh.m_textMessageFont;
    emit setDisableChatFeature(fresh.m_disableChatFeature);
    emit setHideNotificationCounter(fresh.m_hideNotificationCounter);
    setShowPastMeetings(fresh.m_showPastMeetings);
    emit setDisableBroadcastFeature(fresh.m_disableBroadcastFeature);
    emit setDisableCallForward(fresh.m_disableCallForward);
    emit setHideSettings(fresh.m_hideSettings);
    emit setHideAccountSettings(fresh.m_hideAccountSettings);
    emit setDisableCallRecordings(fresh.m_disableCallRecordings);
    emit setAssistantHideCreateAccount(fresh.m_assistantHideCreateAccount);
    emit setAssistantDisableQrCode(fresh.m_assistantDisableQrCode);
    emit setAssistantHideThirdPartyAccount(fresh.m_assistantHideThirdPartyAccount);
    emit setHideSipAddresses(fresh.m_hideSipAddresses);
    emit setDarkModeAllowed(fresh.m_darkModeAllowed);
    emit setMaxAccount(fresh.m_maxAccount);
    emit setAssistantGoDirectlyToThirdPartySipAccountLogin(fresh.m_assistantGoDirectlyToThirdPartySipAccountLogin);
    emit setAssistantThirdPartySipAccountDomain(fresh.m_assistantThirdPartySipAccountDomain);
    emit setAssistantThirdPartySipAccountTransport(fresh.m_assistantThirdPartySipAccountTransport);
    setAutoStart(fresh.m_autoStart);
    emit setExitOnClose(fresh.m_exitOnClose);
    emit setSyncLdapContacts(fresh.m_syncLdapContacts);
    emit setConfigLocale(fresh.m_configLocale);
    setDownloadFolder(fresh.m_downloadFolder);
    setCallToneIndicationsEnabled(fresh.m_callToneIndicationsEnabled);
    setCallForwardToAddress(fresh.m_callForwardToAddress);
    emit setThemeMainColor(fresh.m_themeMainColor);
    emit setThemeAboutPictureUrl(fresh.m_themeAboutPictureUrl);
}

// --- Actions

#define FORWARD_ACTION(Action)                                                                                     \
    void SettingsCore::Action() {                                                                                  \
        Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));                                         \
        if (m_bridge)                                                                                              \
            m_bridge->invokeToModel([]() { SettingsModel::getInstance()->Action(); });                             \
    }

FORWARD_ACTION(startEchoCancellerCalibration)
FORWARD_ACTION(accessCallSettings)
FORWARD_ACTION(closeCallSettings)
FORWARD_ACTION(sendLogs)
FORWARD_ACTION(cleanLogs)

#undef FORWARD_ACTION

// The level comes back through the model's micVolumeChanged.
void SettingsCore::updateMicVolume() {
    Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    if (m_bridge)
        m_bridge->invokeToModel([]() { SettingsModel::getInstance()->getMicVolume(); });
}

void SettingsCore::openLogsFolder() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_logsFolder));
}

void SettingsCore::exportLogsToDesktop() {
    Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    if (!m_bridge)
        return;
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + u'/' +
                         u"RururarEzov-logs-%1.zip"_s.arg(QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s));
    auto bridge = m_bridge;
    m_bridge->invokeToModel([this, bridge, path]() {
        const auto model = SettingsModel::getInstance();
        const bool ok = model && model->exportLogsToDesktop(path);
        bridge->invokeToCore([this, ok, path]() { emit logsExportFinished(ok, path); });
    });
}

void SettingsCore::sendDiagnostics() {
    Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    if (!m_bridge)
        return;
    auto bridge = m_bridge;
    m_bridge->invokeToModel([this, bridge]() {
        const auto coreModel = CoreModel::getInstance();
        const auto logger = coreModel ? coreModel->getLogger() : nullptr;
        const QString text = logger ? logger->getLogText() : QString();
        const auto model = SettingsModel::getInstance();
        const bool consent = model && model->getCrashReporterEnabled();
        // The upload waits for the service's flush: it runs on the pool, holding only the
        // bridge, so an answer for a mirror that is gone meanwhile is dropped.
        QThreadPool::globalInstance()->start([this, bridge, text, consent]() {
            const bool sent = SentryReporter::uploadDiagnosticsText(text, SentryReporter::applicationOptions(consent));
            bridge->invokeToCore([this, sent]() {
                const QString message =
                    sent ? QCoreApplication::translate("", "The local diagnostics queue was processed. Receipt is not "
                                                           "confirmed.")
                         : QCoreApplication::translate("", "Diagnostics could not be sent. Copy the logs to your "
                                                           "desktop and email them to support.");
                emit diagnosticsUploadTerminated(sent, message);
            });
        });
    });
}

// --- Wiring across the settings bridge

void SettingsCore::setSelf(QSharedPointer<SettingsCore> me) {
    Thread::mustBeInTavrelThread(getClassName());
    auto model = SettingsModel::getInstance();
    if (!model)
        return;
    m_bridge = Bridge::create(me, model);
    wireRequests(model.get());
    wireModelSignals();
    wireCoreModelEvents();
}

void SettingsCore::wireRequests(SettingsModel *model) {
    auto bridge = m_bridge;
    // A request property: the request goes to the model setter of the same name; the model's
    // confirmation stores the value here when it differs. Neither side touches isSaved.
#define REQUEST_PROPERTY(Type, Name, member)                                                                       \
    bridge->connectFromCore(&SettingsCore::set##Name, [bridge, model](const Type &value) {                         \
        bridge->invokeToModel([model, value]() { model->set##Name(value); });                                      \
    });                                                                                                            \
    bridge->connectFromModel(&SettingsModel::member##Changed, [this, bridge](Type value) {                         \
        bridge->invokeToCore([this, value]() {                                                                     \
            if (m_##member == value)                                                                               \
                return;                                                                                            \
            m_##member = value;                                                                                    \
            emit member##Changed();                                                                                \
        });                                                                                                        \
    });

    REQUEST_PROPERTY(bool, DisableChatFeature, disableChatFeature)
    REQUEST_PROPERTY(bool, HideNotificationCounter, hideNotificationCounter)
    REQUEST_PROPERTY(bool, DisableBroadcastFeature, disableBroadcastFeature)
    REQUEST_PROPERTY(bool, DisableCallForward, disableCallForward)
    REQUEST_PROPERTY(bool, HideSettings, hideSettings)
    REQUEST_PROPERTY(bool, HideAccountSettings, hideAccountSettings)
    REQUEST_PROPERTY(bool, DisableCallRecordings, disableCallRecordings)
    REQUEST_PROPERTY(bool, AssistantHideCreateAccount, assistantHideCreateAccount)
    REQUEST_PROPERTY(bool, AssistantDisableQrCode, assistantDisableQrCode)
    REQUEST_PROPERTY(bool, AssistantHideThirdPartyAccount, assistantHideThirdPartyAccount)
    REQUEST_PROPERTY(bool, HideSipAddresses, hideSipAddresses)
    REQUEST_PROPERTY(bool, DarkModeAllowed, darkModeAllowed)
    REQUEST_PROPERTY(int, MaxAccount, maxAccount)
    REQUEST_PROPERTY(bool, AssistantGoDirectlyToThirdPartySipAccountLogin, assistantGoDirectlyToThirdPartySipAccountLogin)
    REQUEST_PROPERTY(QString, AssistantThirdPartySipAccountDomain, assistantThirdPartySipAccountDomain)
    REQUEST_PROPERTY(QString, AssistantThirdPartySipAccountTransport, assistantThirdPartySipAccountTransport)
    REQUEST_PROPERTY(bool, ExitOnClose, exitOnClose)
    REQUEST_PROPERTY(bool, SyncLdapContacts, syncLdapContacts)
    REQUEST_PROPERTY(QString, ConfigLocale, configLocale)
    REQUEST_PROPERTY(QString, ThemeAboutPictureUrl, themeAboutPictureUrl)
    REQUEST_PROPERTY(QString, ThemeMainColor, themeMainColor)
#undef REQUEST_PROPERTY

    // Immediate requests: the model is fetched when the job runs.
    bridge->connectFromCore(&SettingsCore::lSetLastDialedNumber, [bridge](QString number) {
        bridge->invokeToModel([number]() { SettingsModel::getInstance()->setLastDialedNumber(number); });
    });
    bridge->connectFromCore(&SettingsCore::lSetConferenceLayout, [this, bridge](QVariantMap layout) {
        const auto sdkLayout = TavrelEnums::toTavrel(TavrelEnums::ConferenceLayout(idOf(layout)));
        bridge->invokeToModel([this, sdkLayout]() {
            m_requestApplied = true;
            SettingsModel::getInstance()->setDefaultConferenceLayout(sdkLayout);
        });
    });
    bridge->connectFromCore(&SettingsCore::lEnableDnd, [bridge](bool value) {
        bridge->invokeToModel([value]() { SettingsModel::getInstance()->enableDnd(value); });
    });
    // The four audio requests and the camera raise the request-applied flag before the model
    // call, so that the confirmation leaves the mirror saved.
#define FLAGGED_REQUEST(signal, Type, modelSetter)                                                                 \
    bridge->connectFromCore(&SettingsCore::signal, [this, bridge](Type value) {                                    \
        bridge->invokeToModel([this, value]() {                                                                    \
            m_requestApplied = true;                                                                               \
            SettingsModel::getInstance()->modelSetter(value);                                                      \
        });                                                                                                        \
    });
    FLAGGED_REQUEST(lSetCaptureDevice, QVariantMap, setCaptureDevice)
    FLAGGED_REQUEST(lSetPlaybackDevice, QVariantMap, setPlaybackDevice)
    FLAGGED_REQUEST(lSetPlaybackGain, float, setPlaybackGain)
    FLAGGED_REQUEST(lSetCaptureGain, float, setCaptureGain)
    FLAGGED_REQUEST(lSetVideoDevice, QString, setVideoDevice)
#undef FLAGGED_REQUEST
}

void SettingsCore::wireModelSignals() {
    auto bridge = m_bridge;
    // A model change reaches the named mirror setter on the GUI thread.
#define TO_SETTER(signal, Type, setter)                                                                            \
    bridge->connectFromModel(&SettingsModel::signal, [this, bridge](Type value) {                                  \
        bridge->invokeToCore([this, value]() { setter(value); });                                                  \
    });

    TO_SETTER(autoFailoverChanged, bool, setAutoFailover)                       // row 2
    TO_SETTER(hidEnabledChanged, bool, setHidEnabled)                           // row 6
    TO_SETTER(ipv6EnabledChanged, bool, setIpv6Enabled)                         // row 8
    TO_SETTER(autoDownloadReceivedFilesChanged, bool, setAutoDownloadReceivedFiles) // row 12
    TO_SETTER(playbackDeviceChanged, QVariantMap, setPlaybackDevice)            // row 21
    TO_SETTER(ringerDeviceChanged, QVariantMap, setRingerDevice)                // row 22
    TO_SETTER(playbackGainChanged, float, setPlaybackGainFromModel)             // row 23
    TO_SETTER(captureGainChanged, float, setCaptureGainFromModel)               // row 24
    TO_SETTER(captureDevicesChanged, QVariantList, setCaptureDevices)           // row 27
    TO_SETTER(playbackDevicesChanged, QVariantList, setPlaybackDevices)         // row 28
    TO_SETTER(ringerDevicesChanged, QVariantList, setRingerDevices)             // row 29
    TO_SETTER(ringtoneChanged, QString, setRingtone)                            // row 30
    TO_SETTER(videoDeviceChanged, QString, setVideoDevice)                      // row 32
    TO_SETTER(videoDevicesChanged, QStringList, setVideoDevices)                // row 37
    TO_SETTER(vfsEnabledChanged, bool, setVfsEnabled)                           // row 3
    TO_SETTER(videoEnabledChanged, bool, setVideoEnabled)                       // row 4
    TO_SETTER(echoCancellationEnabledChanged, bool, setEchoCancellationEnabled) // row 5
    TO_SETTER(noiseSuppressionEnabledChanged, bool, setNoiseSuppressionEnabled) // row 7
    TO_SETTER(callForwardToAddressChanged, QString, setCallForwardToAddress)    // row 9
    TO_SETTER(hideFpsChanged, bool, setHideFps)                                 // row 10
    TO_SETTER(displayNotificationContentChanged, bool, setDisplayNotificationContent)           // row 13
    TO_SETTER(downloadFolderChanged, QString, setDownloadFolder)                                // row 14
    TO_SETTER(automaticallyRecordCallsEnabledChanged, bool, setAutomaticallyRecordCallsEnabled) // row 15
    TO_SETTER(confirmClickToCallChanged, bool, setConfirmClickToCall)                           // row 17
    TO_SETTER(lastDialedNumberChanged, QString, setLastDialedNumberFromModel)                   // row 25
    TO_SETTER(createEndToEndEncryptedMeetingsAndGroupCallsChanged, bool,
              setCreateEndToEndEncryptedMeetingsAndGroupCalls)                                  // row 36
    TO_SETTER(logsEnabledChanged, bool, setLogsEnabled)                                         // row 38
    TO_SETTER(crashReporterEnabledChanged, bool, setCrashReporterEnabled)                       // row 39
    TO_SETTER(fullLogsEnabledChanged, bool, setFullLogsEnabled)                                 // row 40
    TO_SETTER(dndChanged, bool, setDndEnabled)                                                  // row 41
    TO_SETTER(cardDAVMinCharResearchChanged, int, setCardDAVMinCharForResearch)                 // row 42
#undef TO_SETTER

    // Row 1: stored and announced every time.
    bridge->connectFromModel(&SettingsModel::captureGraphRunningChanged, [this, bridge](bool running) {
        bridge->invokeToCore([this, running]() {
            m_captureGraphRunning = running;
            emit captureGraphRunningChanged(running);
        });
    });
    // Row 19.
    bridge->connectFromModel(&SettingsModel::captureDeviceChanged, [this, bridge](QVariantMap device) {
        bridge->invokeToCore([this, device]() { setCaptureDevice(device, false); });
    });
    // Row 20: show the device actually in effect, saved, and the model's error.
    bridge->connectFromModel(&SettingsModel::setCaptureDeviceFailed, [this, bridge](QString error) {
        auto model = SettingsModel::getInstance();
        if (!model)
            return;
        const QVariantMap device = model->getCaptureDevice();
        bridge->invokeToCore([this, device, error]() {
            m_requestApplied = true;
            setCaptureDevice(device, true);
            // Without a catalogue the key itself would show: fall back to the English text.
            QString title = tr("info_popup_error_title");
            if (title == u"info_popup_error_title"_s)
                title = u"Error"_s;
            // No window: the main window, when the application has one.
            Utils::showInformationPopup(title, error, false);
        });
    });
    // Row 26: the level is announced, not stored.
    bridge->connectFromModel(&SettingsModel::micVolumeChanged, [this, bridge](float volume) {
        bridge->invokeToCore([this, volume]() { emit micVolumeChanged(volume); });
    });
    // Row 11: the setter announces nothing, so the change is announced here.
    bridge->connectFromModel(&SettingsModel::autoStartChanged, [this, bridge](bool value) {
        bridge->invokeToCore([this, value]() {
            const bool noted = m_autoStart;
            setAutoStart(value);
            if (noted != value)
                emit autoStartChanged();
        });
    });
    // Row 16.
    bridge->connectFromModel(&SettingsModel::autoAnswerEnabledChanged, [this, bridge](bool value) {
        bridge->invokeToCore([this, value]() {
            setAutoAnswerEnabled(value);
            setAutoAnswerActive(value);
        });
    });
    // Row 18.
    bridge->connectFromModel(&SettingsModel::keepCallViewInBackgroundChanged, [this, bridge](bool value) {
        bridge->invokeToCore([this, value]() {
            setKeepCallViewInBackground(value);
            m_appliedKeepCallViewInBackground = value;
        });
    });
    // Row 31: the effective switch, which also depends on the default account.
    bridge->connectFromModel(&SettingsModel::disableMeetingsFeatureChanged, [this, bridge]() {
        auto model = SettingsModel::getInstance();
        if (!model)
            return;
        auto coreModel = CoreModel::getInstance();
        auto core = coreModel ? coreModel->getCore() : nullptr;
        auto account = core ? core->getDefaultAccount() : nullptr;
        const auto params = account ? account->getParams() : nullptr;
        const bool disable =
            model->getDisableMeetingsFeature() || !params || !params->getAudioVideoConferenceFactoryAddress();
        bridge->invokeToCore([this, disable]() { setDisableMeetingsFeature(disable); });
    });
    // Row 33: the map is built on the GUI thread.
    bridge->connectFromModel(&SettingsModel::conferenceLayoutChanged, [this, bridge]() {
        auto model = SettingsModel::getInstance();
        if (!model)
            return;
        const auto layout = TavrelEnums::fromTavrel(model->getDefaultConferenceLayout());
        bridge->invokeToCore([this, layout]() { setConferenceLayout(TavrelEnums::toVariant(layout)); });
    });
    // Row 34: the map is built in the SDK thread.
    bridge->connectFromModel(&SettingsModel::mediaEncryptionChanged, [this, bridge]() {
        auto model = SettingsModel::getInstance();
        if (!model)
            return;
        const QVariantMap encryption = encryptionMap(model);
        bridge->invokeToCore([this, encryption]() { setMediaEncryption(encryption); });
    });
    // Row 35.
    bridge->connectFromModel(&SettingsModel::mediaEncryptionMandatoryChanged, [this, bridge]() {
        auto model = SettingsModel::getInstance();
        if (!model)
            return;
        const bool mandatory = model->getMediaEncryptionMandatory();
        bridge->invokeToCore([this, mandatory]() { setMediaEncryptionMandatory(mandatory); });
    });
    // Rows 43 to 46: stored and announced every time, never marking.
    bridge->connectFromModel(&SettingsModel::showPastMeetingsChanged, [this, bridge](bool value) {
        bridge->invokeToCore([this, value]() {
            m_showPastMeetings = value;
            emit showPastMeetingsChanged();
        });
    });
    bridge->connectFromModel(&SettingsModel::shortcutCountChanged, [this, bridge](int count) {
        bridge->invokeToCore([this, count]() {
            m_shortcutCount = count;
            emit shortcutCountChanged();
        });
    });
    bridge->connectFromModel(&SettingsModel::shortcutsChanged, [this, bridge](QVariantList shortcuts) {
        bridge->invokeToCore([this, shortcuts]() {
            m_shortcuts = shortcuts;
            emit shortcutsChanged();
        });
    });
    bridge->connectFromModel(&SettingsModel::callToneIndicationsEnabledChanged, [this, bridge](bool value) {
        bridge->invokeToCore([this, value]() {
            m_callToneIndicationsEnabled = value;
            emit callToneIndicationsEnabledChanged();
        });
    });
}

void SettingsCore::wireCoreModelEvents() {
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return;
    auto bridge = m_bridge;
    // Only the outcome of an upload is announced; an upload under way (0) is not.
    connect(
        coreModel.get(), &CoreModel::logCollectionUploadStateChanged, this,
        [this, bridge](const std::shared_ptr<tavrel::Core> &, tavrel::LogCollectionUploadState state,
                       const std::string &info) {
            if (state != tavrel::LogCollectionUploadState::Delivered &&
                state != tavrel::LogCollectionUploadState::NotDelivered)
                return;
            const bool delivered = state == tavrel::LogCollectionUploadState::Delivered;
            const QString text = Utils::coreStringToAppString(info);
            bridge->invokeToCore([this, delivered, text]() { emit logsUploadTerminated(delivered, text); });
        },
        Qt::DirectConnection);
    // The account devices show only for an account of the default domain, where an account
    // creator exists; the domain is compared on the GUI thread, with the mirror's own copy.
    connect(
        coreModel.get(), &CoreModel::defaultAccountChanged, this,
        [this, bridge](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &account) {
            const auto params = account ? account->getParams() : nullptr;
            const QString domain = params ? Utils::coreStringToAppString(params->getDomain()) : QString();
            const auto model = SettingsModel::getInstance();
            const bool creator = model && !model->getAccountCreatorUrl().isEmpty();
            bridge->invokeToCore([this, domain, creator]() {
                setShowAccountDevices(domain == m_defaultDomain ? creator : false);
            });
        },
        Qt::DirectConnection);
}
