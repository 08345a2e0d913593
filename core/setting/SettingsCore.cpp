// The settings mirror's life cycle: construction, first reading, saved state and Qt settings keys.
#include "SettingsCore.h"

#include "SettingsCorePrivate.h"
#include "model/core/CoreModel.h"
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;
using namespace SettingsCorePrivate;

DEFINE_ABSTRACT_OBJECT(SettingsCore)

namespace {

// Keys under which the values are stored: after a rename the old value is no longer found, and the
// getters below fall back to their default of 1.
const QString kFirstLaunch = u"firstLaunch"_s;
const QString kLastActiveTabIndex = u"lastActiveTabIndex"_s;
const QString kDisplayDeviceCheckConfirmation = u"displayDeviceCheckConfirmation"_s;

// The model's default layout, turned into the application's enum and then into the map form that
// m_conferenceLayout holds.
QVariantMap layoutMap(const std::shared_ptr<SettingsModel> &model) {
    return TavrelEnums::toVariant(TavrelEnums::fromTavrel(model->getDefaultConferenceLayout()));
}

} // namespace

// --- Life cycle

QSharedPointer<SettingsCore> SettingsCore::create() {
    // The last reference may be dropped in any thread. With deleteLater the object is destroyed by
    // the event loop of the thread it lives in, not in the middle of the caller's work.
    QSharedPointer<SettingsCore> core(new SettingsCore(), &QObject::deleteLater);
    core->setSelf(core);
    // An object can only be pushed to another thread from the one it lives in, so the move is made
    // here, by the constructing thread, before anyone else holds the object. Without an
    // application thread it stays where it was built.
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

// Must run in the SDK thread, as it reads the model directly; create then moves the finished
// object to the GUI thread. The order of the readings counts: the account rule needs the default
// domain that readEverything fills, and its result replaces the meetings switch read there.
SettingsCore::SettingsCore(QObject *parent) : QObject(parent) {
    Thread::mustBeInTavrelThread(getClassName());
    // The choices offered are fixed, not read from the model, and are set before the check for it,
    // so they are filled even when there is no model.
    m_conferenceLayouts = TavrelEnums::conferenceLayoutsToVariant(
        {TavrelEnums::ConferenceLayout::Grid, TavrelEnums::ConferenceLayout::ActiveSpeaker});
    m_mediaEncryptions = TavrelEnums::mediaEncryptionsToVariant({TavrelEnums::MediaEncryption::Srtp});
    auto model = SettingsModel::getInstance();
    if (!model)
        return;
    readEverything(model);
    // Taken after readEverything, so that it starts out equal to the path the object holds once
    // the model has been read.
    m_storedRingtonePath = m_ringtonePath;
    m_lockedSettings = lockedSettingsOf(model);
    const AccountRule rule = readAccountRule(model, m_defaultDomain);
    // Empty when there is no default account to judge by; the member then keeps the value it was
    // declared with.
    if (rule.showAccountDevices)
        m_showAccountDevices = *rule.showAccountDevices;
    m_disableMeetingsFeature = rule.disableMeetingsFeature;
}

// A QObject cannot be copied, so the base is built anew: no parent, no connections, and living in
// the calling thread. Values are taken member by member from the other object and the model is not
// asked, hence no check for the SDK thread. A new setting has to be added to this list, else a
// copy silently holds its declared default. The saved and saving flags are not carried over.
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

// Adds to writeFromModel the values which that method leaves alone, such as the theme, the fonts,
// the shortcuts and the default domain. The check for the SDK thread is the one made in
// writeFromModel.
void SettingsCore::readEverything(const std::shared_ptr<SettingsModel> &model) {
    // Comes first because it also reads the CardDAV minimum, which the last line here sets back to
    // 0; in the other order the model's value would stay.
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
    // The configured switch alone. During construction the account rule is worked out afterwards
    // and may turn it on.
    m_disableMeetingsFeature = model->getDisableMeetingsFeature();
    // Only construction keeps the CardDAV minimum at 0; undo copies refill it.
    m_cardDAVMinCharForResearch = 0;
}

// Overwrites the members with the model's values, unsaved edits included. The assignments are
// plain ones that emit no change signal, and neither the saved flag nor the values read only in
// readEverything are touched.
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
    // Copied from the member just read, so it must stay below that line, or it would take the
    // value from before this reading.
    m_autoAnswerActive = m_autoAnswerEnabled;
    // Read back as well: without it an unsaved edit of this switch would survive undo.
    m_confirmClickToCall = model->getConfirmClickToCall();
    m_keepCallViewInBackground = model->getKeepCallViewInBackground();
    // After a reading the applied value and the edited one are equal; they part only when one of
    // them is changed later.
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
    // Holds for a plain call of this method; readEverything replaces it with 0.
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

// Works out what the default account adds to the configured settings. It takes the default domain
// as an argument and returns its findings without changing a member, so the caller decides what to
// apply. It uses the SDK's core and account objects directly.
SettingsCore::AccountRule SettingsCore::readAccountRule(const std::shared_ptr<SettingsModel> &model,
                                                        const QString &defaultDomain) {
    AccountRule rule;
    // The configured switch is kept apart from the result, which the account may still turn on
    // below.
    rule.modelDisableMeetingsFeature = model->getDisableMeetingsFeature();
    rule.disableMeetingsFeature = rule.modelDisableMeetingsFeature;
    auto coreModel = CoreModel::getInstance();
    // Each step passes a null on, so a missing model, a missing core and a missing default account
    // all end in the one return below.
    auto core = coreModel ? coreModel->getCore() : nullptr;
    auto account = core ? core->getDefaultAccount() : nullptr;
    // Nothing to judge by: showAccountDevices stays unset, which differs from false, and the
    // meetings switch is the configured one.
    if (!account)
        return rule;
    const auto params = account->getParams();
    // Without parameters the account has no domain and no conference factory.
    const QString domain = params ? Utils::coreStringToAppString(params->getDomain()) : QString();
    // Both conditions are needed: with the default domain "example.org" and an account creator URL
    // set, an account on "example.org" gives true and one on "example.net" gives false.
    rule.showAccountDevices = domain == defaultDomain && !model->getAccountCreatorUrl().isEmpty();
    // The account can only disable meetings, never enable them: a configured true stays true,
    // while a configured false becomes true if the account has no audio/video conference factory
    // address.
    if (!rule.disableMeetingsFeature)
        rule.disableMeetingsFeature = !params || params->getAudioVideoConferenceFactoryAddress() == nullptr;
    return rule;
}

// --- Saved state

bool SettingsCore::isSaved() const {
    return m_isSaved;
}

void SettingsCore::setIsSaved(bool saved) {
    // The save's answer, or an edit since it was sent: nothing of the page is on its way any more.
    setSaving(false);
    // Only now may an unchanged flag end the call. If an edit comes while a save is on its way,
    // m_isSaved is already false and nothing changes here, but the saving flag had to be lowered
    // all the same.
    if (m_isSaved == saved)
        return;
    m_isSaved = saved;
    emit isSavedChanged(saved);
}

// Emits on a real change only, so setIsSaved can call it every time without waking the bindings.
void SettingsCore::setSaving(bool saving) {
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

// Marks the page unsaved unless the change is the one announced by m_requestApplied. The flag
// excuses a single change: with it raised, a first flag-aware call lowers it and returns, and a
// second marks the page unsaved.
void SettingsCore::markUnsavedOrLowerFlag(bool flagAware) {
    // The exchange reads and lowers the flag in one step, so two calls cannot both use it up.
    // Callers that are not flag-aware stop at the first condition and leave it raised.
    if (flagAware && m_requestApplied.exchange(false))
        return;
    setIsSaved(false);
}

// Takes the change signal as a member pointer, so it serves signals without arguments. Directly
// connected slots run before the page is marked unsaved, and so before the flag is looked at.
void SettingsCore::markChanged(void (SettingsCore::*changed)(), bool flagAware) {
    emit(this->*changed)();
    markUnsavedOrLowerFlag(flagAware);
}

// --- Qt settings keys

bool SettingsCore::getFirstLaunch() const {
    // A missing key reads as 1, so the answer is true until false has been stored.
    return m_appSettings.value(kFirstLaunch, 1).toInt() != 0;
}

void SettingsCore::setFirstLaunch(bool first) {
    // Compared with what the getter gives, default included: setting true while the key is missing
    // writes nothing and emits nothing.
    if (getFirstLaunch() == first)
        return;
    m_appSettings.setValue(kFirstLaunch, first ? 1 : 0);
    // Writes the value out now instead of at a later turn of the event loop, so it is kept even if
    // the application ends abruptly. The signal follows, and its slots already read the new value.
    m_appSettings.sync();
    emit firstLaunchChanged(first);
}

int SettingsCore::getLastActiveTabIndex() const {
    // With no stored index this is tab 1, not tab 0.
    return m_appSettings.value(kLastActiveTabIndex, 1).toInt();
}

void SettingsCore::setLastActiveTabIndex(int index) {
    // Switching to the tab already stored costs no write; with the key missing, that goes for
    // index 1.
    if (getLastActiveTabIndex() == index)
        return;
    m_appSettings.setValue(kLastActiveTabIndex, index);
    m_appSettings.sync();
    emit lastActiveTabIndexChanged();
}

bool SettingsCore::getDisplayDeviceCheckConfirmation() const {
    // A missing key counts as 1, so the confirmation is on by default.
    return m_appSettings.value(kDisplayDeviceCheckConfirmation, 1).toInt() != 0;
}

void SettingsCore::setDisplayDeviceCheckConfirmation(bool display) {
    if (getDisplayDeviceCheckConfirmation() == display)
        return;
    m_appSettings.setValue(kDisplayDeviceCheckConfirmation, display);
    m_appSettings.sync();
    emit showVerifyDeviceConfirmationChanged(display);
}
