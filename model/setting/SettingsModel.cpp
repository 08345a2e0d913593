#include "SettingsModel.h"

#include "PrivacyConfig.h"
#include "sdk/Factory.h"
#include "tool/Utils.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "tool/thread/Thread.h"
#include "tool/zip/ZipFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSysInfo>

DEFINE_ABSTRACT_OBJECT(SettingsModel)

const std::string SettingsModel::UiSection = "ui";
const std::string SettingsModel::AppSection = "app";
const std::string SettingsModel::CardDAVSection = "carddav_0";
std::shared_ptr<SettingsModel> SettingsModel::gSettingsModel;

namespace {

// The SIP domain offered when the configuration names none.
const QString kDefaultSipDomain = QStringLiteral("sip.rururarezov.net");
// Where users are told to send their exported logs when the configuration names no address.
const QString kDefaultLogsEmail = QStringLiteral("support@rururarezov.net");

const std::string kEdgesSection = "edges";
const std::string kMiscSection = "misc";
const std::string kAutoFailover = "auto_failover";

QString sLog() {
    return QStringLiteral("[%1]: %2").arg(QString::fromUtf8(SettingsModel::gClassName));
}

std::string toStd(const QString &text) {
    return text.toStdString();
}

QString fromStd(const std::string &text) {
    return QString::fromStdString(text);
}

// A section counts as a shortcut when its name, split at every "_" with empty parts kept,
// has at least two parts and the first is "shortcut" in any letter case.
bool isShortcutSection(const std::string &name, int *id = nullptr) {
    const QStringList parts = fromStd(name).split(u'_', Qt::KeepEmptyParts);
    if (parts.size() < 2 || parts.first().compare(u"shortcut", Qt::CaseInsensitive) != 0)
        return false;
    if (id) {
        bool ok = false;
        const int value = parts.at(1).toInt(&ok, 10);
        *id = ok ? value : 0;
    }
    return true;
}

} // namespace

// --- Life cycle

std::shared_ptr<SettingsModel> SettingsModel::create(const std::shared_ptr<tavrel::Core> &core) {
    if (gSettingsModel)
        return gSettingsModel;
    // The constructor runs to its end before the singleton is published.
    auto model = Utils::makeQObject_ptr<SettingsModel>(core);
    gSettingsModel = model;
    return model;
}

std::shared_ptr<SettingsModel> SettingsModel::getInstance() {
    return gSettingsModel;
}

void SettingsModel::releaseInstance() {
    gSettingsModel.reset();
}

SettingsModel::SettingsModel(const std::shared_ptr<tavrel::Core> &core, QObject *parent)
    : QObject(parent), m_core(core), m_config(core ? core->getConfig() : nullptr) {
    checkThread(Q_FUNC_INFO);
    fixMaxAccount();
    emit disableMeetingsFeatureChanged();
}

SettingsModel::~SettingsModel() {
    checkThread(Q_FUNC_INFO);
    m_config.reset();
}

void SettingsModel::checkThread(const char *function) const {
    Thread::mustBeInTavrelThread(log().arg(QLatin1String(function)));
}

void SettingsModel::fixMaxAccount() {
    if (m_config && m_config->getInt(UiSection, "max_account", 0) == 0)
        m_config->setInt(UiSection, "max_account", 1);
}

void SettingsModel::handleGlobalStateChanged(tavrel::GlobalState state) {
    checkThread(Q_FUNC_INFO);
    if (state == tavrel::GlobalState::On)
        notifyConfigReady();
}

void SettingsModel::handleConfiguringStatus(tavrel::ConfiguringState state) {
    checkThread(Q_FUNC_INFO);
    if (state != tavrel::ConfiguringState::Successful)
        return;
    if (auto core = m_core.lock())
        m_config = core->getConfig();
    fixMaxAccount();
    notifyConfigReady();
}

void SettingsModel::handleDefaultAccountChanged() {
    checkThread(Q_FUNC_INFO);
    emit disableMeetingsFeatureChanged();
}

void SettingsModel::notifyConfigReady() {
    emit privacyModeChanged(getPrivacyMode());
    emit callHistoryRetentionDaysChanged(getCallHistoryRetentionDays());
    emit autoFailoverChanged(getAutoFailover());
    emit disableChatFeatureChanged(getDisableChatFeature());
    emit hideNotificationCounterChanged(getHideNotificationCounter());
    emit disableMeetingsFeatureChanged();
    emit hideSettingsChanged(getHideSettings());
    emit hideAccountSettingsChanged(getHideAccountSettings());
    emit hideFpsChanged(getHideFps());
    emit disableCallRecordingsChanged(getDisableCallRecordings());
    emit assistantHideCreateAccountChanged(getAssistantHideCreateAccount());
    emit assistantDisableQrCodeChanged(getAssistantDisableQrCode());
    emit assistantHideThirdPartyAccountChanged(getAssistantHideThirdPartyAccount());
    emit hideSipAddressesChanged(getHideSipAddresses());
    emit darkModeAllowedChanged(getDarkModeAllowed());
    emit assistantGoDirectlyToThirdPartySipAccountLoginChanged(getAssistantGoDirectlyToThirdPartySipAccountLogin());
    emit assistantThirdPartySipAccountDomainChanged(getAssistantThirdPartySipAccountDomain());
    emit assistantThirdPartySipAccountTransportChanged(getAssistantThirdPartySipAccountTransport());
    emit autoStartChanged(getAutoStart());
    emit exitOnCloseChanged(getExitOnClose());
    emit syncLdapContactsChanged(getSyncLdapContacts());
    emit configLocaleChanged(getConfigLocale());
    emit downloadFolderChanged(getDownloadFolder());
    emit shortcutCountChanged(getShortcutCount());
    emit shortcutsChanged(getShortcuts());
    emit usernameOnlyForLdapLookupsInCallsChanged(getUsernameOnlyForLdapLookupsInCalls());
    emit usernameOnlyForCardDAVLookupsInCallsChanged(getUsernameOnlyForCardDAVLookupsInCalls());
    emit themeMainColorChanged(getThemeMainColor());
    emit themeAboutPictureUrlChanged(getThemeAboutPictureUrl());
}

// --- Locks and helpers

bool SettingsModel::isReadOnly(const std::string &section, const std::string &key) const {
    return m_config && m_config->hasEntry(section, key + "/readonly");
}

std::string SettingsModel::getEntryFullName(const std::string &section, const std::string &key) const {
    checkThread(Q_FUNC_INFO);
    return isReadOnly(section, key) ? key + "/readonly" : key;
}

bool SettingsModel::readBool(const std::string &section, const std::string &key, bool defaultValue) const {
    return m_config ? m_config->getInt(section, key, defaultValue ? 1 : 0) != 0 : defaultValue;
}

QString SettingsModel::readString(const std::string &section, const std::string &key,
                                  const QString &defaultValue) const {
    return m_config ? fromStd(m_config->getString(section, key, toStd(defaultValue))) : defaultValue;
}

void SettingsModel::writeBoolOnChange(const std::string &section, const std::string &key, bool value, bool current,
                                      void (SettingsModel::*changed)(bool)) {
    if (value == current || !m_config)
        return;
    m_config->setInt(section, key, value ? 1 : 0);
    emit(this->*changed)(value);
}

void SettingsModel::writeStringOnChange(const std::string &section, const std::string &key, const QString &value,
                                        const QString &current, void (SettingsModel::*changed)(QString)) {
    if (value == current || !m_config)
        return;
    m_config->setString(section, key, toStd(value));
    emit(this->*changed)(value);
}

// A boolean key whose getter and setter both check the thread and whose setter emits on
// change: most settings are of this kind.
#define BOOL_ON_CHANGE(Name, changed, section, key, defaultValue)                                                  \
    bool SettingsModel::get##Name() const {                                                                        \
        checkThread(Q_FUNC_INFO);                                                                                  \
        return readBool(section, key, defaultValue);                                                               \
    }                                                                                                              \
    void SettingsModel::set##Name(bool value) {                                                                    \
        checkThread(Q_FUNC_INFO);                                                                                  \
        writeBoolOnChange(section, key, value, get##Name(), &SettingsModel::changed);                              \
    }

// The same for a text key.
#define STRING_ON_CHANGE(Name, changed, section, key, defaultValue)                                                \
    QString SettingsModel::get##Name() const {                                                                     \
        checkThread(Q_FUNC_INFO);                                                                                  \
        return readString(section, key, defaultValue);                                                             \
    }                                                                                                              \
    void SettingsModel::set##Name(const QString &value) {                                                          \
        checkThread(Q_FUNC_INFO);                                                                                  \
        writeStringOnChange(section, key, value, get##Name(), &SettingsModel::changed);                            \
    }

// --- Interface and features

BOOL_ON_CHANGE(DisableChatFeature, disableChatFeatureChanged, UiSection, "disable_chat_feature", true)

bool SettingsModel::getDisableMeetingsFeature() const {
    return readBool(UiSection, "disable_meetings_feature", true);
}
void SettingsModel::setDisableMeetingsFeature(bool value) {
    if (m_config)
        m_config->setInt(UiSection, "disable_meetings_feature", value ? 1 : 0);
    emit disableMeetingsFeatureChanged();
}

bool SettingsModel::getShowPastMeetings() const {
    return readBool(UiSection, "show_past_meetings", false);
}
void SettingsModel::setShowPastMeetings(bool value) {
    if (m_config)
        m_config->setInt(UiSection, "show_past_meetings", value ? 1 : 0);
    emit showPastMeetingsChanged(value);
}

BOOL_ON_CHANGE(ForceLocalConference, forceLocalConferenceChanged, UiSection, "force_local_conference", false)
BOOL_ON_CHANGE(DisableBroadcastFeature, disableBroadcastFeatureChanged, UiSection, "disable_broadcast_feature", true)
BOOL_ON_CHANGE(DisableCallForward, disableCallForwardChanged, UiSection, "disable_call_forward", true)
BOOL_ON_CHANGE(DisableCallRecordings, disableCallRecordingsChanged, UiSection, "disable_call_recordings_feature", true)
BOOL_ON_CHANGE(HideSettings, hideSettingsChanged, UiSection, "hide_settings", false)
BOOL_ON_CHANGE(HideAccountSettings, hideAccountSettingsChanged, UiSection, "hide_account_settings", false)
BOOL_ON_CHANGE(HideFps, hideFpsChanged, UiSection, "hide_fps", true)
BOOL_ON_CHANGE(HideSipAddresses, hideSipAddressesChanged, UiSection, "hide_sip_addresses", false)
BOOL_ON_CHANGE(DarkModeAllowed, darkModeAllowedChanged, UiSection, "dark_mode_allowed", false)
BOOL_ON_CHANGE(HideNotificationCounter, hideNotificationCounterChanged, UiSection,
               "hide_systray_notification_counter", false)
BOOL_ON_CHANGE(AutoStart, autoStartChanged, UiSection, "auto_start", false)
BOOL_ON_CHANGE(ExitOnClose, exitOnCloseChanged, UiSection, "exit_on_close", false)
STRING_ON_CHANGE(ConfigLocale, configLocaleChanged, UiSection, "locale", QString())
STRING_ON_CHANGE(ThemeMainColor, themeMainColorChanged, UiSection, "theme_main_color", QStringLiteral("orange"))
STRING_ON_CHANGE(ThemeAboutPictureUrl, themeAboutPictureUrlChanged, UiSection, "theme_about_picture_url", QString())

int SettingsModel::getMaxAccount() const {
    checkThread(Q_FUNC_INFO);
    return m_config ? m_config->getInt(UiSection, "max_account", 1) : 1;
}
void SettingsModel::setMaxAccount(int value) {
    checkThread(Q_FUNC_INFO);
    if (!m_config || getMaxAccount() == value)
        return;
    m_config->setInt(UiSection, "max_account", value);
    emit maxAccountChanged(value);
}

bool SettingsModel::isSystrayNotificationBlinkEnabled() const {
    return readBool(UiSection, "systray_notification_blink", true);
}
bool SettingsModel::isSystrayNotificationGlobal() const {
    return readBool(UiSection, "systray_notification_global", true);
}
bool SettingsModel::isSystrayNotificationFiltered() const {
    return readBool(UiSection, "systray_notification_filtered", false);
}

bool SettingsModel::getDisplayNotificationContent() const {
    checkThread(Q_FUNC_INFO);
    return readBool(UiSection, "display_notification_content", true);
}
void SettingsModel::setDisplayNotificationContent(bool value) {
    checkThread(Q_FUNC_INFO);
    if (m_config)
        m_config->setInt(UiSection, "display_notification_content", value ? 1 : 0);
    emit displayNotificationContentChanged(value);
}

int SettingsModel::getEmojiFontSize() const {
    return m_config ? m_config->getInt(UiSection, "emoji_font_size", 10) : 10;
}
QFont SettingsModel::getEmojiFont() const {
    const QString family = readString(UiSection, "emoji_font", QFont(QStringLiteral("Noto Color Emoji")).family());
    return QFont(family, getEmojiFontSize());
}
int SettingsModel::getTextMessageFontSize() const {
    return m_config ? m_config->getInt(UiSection, "text_message_font_size", 10) : 10;
}
QFont SettingsModel::getTextMessageFont() const {
    const QString family = readString(UiSection, "text_message_font", QGuiApplication::font().family());
    return QFont(family, getTextMessageFontSize());
}

// --- Sign-in assistant and accounts

BOOL_ON_CHANGE(AssistantHideCreateAccount, assistantHideCreateAccountChanged, UiSection,
               "assistant_hide_create_account", false)
BOOL_ON_CHANGE(AssistantDisableQrCode, assistantDisableQrCodeChanged, UiSection, "assistant_disable_qr_code", true)
BOOL_ON_CHANGE(AssistantHideThirdPartyAccount, assistantHideThirdPartyAccountChanged, UiSection,
               "assistant_hide_third_party_account", false)
BOOL_ON_CHANGE(AssistantGoDirectlyToThirdPartySipAccountLogin, assistantGoDirectlyToThirdPartySipAccountLoginChanged,
               UiSection, "assistant_go_directly_to_third_party_sip_account_login", false)
STRING_ON_CHANGE(AssistantThirdPartySipAccountDomain, assistantThirdPartySipAccountDomainChanged, UiSection,
                 "assistant_third_party_sip_account_domain", QString())
STRING_ON_CHANGE(AssistantThirdPartySipAccountTransport, assistantThirdPartySipAccountTransportChanged, UiSection,
                 "assistant_third_party_sip_account_transport", QStringLiteral("TLS"))

QString SettingsModel::getAccountCreatorUrl() const {
    return readString("account_creator", "url", QString());
}
QString SettingsModel::getDefaultDomain() const {
    return readString(AppSection, "default_domain", kDefaultSipDomain);
}

QString SettingsModel::getDeviceName(const std::shared_ptr<tavrel::Config> &config) {
    return fromStd(config->getString(UiSection, "device_name", toStd(QSysInfo::machineHostName())));
}

// --- Calls

BOOL_ON_CHANGE(AutoAnswerEnabled, autoAnswerEnabledChanged, UiSection, "auto_answer", false)
BOOL_ON_CHANGE(ConfirmClickToCall, confirmClickToCallChanged, AppSection, "confirm_click_to_call", true)
BOOL_ON_CHANGE(KeepCallViewInBackground, keepCallViewInBackgroundChanged, UiSection,
               "keep_calls_window_in_background", false)
BOOL_ON_CHANGE(HideMyNumberDefault, hideMyNumberDefaultChanged, UiSection, "hide_my_number", false)

bool SettingsModel::getAutomaticallyRecordCallsEnabled() const {
    checkThread(Q_FUNC_INFO);
    return readBool(UiSection, "automatically_record_calls", false);
}
void SettingsModel::setAutomaticallyRecordCallsEnabled(bool value) {
    checkThread(Q_FUNC_INFO);
    if (m_config)
        m_config->setInt(UiSection, "automatically_record_calls", value ? 1 : 0);
    emit automaticallyRecordCallsEnabledChanged(value);
}

QString SettingsModel::getCallForwardToAddress() const {
    checkThread(Q_FUNC_INFO);
    return readString(UiSection, "call_forward_to_address", QString());
}
void SettingsModel::setCallForwardToAddress(const QString &value) {
    if (m_config)
        m_config->setString(UiSection, "call_forward_to_address", toStd(value));
    emit callForwardToAddressChanged(value);
}

QString SettingsModel::getLastDialedNumber() const {
    checkThread(Q_FUNC_INFO);
    return readString(UiSection, "last_dialed_number", QString());
}
void SettingsModel::setLastDialedNumber(const QString &value) {
    if (m_config)
        m_config->setString(UiSection, "last_dialed_number", toStd(value));
    emit lastDialedNumberChanged(value);
}

bool SettingsModel::dndEnabled(const std::shared_ptr<tavrel::Config> &config) {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    return config && config->getInt(UiSection, "do_not_disturb", 0) != 0;
}
bool SettingsModel::dndEnabled() const {
    checkThread(Q_FUNC_INFO);
    return dndEnabled(m_config);
}

bool SettingsModel::hideMyNumberDefault(const std::shared_ptr<tavrel::Config> &config) {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    return config && config->getInt(UiSection, "hide_my_number", 0) != 0;
}

bool SettingsModel::clearLocalLdapFriendsUponStartup(const std::shared_ptr<tavrel::Config> &config) {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    return config && config->getInt(UiSection, "clear_local_ldap_friends_upon_startup", 0) != 0;
}

// The failover switch goes through the core's configuration, fetched on each call, and is
// the one writable setting that honours a lock: a locked value is read from the lock entry
// and never changed.
bool SettingsModel::getAutoFailover() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    const auto config = core ? core->getConfig() : nullptr;
    if (!config)
        return true;
    const std::string lock = kAutoFailover + "/readonly";
    const std::string key = config->hasEntry(kEdgesSection, lock) ? lock : kAutoFailover;
    return config->getInt(kEdgesSection, key, 1) != 0;
}
void SettingsModel::setAutoFailover(bool value) {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    const auto config = core ? core->getConfig() : nullptr;
    if (!config || config->hasEntry(kEdgesSection, kAutoFailover + "/readonly"))
        return;
    if (getAutoFailover() == value)
        return;
    config->setInt(kEdgesSection, kAutoFailover, value ? 1 : 0);
    emit autoFailoverChanged(value);
}

// --- Media

bool SettingsModel::getVideoEnabled() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    return core && core->videoEnabled();
}
void SettingsModel::setVideoEnabled(bool value) {
    checkThread(Q_FUNC_INFO);
    // The media policy keeps video capture and display off; a request to turn video on is
    // refused like a weaker media encryption: warned about, the policy applied, the signal
    // emitted with the value that holds.
    if (value)
        qWarning().noquote() << log().arg(QStringLiteral("Refusing to turn video on: video stays off."));
    if (const auto core = m_core.lock()) {
        core->enableVideoCapture(false);
        core->enableVideoDisplay(false);
    }
    emit videoEnabledChanged(getVideoEnabled());
}

tavrel::MediaEncryption SettingsModel::getDefaultMediaEncryption() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    return core ? core->getMediaEncryption() : tavrel::MediaEncryption::SRTP;
}
void SettingsModel::setDefaultMediaEncryption(tavrel::MediaEncryption encryption) {
    checkThread(Q_FUNC_INFO);
    if (encryption != tavrel::MediaEncryption::SRTP)
        qWarning().noquote() << log().arg(QStringLiteral("Refusing unsupported media encryption: using SRTP."));
    if (const auto core = m_core.lock())
        core->setMediaEncryption(tavrel::MediaEncryption::SRTP);
    emit mediaEncryptionChanged();
}

bool SettingsModel::getMediaEncryptionMandatory() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    return core ? core->isMediaEncryptionMandatory() : true;
}
void SettingsModel::setMediaEncryptionMandatory(bool mandatory) {
    checkThread(Q_FUNC_INFO);
    if (!mandatory)
        qWarning().noquote() << log().arg(QStringLiteral("Refusing to make media encryption optional."));
    if (const auto core = m_core.lock())
        core->setMediaEncryptionMandatory(true);
    emit mediaEncryptionMandatoryChanged();
}

// --- Chat and meetings

bool SettingsModel::getStandardChatEnabled() const {
    checkThread(Q_FUNC_INFO);
    if (getDisableChatFeature())
        return false;
    return readBool(UiSection, getEntryFullName(UiSection, "standard_chat_enabled"), true);
}

int SettingsModel::getEphemeralNotReadLifetime() const {
    return m_config ? m_config->getInt(kMiscSection, "ephemeral_not_read_lifetime", -1) : -1;
}

QString SettingsModel::getChatNotificationSoundPath() const {
    static const QString defaultPath =
        fromStd(tavrel::Factory::get()->getSoundResourcesDir()) + QStringLiteral("/incoming_chat.wav");
    return readString(UiSection, "chat_sound_notification_file", defaultPath);
}
void SettingsModel::setChatNotificationSoundPath(const QString &path) {
    const QString cleaned = QDir::cleanPath(path);
    if (m_config)
        m_config->setString(UiSection, "chat_sound_notification_file", toStd(cleaned));
    emit chatNotificationSoundPathChanged(cleaned);
}

bool SettingsModel::getCreateEndToEndEncryptedMeetingsAndGroupCalls() const {
    checkThread(Q_FUNC_INFO);
    return readBool(AppSection, "create_e2e_encrypted_conferences", false);
}
void SettingsModel::setCreateEndToEndEncryptedMeetingsAndGroupCalls(bool value) {
    checkThread(Q_FUNC_INFO);
    if (m_config)
        m_config->setInt(AppSection, "create_e2e_encrypted_conferences", value ? 1 : 0);
    emit createEndToEndEncryptedMeetingsAndGroupCallsChanged(value);
}

// --- Contact directories

BOOL_ON_CHANGE(SyncLdapContacts, syncLdapContactsChanged, UiSection, "sync_ldap_contacts", false)
BOOL_ON_CHANGE(UsernameOnlyForLdapLookupsInCalls, usernameOnlyForLdapLookupsInCallsChanged, UiSection,
               "username_only_for_ldap_lookups_in_calls", false)
BOOL_ON_CHANGE(UsernameOnlyForCardDAVLookupsInCalls, usernameOnlyForCardDAVLookupsInCallsChanged, UiSection,
               "username_only_for_carddav_lookups_in_calls", false)

int SettingsModel::getCardDAVMinCharResearch() const {
    checkThread(Q_FUNC_INFO);
    return m_config ? m_config->getInt(CardDAVSection, "min_characters", 0) : 0;
}
void SettingsModel::setCardDAVMinCharResearch(int value) {
    checkThread(Q_FUNC_INFO);
    if (m_config)
        m_config->setInt(CardDAVSection, "min_characters", value);
    emit cardDAVMinCharResearchChanged(value);
}

// --- Files

QString SettingsModel::getDownloadFolder() const {
    return readString(UiSection, "download_folder", QString());
}
void SettingsModel::setDownloadFolder(const QString &path) {
    if (!m_config || path == getDownloadFolder())
        return;
    const QString folder = path.endsWith(u'/') ? path : path + u'/';
    m_config->setString(UiSection, "download_folder", toStd(folder));
    qInfo().noquote() << log().arg(QStringLiteral("Set download folder %1").arg(folder));
    tavrel::Factory::get()->setDownloadDir(toStd(folder));
    emit downloadFolderChanged(folder);
}

// --- Privacy

bool SettingsModel::getPrivacyMode() const {
    return PrivacyConfig::privacyMode(m_config);
}
bool SettingsModel::setPrivacyMode(bool enabled) {
    if (getPrivacyMode() == enabled)
        return true;
    if (!PrivacyConfig::savePrivacyMode(m_config, enabled))
        return false;
    emit privacyModeChanged(enabled);
    return true;
}

int SettingsModel::getCallHistoryRetentionDays() const {
    return PrivacyConfig::retentionDays(m_config);
}
bool SettingsModel::setCallHistoryRetentionDays(int days) {
    if (!PrivacyPolicy::validRetentionDays(days))
        return false;
    if (PrivacyConfig::rawRetentionDays(m_config) == days)
        return true;
    if (!PrivacyConfig::saveRetentionDays(m_config, days))
        return false;
    emit callHistoryRetentionDaysChanged(days);
    // TODO(issue 6): CoreModel::sweepHistory() here, right after the signal, once the core
    // owner is in main, so that history older than the new limit goes at once.
    return true;
}

bool SettingsModel::getCrashReporterEnabled(const std::shared_ptr<tavrel::Config> &config) {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    return PrivacyConfig::crashReporterEnabled(config);
}
bool SettingsModel::getCrashReporterEnabled() const {
    checkThread(Q_FUNC_INFO);
    return PrivacyConfig::crashReporterEnabled(m_config);
}
bool SettingsModel::setCrashReporterEnabled(bool enabled) {
    checkThread(Q_FUNC_INFO);
    const bool saved = PrivacyConfig::setCrashReporterEnabled(m_config, enabled);
    emit crashReporterEnabledChanged(getCrashReporterEnabled());
    return saved;
}

// --- Logs

QString SettingsModel::getLogsEmail() const {
    checkThread(Q_FUNC_INFO);
    return readString(UiSection, "logs_email", kDefaultLogsEmail);
}

QString SettingsModel::getOverriddenBZipPath() const {
    checkThread(Q_FUNC_INFO);
    return readString(kMiscSection, "bzip_download_path", QString());
}
void SettingsModel::setOverriddenBZipPath(const QString &path) {
    if (m_config)
        m_config->setString(kMiscSection, "bzip_download_path", toStd(path));
}

bool SettingsModel::exportLogFiles(const QStringList &files, const QString &targetPath) {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    QList<ZipFileWriter::Entry> entries;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // a generation rotated away or unreadable: the others still go out
        entries.append({QFileInfo(path).fileName(), file.readAll()});
    }
    if (entries.isEmpty())
        return false;
    return ZipFileWriter::writeArchive(targetPath, entries);
}

// --- Shortcuts

QVariantList SettingsModel::getShortcuts() const {
    checkThread(Q_FUNC_INFO);
    QVariantList shortcuts;
    if (!m_config)
        return shortcuts;
    for (const std::string &section : m_config->getSectionsNamesList()) {
        int id = 0;
        if (!isShortcutSection(section, &id))
            continue;
        QVariantMap shortcut;
        shortcut[QStringLiteral("id")] = id;
        shortcut[QStringLiteral("name")] = fromStd(m_config->getString(section, "name", ""));
        shortcut[QStringLiteral("link")] = fromStd(m_config->getString(section, "link", ""));
        shortcut[QStringLiteral("icon")] = fromStd(m_config->getString(section, "icon", ""));
        shortcuts.append(shortcut);
    }
    return shortcuts;
}

void SettingsModel::setShortcuts(const QVariantList &shortcuts) {
    if (!m_config || getShortcuts() == shortcuts)
        return;
    for (const std::string &section : m_config->getSectionsNamesList())
        if (isShortcutSection(section))
            m_config->cleanSection(section);
    for (int i = 0; i < shortcuts.size(); ++i) {
        const QVariantMap shortcut = shortcuts.at(i).toMap();
        const std::string section = "shortcut_" + std::to_string(i);
        for (const char *key : {"name", "link", "icon"})
            m_config->setString(section, key, toStd(shortcut.value(QLatin1String(key)).toString()));
    }
    emit shortcutsChanged(shortcuts);
}

int SettingsModel::getShortcutCount() const {
    checkThread(Q_FUNC_INFO);
    return m_config ? m_config->getInt(UiSection, "shortcut_count", 0) : 0;
}
void SettingsModel::setShortcutCount(int count) {
    if (!m_config || getShortcutCount() == count)
        return;
    m_config->setInt(UiSection, "shortcut_count", count);
    emit shortcutCountChanged(count);
}
