#include "SettingsModel.h"

#include "PrivacyConfig.h"
#include "SimpleCaptureGraph.h"
#include "model/core/CoreModel.h"
#include "model/logger/LoggerModel.h"
#include "model/media/AudioDeviceFollow.h"
#include "sdk/Factory.h"
#include "tool/Utils.h"
#include "tool/constants/Constants.h"
#include "tool/paths/Paths.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "tool/thread/Thread.h"
#include "tool/zip/ZipFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QSysInfo>
#include <QTimer>
#ifdef RURU_DEMO
#include "tool/demo/DemoSimulator.h"
#endif

DEFINE_ABSTRACT_OBJECT(SettingsModel)

const std::string SettingsModel::UiSection = "ui";
const std::string SettingsModel::AppSection = "app";
const std::string SettingsModel::CardDAVSection = "carddav_0";
std::shared_ptr<SettingsModel> SettingsModel::gSettingsModel;

namespace {

// The SIP domain offered when the configuration names none: the provider's own service.
const QString kDefaultSipDomain = QString::fromLatin1(Constants::DefaultSipDomain);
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

// The core the follow port reads. The port itself holds nothing; until the core owner
// hands out the core, the latest model's core stands for it.
std::weak_ptr<tavrel::Core> gFollowCore;

std::shared_ptr<tavrel::Core> followCore() {
    return gFollowCore.lock();
}

// A translated text, or the English one while no catalogue translates the key.
QString translated(const char *key, const QString &english) {
    const QString text = QObject::tr(key);
    return text == QLatin1String(key) ? english : text;
}

QVariantMap deviceVariant(const std::shared_ptr<tavrel::AudioDevice> &device) {
    QVariantMap map;
    if (!device) {
        map[QStringLiteral("id")] = QString();
        map[QStringLiteral("display_name")] =
            translated("unknown_audio_device_name", QStringLiteral("Unknown device name"));
        return map;
    }
    map[QStringLiteral("id")] = fromStd(device->getId());
    map[QStringLiteral("display_name")] = fromStd(device->getDriverName()) + QStringLiteral(": ") +
                                          fromStd(device->getDeviceName());
    return map;
}

QVariantList deviceList(const std::shared_ptr<tavrel::Core> &core, tavrel::AudioDevice::Capabilities capability) {
    QVariantList list;
    if (!core)
        return list;
    for (const auto &device : core->getExtendedAudioDevices())
        if (device && device->hasCapability(capability))
            list.append(deviceVariant(device));
    return list;
}

QString deviceId(const std::shared_ptr<tavrel::AudioDevice> &device) {
    return device ? fromStd(device->getId()) : QString();
}

constexpr auto kRecord = tavrel::AudioDevice::Capabilities::CapabilityRecord;
constexpr auto kPlay = tavrel::AudioDevice::Capabilities::CapabilityPlay;

// Truncated toward zero: gains that agree to a thousandth count as unchanged.
bool gainDiffers(float oldGain, float newGain) {
    return static_cast<int>(oldGain * 1000) != static_cast<int>(newGain * 1000);
}

} // namespace

// --- Life cycle

namespace {
// gSettingsModel is written in the SDK thread (create, thread end) and read from both threads
// (the GUI side copies it for save, undo and its wiring); readers take their own copy under
// this lock.
QMutex &instanceMutex() {
    static QMutex mutex;
    return mutex;
}
} // namespace

std::shared_ptr<SettingsModel> SettingsModel::create(const std::shared_ptr<tavrel::Core> &core) {
    if (auto existing = getInstance())
        return existing;
    // The constructor runs to its end, outside the lock, before the singleton is published.
    auto model = Utils::makeQObject_ptr<SettingsModel>(core);
    QMutexLocker lock(&instanceMutex());
    if (gSettingsModel)
        return gSettingsModel;
    gSettingsModel = model;
    return model;
}

std::shared_ptr<SettingsModel> SettingsModel::create() {
    if (auto existing = getInstance())
        return existing;
    const auto coreModel = CoreModel::getInstance();
    auto model = create(coreModel ? coreModel->getCore() : nullptr);
    // The singleton goes when the SDK thread ends, as the core owner does.
    if (coreModel && coreModel->thread())
        QObject::connect(coreModel->thread(), &QThread::finished, model.get(), &SettingsModel::releaseInstance,
                         Qt::DirectConnection);
    return model;
}

std::shared_ptr<SettingsModel> SettingsModel::getInstance() {
    QMutexLocker lock(&instanceMutex());
    return gSettingsModel;
}

void SettingsModel::releaseInstance() {
    std::shared_ptr<SettingsModel> last;
    {
        QMutexLocker lock(&instanceMutex());
        last = std::move(gSettingsModel);
    }
    // The last reference may go here, outside the lock.
}

SettingsModel::SettingsModel(const std::shared_ptr<tavrel::Core> &core, QObject *parent)
    : QObject(parent), m_core(core) {
    checkThread(Q_FUNC_INFO);
    gFollowCore = core;
    static FollowPort followPort;
    m_audioDeviceFollow = new AudioDeviceFollow(&followPort, this);
    m_followTimer = new QTimer(this);
    m_followTimer->setInterval(1000);
    connect(m_followTimer, &QTimer::timeout, m_audioDeviceFollow, &AudioDeviceFollow::pollOsDevices);
    m_followTimer->start();
    m_config = core ? core->getConfig() : nullptr;
    fixMaxAccount();
    if (const auto coreModel = CoreModel::getInstance(); coreModel && m_config)
        if (const auto logger = coreModel->getLogger())
            logger->applyConfig(m_config);
    if (dndEnabled(m_config))
        enableDnd(true);
    connectCoreModel();
}

// The core owner's events, handled in the SDK thread where both objects live. The model is the
// receiver, so the connections go with it. Without a core owner (a bare core) nothing is wired.
void SettingsModel::connectCoreModel() {
    const auto coreModel = CoreModel::getInstance();
    if (coreModel) {
        connect(coreModel.get(), &CoreModel::globalStateChanged, this,
                [this](const std::shared_ptr<tavrel::Core> &, tavrel::GlobalState state, const std::string &) {
                    handleGlobalStateChanged(state);
                });
        connect(coreModel.get(), &CoreModel::configuringStatus, this,
                [this](const std::shared_ptr<tavrel::Core> &, tavrel::ConfiguringState state, const std::string &) {
                    handleConfiguringStatus(state);
                });
        connect(coreModel.get(), &CoreModel::defaultAccountChanged, this,
                [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) {
                    handleDefaultAccountChanged();
                });
    }
    // Listeners read the switch again: it also depends on the default account.
    emit disableMeetingsFeatureChanged();
    if (!coreModel)
        return;
    connect(coreModel.get(), &CoreModel::firstCallStarted, this, &SettingsModel::handleFirstCallStarted);
    connect(coreModel.get(), &CoreModel::lastCallEnded, this, &SettingsModel::handleLastCallEnded);
    connect(coreModel.get(), &CoreModel::audioDevicesListUpdated, this,
            [this](const std::shared_ptr<tavrel::Core> &) { handleAudioDevicesListUpdated(); });
    connect(coreModel.get(), &CoreModel::audioDeviceChanged, this,
            [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::AudioDevice> &device) {
                handleAudioDeviceChanged(device);
            });
}

SettingsModel::~SettingsModel() {
    checkThread(Q_FUNC_INFO);
    m_captureGraph.reset();
    delete m_audioDeviceFollow;
    m_audioDeviceFollow = nullptr;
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

void SettingsModel::handleFirstCallStarted() {
    checkThread(Q_FUNC_INFO);
    deleteCaptureGraph();
}

void SettingsModel::handleLastCallEnded() {
    checkThread(Q_FUNC_INFO);
    if (m_captureGraphListenerCount > 0)
        createCaptureGraph();
}

void SettingsModel::handleAudioDevicesListUpdated() {
    checkThread(Q_FUNC_INFO);
    qInfo().noquote() << log().arg(QStringLiteral("audio device list updated"));
    m_audioDeviceFollow->onAudioDevicesChanged();
    updateCallSettings();
}

void SettingsModel::handleAudioDeviceChanged(const std::shared_ptr<tavrel::AudioDevice> &device) {
    checkThread(Q_FUNC_INFO);
    qInfo().noquote() << log().arg(QStringLiteral("audio device changed"));
    if (device)
        qInfo().noquote() << QStringLiteral("device :") << fromStd(device->getDeviceName());
    m_audioDeviceFollow->onDefaultDeviceChanged();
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
#ifdef RURU_DEMO
    if (const auto &simulator = DemoSimulator::servers())
        return simulator->sipDomain;
#endif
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

void SettingsModel::enableDnd(bool enabled) {
    checkThread(Q_FUNC_INFO);
    setCallToneIndicationsEnabled(!enabled);
    enableRinging(!enabled);
    if (m_config)
        m_config->setInt(UiSection, "do_not_disturb", enabled ? 1 : 0);
    emit dndChanged(enabled);
}

void SettingsModel::enableRinging(bool enabled) {
    checkThread(Q_FUNC_INFO);
    if (m_config)
        m_config->setInt("sound", "disable_ringing", enabled ? 0 : 1);
}

bool SettingsModel::getCallToneIndicationsEnabled() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    return core && core->callToneIndicationsEnabled();
}
void SettingsModel::setCallToneIndicationsEnabled(bool enabled) {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    if (!core || core->callToneIndicationsEnabled() == enabled)
        return;
    core->enableCallToneIndications(enabled);
    emit callToneIndicationsEnabledChanged(enabled);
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

// The remaining live properties: applied to the core and announced every time, except IPv6,
// which compares with the core first.
#define CORE_BOOL_ALWAYS(Name, changed, getter, setter)                                                           \
    bool SettingsModel::get##Name() const {                                                                        \
        checkThread(Q_FUNC_INFO);                                                                                  \
        const auto core = m_core.lock();                                                                           \
        return core && core->getter();                                                                             \
    }                                                                                                              \
    void SettingsModel::set##Name(bool enabled) {                                                                  \
        checkThread(Q_FUNC_INFO);                                                                                  \
        if (const auto core = m_core.lock())                                                                       \
            core->setter(enabled);                                                                                 \
        emit changed(enabled);                                                                                     \
    }

CORE_BOOL_ALWAYS(HidEnabled, hidEnabledChanged, hidEnabled, enableHid)
CORE_BOOL_ALWAYS(EchoCancellationEnabled, echoCancellationEnabledChanged, echoCancellationEnabled,
                 enableEchoCancellation)
CORE_BOOL_ALWAYS(NoiseSuppressionEnabled, noiseSuppressionEnabledChanged, noiseSuppressionEnabled,
                 enableNoiseSuppression)

int SettingsModel::getEchoCancellationCalibration() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    return core ? core->getEchoCancellationCalibration() : 0;
}

tavrel::Conference::Layout SettingsModel::getDefaultConferenceLayout() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    return core ? core->getDefaultConferenceLayout() : tavrel::Conference::Layout::Grid;
}
void SettingsModel::setDefaultConferenceLayout(tavrel::Conference::Layout layout) {
    checkThread(Q_FUNC_INFO);
    if (const auto core = m_core.lock())
        core->setDefaultConferenceLayout(layout);
    emit conferenceLayoutChanged();
}

bool SettingsModel::getIpv6Enabled() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    return core && core->ipv6Enabled();
}
void SettingsModel::setIpv6Enabled(bool enabled) {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    if (!core || core->ipv6Enabled() == enabled)
        return;
    core->enableIpv6(enabled);
    emit ipv6EnabledChanged(enabled);
}

bool SettingsModel::getAutoDownloadReceivedFiles() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    return core && core->getMaxSizeForAutoDownloadIncomingFiles() != -1;
}
void SettingsModel::setAutoDownloadReceivedFiles(bool enabled) {
    checkThread(Q_FUNC_INFO);
    if (const auto core = m_core.lock())
        core->setMaxSizeForAutoDownloadIncomingFiles(enabled ? 0 : -1);
    emit autoDownloadReceivedFilesChanged(enabled);
}

// --- Chat and meetings

bool SettingsModel::getStandardChatEnabled() const {
    checkThread(Q_FUNC_INFO);
    if (getDisableChatFeature())
        return false;
    return readBool(UiSection, getEntryFullName(UiSection, "standard_chat_enabled"), true);
}

bool SettingsModel::getSecureChatEnabled() const {
    checkThread(Q_FUNC_INFO);
    if (getDisableChatFeature())
        return false;
    if (!readBool(UiSection, getEntryFullName(UiSection, "secure_chat_enabled"), true))
        return false;
    const auto core = m_core.lock();
    if (!core || !core->vantaX3DhAvailable())
        return false;
    const auto account = core->getDefaultAccount();
    if (!account || !account->getParams() || account->getParams()->getVantaServerUrl().empty())
        return false;
    return getGroupChatEnabled();
}

bool SettingsModel::getGroupChatEnabled() const {
    const auto core = m_core.lock();
    const auto account = core ? core->getDefaultAccount() : nullptr;
    return account && account->getParams() && !account->getParams()->getConferenceFactoryUri().empty();
}

bool SettingsModel::getVantaIsSupported() const {
    const auto core = m_core.lock();
    return core && core->vantaX3DhAvailable();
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

void SettingsModel::setCardDAVListForNewFriends(const std::string &listName) {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    const auto config = core ? core->getConfig() : nullptr;
    if (config)
        config->setString(UiSection, "friend_list_to_store_newly_created_contacts", listName);
}

std::shared_ptr<tavrel::FriendList> SettingsModel::getCardDAVListForNewFriends() {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    if (!core)
        return nullptr;
    const std::string name =
        core->getConfig()->getString(UiSection, "friend_list_to_store_newly_created_contacts", "");
    return name.empty() ? nullptr : core->getFriendListByName(name);
}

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

QString SettingsModel::getSavedCallsFolder() const {
    QString folder = readString(UiSection, "saved_calls_folder", QString());
    if (folder.isEmpty())
        folder = readString(UiSection, "saved_videos_folder", QString());
    if (folder.isEmpty())
        folder = Paths::getCapturesDirPath();
    return QDir::cleanPath(folder) + u'/';
}

bool SettingsModel::syncConfig() {
    checkThread(Q_FUNC_INFO);
    if (!m_config)
        return false;
    if (m_config->sync() != 0) {
        qWarning().noquote() << log().arg(QStringLiteral("the configuration could not be written to disk"));
        return false;
    }
    return true;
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
    // History older than the new limit goes at once, not at the next periodic sweep.
    if (const auto coreModel = CoreModel::getInstance())
        coreModel->sweepHistory();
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

namespace {
std::shared_ptr<LoggerModel> coreLogger() {
    const auto coreModel = CoreModel::getInstance();
    return coreModel ? coreModel->getLogger() : nullptr;
}
} // namespace

QString SettingsModel::getLogsFolder(const std::shared_ptr<tavrel::Config> &) {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    return Paths::getLogsDirPath();
}
QString SettingsModel::getLogsFolder() const {
    checkThread(Q_FUNC_INFO);
    return getLogsFolder(m_config);
}

bool SettingsModel::getLogsEnabled() const {
    checkThread(Q_FUNC_INFO);
    return LoggerModel::logsEnabledFromConfig(m_config);
}
void SettingsModel::setLogsEnabled(bool enabled) {
    checkThread(Q_FUNC_INFO);
    if (m_config)
        m_config->setInt(UiSection, "logs_enabled", enabled ? 1 : 0);
    if (const auto logger = coreLogger())
        logger->enable(enabled);
    emit logsEnabledChanged(enabled);
}

bool SettingsModel::getFullLogsEnabled() const {
    checkThread(Q_FUNC_INFO);
    return LoggerModel::fullLogsEnabledFromConfig(m_config);
}
void SettingsModel::setFullLogsEnabled(bool enabled) {
    checkThread(Q_FUNC_INFO);
    if (m_config)
        m_config->setInt(UiSection, "full_logs_enabled", enabled ? 1 : 0);
    if (const auto logger = coreLogger())
        logger->enableFullLogs(enabled);
    emit fullLogsEnabledChanged(enabled);
}

void SettingsModel::cleanLogs() {
    checkThread(Q_FUNC_INFO);
    if (const auto logger = coreLogger())
        logger->clearLogs();
}

// Nothing leaves the machine: the request is answered at once as not delivered, through the
// core owner's upload report, which the GUI mirror turns into its result signal.
void SettingsModel::sendLogs() {
    checkThread(Q_FUNC_INFO);
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel) {
        qWarning().noquote() << log().arg(QStringLiteral("no core owner to report the log upload refusal"));
        return;
    }
    emit coreModel->logCollectionUploadStateChanged(m_core.lock(), tavrel::LogCollectionUploadState::NotDelivered,
                                                    "Encrypted log export is unavailable. View the redacted logs locally.");
}

bool SettingsModel::exportLogsToDesktop(const QString &targetPath) {
    checkThread(Q_FUNC_INFO);
    const auto logger = coreLogger();
    const QStringList files = logger ? logger->logFiles() : QStringList();
    return !files.isEmpty() && exportLogFiles(files, targetPath);
}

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

// --- Audio devices

QVariantList SettingsModel::getCaptureDevices() const {
    checkThread(Q_FUNC_INFO);
    return deviceList(m_core.lock(), kRecord);
}
QVariantList SettingsModel::getPlaybackDevices() const {
    checkThread(Q_FUNC_INFO);
    return deviceList(m_core.lock(), kPlay);
}
QVariantList SettingsModel::getRingerDevices() const {
    checkThread(Q_FUNC_INFO);
    return deviceList(m_core.lock(), kPlay);
}

QVariantMap SettingsModel::getCaptureDevice() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    if (!core)
        return deviceVariant(nullptr);
    auto device = core->getInputAudioDevice();
    return deviceVariant(device ? device : core->getDefaultInputAudioDevice());
}
QVariantMap SettingsModel::getPlaybackDevice() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    if (!core)
        return deviceVariant(nullptr);
    auto device = core->getOutputAudioDevice();
    return deviceVariant(device ? device : core->getDefaultOutputAudioDevice());
}
QVariantMap SettingsModel::getRingerDevice() const {
    checkThread(Q_FUNC_INFO);
    if (const auto core = m_core.lock())
        for (const auto &device : core->getExtendedAudioDevices())
            if (device && device->getUseForRinging())
                return deviceVariant(device);
    return deviceVariant(nullptr);
}

void SettingsModel::setCaptureDevice(const QVariantMap &device) {
    checkThread(Q_FUNC_INFO);
    const QString id = device.value(QStringLiteral("id")).toString();
    qInfo().noquote() << log().arg(QStringLiteral("Trying to set capture device with id :")) << id;
    if (id == getCaptureDevice().value(QStringLiteral("id")).toString()) {
        qWarning().noquote() << log().arg(QStringLiteral("Trying to set capture device that is the current one :"))
                             << id << "; return";
        return;
    }
    const auto found = FollowPort::findDevice(id, kRecord);
    const auto core = m_core.lock();
    if (!found || !core) {
        const QString error = translated("set_capture_device_error",
                                         QStringLiteral("Cannot set Capture device. The ID cannot be matched with an "
                                                        "existant device : %1"))
                                  .arg(id);
        qWarning().noquote() << error << device;
        emit setCaptureDeviceFailed(error);
        return;
    }
    qInfo().noquote() << log().arg(QStringLiteral("Set capture device")) << id;
    core->setDefaultInputAudioDevice(found);
    core->setInputAudioDevice(found);
    resetCaptureGraph();
}

void SettingsModel::setPlaybackDevice(const QVariantMap &device) {
    checkThread(Q_FUNC_INFO);
    const QString id = device.value(QStringLiteral("id")).toString();
    qInfo().noquote() << log().arg(QStringLiteral("Trying to set playback device with id :")) << id;
    if (id == getPlaybackDevice().value(QStringLiteral("id")).toString()) {
        qWarning().noquote() << log().arg(QStringLiteral("Trying to set playback device that is the current one :"))
                             << id << "; return";
        return;
    }
    const auto found = FollowPort::findDevice(id, kPlay);
    const auto core = m_core.lock();
    if (!found || !core) {
        qWarning().noquote()
            << QStringLiteral("Cannot set Playback device. The ID cannot be matched with an existant device : ")
            << device;
        return;
    }
    qInfo().noquote() << log().arg(QStringLiteral("Set playback device")) << id;
    core->setDefaultOutputAudioDevice(found);
    core->setOutputAudioDevice(found);
    resetCaptureGraph();
}

void SettingsModel::setRingerDevice(const QVariantMap &device) {
    checkThread(Q_FUNC_INFO);
    const std::string id = toStd(device.value(QStringLiteral("id")).toString());
    if (const auto core = m_core.lock())
        for (const auto &candidate : core->getExtendedAudioDevices())
            if (candidate)
                candidate->setUseForRinging(candidate->getId() == id);
    emit ringerDeviceChanged(device);
}

QStringList SettingsModel::getVideoDevices() const {
    checkThread(Q_FUNC_INFO);
    QStringList names;
    if (const auto core = m_core.lock())
        for (const std::string &name : core->getVideoDevicesList())
            names.append(fromStd(name));
    return names;
}
QString SettingsModel::getVideoDevice() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    return core ? fromStd(core->getVideoDevice()) : QString();
}
void SettingsModel::setVideoDevice(const QString &name) {
    checkThread(Q_FUNC_INFO);
    if (const auto core = m_core.lock())
        core->setVideoDevice(toStd(name));
    emit videoDeviceChanged(name);
}

QString SettingsModel::getRingtone() const {
    const auto core = m_core.lock();
    return core ? fromStd(core->getRing()) : QString();
}
void SettingsModel::setRingtone(const QString &path) {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    if (!core || path.isEmpty() || !QFileInfo::exists(path))
        return;
    core->setRing(toStd(path));
    emit ringtoneChanged(path);
}

void SettingsModel::startEchoCancellerCalibration() {
    checkThread(Q_FUNC_INFO);
    if (const auto core = m_core.lock())
        core->startEchoCancellerCalibration();
}

// --- Gains and the microphone level

float SettingsModel::getCaptureGain() const {
    checkThread(Q_FUNC_INFO);
    if (m_captureGraph && m_captureGraph->isRunning())
        return m_captureGraph->getCaptureGain();
    const auto core = m_core.lock();
    const auto call = core ? core->getCurrentCall() : nullptr;
    return call ? call->getMicrophoneVolumeGain() : 0.0f;
}
void SettingsModel::setCaptureGain(float gain) {
    checkThread(Q_FUNC_INFO);
    const float oldGain = getCaptureGain();
    if (m_captureGraph && m_captureGraph->isRunning())
        m_captureGraph->setCaptureGain(gain);
    const auto core = m_core.lock();
    if (const auto call = core ? core->getCurrentCall() : nullptr)
        call->setMicrophoneVolumeGain(gain);
    if (gainDiffers(oldGain, gain))
        emit captureGainChanged(gain);
}

float SettingsModel::getPlaybackGain() const {
    checkThread(Q_FUNC_INFO);
    if (m_captureGraph && m_captureGraph->isRunning())
        return m_captureGraph->getPlaybackGain();
    const auto core = m_core.lock();
    const auto call = core ? core->getCurrentCall() : nullptr;
    return call ? call->getSpeakerVolumeGain() : 0.0f;
}
void SettingsModel::setPlaybackGain(float gain) {
    checkThread(Q_FUNC_INFO);
    const float oldGain = getPlaybackGain();
    if (m_captureGraph && m_captureGraph->isRunning())
        m_captureGraph->setPlaybackGain(gain);
    const auto core = m_core.lock();
    if (const auto call = core ? core->getCurrentCall() : nullptr)
        call->setSpeakerVolumeGain(gain);
    if (gainDiffers(oldGain, gain))
        emit playbackGainChanged(gain);
}

float SettingsModel::getMicVolume() {
    checkThread(Q_FUNC_INFO);
    float volume = 0.0f;
    float db = 0.0f;
    bool measured = true;
    if (m_captureGraph && m_captureGraph->isRunning()) {
        db = m_captureGraph->getCaptureVolume();
    } else if (const auto call = m_core.lock() ? m_core.lock()->getCurrentCall() : nullptr) {
        db = call->getRecordVolume();
    } else {
        measured = false;
    }
    // -20 dB and below is silence on the meter, 0 dB and above full scale.
    if (measured)
        volume = db < -20.0f ? 0.0f : db > 0.0f ? 1.0f : (db + 20.0f) / 20.0f;
    emit micVolumeChanged(volume);
    return volume;
}

bool SettingsModel::getIsInCall() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    return core && core->getCallsNb() != 0;
}

// --- The microphone test

void SettingsModel::startCaptureGraph() {
    checkThread(Q_FUNC_INFO);
    if (getIsInCall() || m_captureGraph) {
        qDebug().noquote() << log().arg(QStringLiteral("Adding capture graph reference [%1]")
                                            .arg(m_captureGraphListenerCount));
    } else {
        qDebug().noquote() << log().arg(QStringLiteral("Starting capture graph [%1]").arg(m_captureGraphListenerCount));
        createCaptureGraph();
    }
    ++m_captureGraphListenerCount;
}

void SettingsModel::stopCaptureGraph() {
    checkThread(Q_FUNC_INFO);
    const int before = m_captureGraphListenerCount--;
    if (before == 1) {
        qDebug().noquote() << log().arg(QStringLiteral("Stopping capture graph [%1]").arg(m_captureGraphListenerCount));
        deleteCaptureGraph();
    } else if (before > 1) {
        qDebug().noquote() << log().arg(
            QStringLiteral("Removing capture graph reference [%1]").arg(m_captureGraphListenerCount));
    } else {
        qCritical().noquote() << log().arg(
            QStringLiteral("Removing too much capture graph reference [%1]").arg(m_captureGraphListenerCount));
    }
}

void SettingsModel::stopCaptureGraphs() {
    checkThread(Q_FUNC_INFO);
    if (m_captureGraphListenerCount <= 0)
        return;
    m_captureGraphListenerCount = 0;
    deleteCaptureGraph();
}

void SettingsModel::deleteCaptureGraph() {
    checkThread(Q_FUNC_INFO);
    if (!m_captureGraph)
        return;
    if (m_captureGraph->isRunning())
        m_captureGraph->stop();
    m_captureGraph->destroy();
    m_captureGraph.reset();
}

void SettingsModel::resetCaptureGraph() {
    checkThread(Q_FUNC_INFO);
    if (!m_captureGraph)
        return;
    deleteCaptureGraph();
    createCaptureGraph();
}

void SettingsModel::createCaptureGraph() {
    checkThread(Q_FUNC_INFO);
    const std::string captureId = getCaptureDevice().value(QStringLiteral("id")).toString().toUtf8().toStdString();
    const std::string playbackId = getPlaybackDevice().value(QStringLiteral("id")).toString().toUtf8().toStdString();
    m_captureGraph = std::make_unique<KavodelUtils::SimpleCaptureGraph>(m_core.lock(), captureId, playbackId);
    m_captureGraph->start();
    emit captureGraphRunningChanged(getCaptureGraphRunning());
}

bool SettingsModel::getCaptureGraphRunning() const {
    checkThread(Q_FUNC_INFO);
    return m_captureGraph && m_captureGraph->isRunning() && !getIsInCall();
}

void SettingsModel::accessCallSettings() {
    checkThread(Q_FUNC_INFO);
    startCaptureGraph();
    m_audioDeviceFollow->rescan();
    updateCallSettings();
}

void SettingsModel::updateCallSettings() {
    checkThread(Q_FUNC_INFO);
    emit playbackDeviceChanged(getPlaybackDevice());
    emit playbackDevicesChanged(getPlaybackDevices());
    emit ringerDeviceChanged(getRingerDevice());
    emit ringerDevicesChanged(getRingerDevices());
    emit captureDeviceChanged(getCaptureDevice());
    emit captureDevicesChanged(getCaptureDevices());
    emit playbackGainChanged(getPlaybackGain());
    emit captureGainChanged(getCaptureGain());
}

void SettingsModel::closeCallSettings() {
    checkThread(Q_FUNC_INFO);
    stopCaptureGraph();
    emit captureGraphRunningChanged(getCaptureGraphRunning());
}

// --- The follow port

QStringList SettingsModel::FollowPort::deviceIds(tavrel::AudioDevice::Capabilities capability) {
    QStringList ids;
    if (const auto core = followCore())
        for (const auto &device : core->getExtendedAudioDevices())
            if (device && device->hasCapability(capability))
                ids.append(fromStd(device->getId()));
    return ids;
}

std::shared_ptr<tavrel::Call> SettingsModel::FollowPort::findCall(const QString &callId) {
    const auto core = followCore();
    if (!core || callId.isEmpty())
        return nullptr;
    for (const auto &call : core->getCalls()) {
        if (!call)
            continue;
        const auto log = call->getCallLog();
        if ((log ? fromStd(log->getCallId()) : QString()) == callId)
            return call;
    }
    return nullptr;
}

std::shared_ptr<tavrel::AudioDevice> SettingsModel::FollowPort::findDevice(const QString &deviceId,
                                                                           tavrel::AudioDevice::Capabilities capability) {
    const auto core = followCore();
    if (!core || deviceId.isEmpty())
        return nullptr;
    const std::string id = toStd(deviceId);
    for (const auto &device : core->getExtendedAudioDevices())
        if (device && device->hasCapability(capability) && device->getId() == id)
            return device;
    return nullptr;
}

void SettingsModel::FollowPort::reloadSoundDevices() {
    if (const auto core = followCore())
        core->reloadSoundDevices();
}

bool SettingsModel::FollowPort::osDevicesChanged() const {
    const auto core = followCore();
    KvdFactory *factory = core ? tavrel_core_get_kvd_factory(tavrel::toC(core.get())) : nullptr;
    KvdSndCardManager *manager = factory ? kvd_factory_get_snd_card_manager(factory) : nullptr;
    return manager && kvd_snd_card_manager_reload_requested(manager);
}

void SettingsModel::FollowPort::publishDevices() {
    const auto model = SettingsModel::getInstance();
    if (!model)
        return;
    emit model->playbackDeviceChanged(model->getPlaybackDevice());
    emit model->playbackDevicesChanged(model->getPlaybackDevices());
    emit model->ringerDeviceChanged(model->getRingerDevice());
    emit model->ringerDevicesChanged(model->getRingerDevices());
    emit model->captureDeviceChanged(model->getCaptureDevice());
    emit model->captureDevicesChanged(model->getCaptureDevices());
}

QStringList SettingsModel::FollowPort::outputDeviceIds() const {
    return deviceIds(kPlay);
}
QStringList SettingsModel::FollowPort::inputDeviceIds() const {
    return deviceIds(kRecord);
}

QString SettingsModel::FollowPort::defaultOutputDeviceId() const {
    const auto core = followCore();
    return core ? deviceId(core->getDefaultOutputAudioDevice()) : QString();
}
QString SettingsModel::FollowPort::defaultInputDeviceId() const {
    const auto core = followCore();
    return core ? deviceId(core->getDefaultInputAudioDevice()) : QString();
}

QList<AudioCallRoute> SettingsModel::FollowPort::activeCalls() const {
    QList<AudioCallRoute> routes;
    const auto core = followCore();
    if (!core)
        return routes;
    for (const auto &call : core->getCalls()) {
        if (!call)
            continue;
        const auto log = call->getCallLog();
        routes.append({log ? fromStd(log->getCallId()) : QString(), deviceId(call->getOutputAudioDevice()),
                       deviceId(call->getInputAudioDevice())});
    }
    return routes;
}

void SettingsModel::FollowPort::setCallOutputDevice(const QString &callId, const QString &deviceId) {
    const auto call = findCall(callId);
    const auto device = findDevice(deviceId, kPlay);
    if (call && device)
        call->setOutputAudioDevice(device);
}

void SettingsModel::FollowPort::setCallInputDevice(const QString &callId, const QString &deviceId) {
    const auto call = findCall(callId);
    const auto device = findDevice(deviceId, kRecord);
    if (call && device)
        call->setInputAudioDevice(device);
}

// --- Encrypted profile storage

bool SettingsModel::getVfsEnabled() const {
    const auto coreModel = CoreModel::getInstance();
    return coreModel && coreModel->storageReady();
}
bool SettingsModel::getVfsEncrypted() const {
    return getVfsEnabled();
}
void SettingsModel::setVfsEnabled(bool) {
}
