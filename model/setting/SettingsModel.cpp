// The settings model's life cycle, locks, shared readers and writers, config write-out and storage state; SDK thread.
#include "SettingsModel.h"

#include "SettingsModelPrivate.h"
#include "PrivacyConfig.h"
#include "SimpleCaptureGraph.h"
#include "model/core/CoreModel.h"
#include "model/logger/LoggerModel.h"
#include "model/media/AudioDeviceFollow.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QDebug>
#include <QMutex>
#include <QTimer>

using namespace SettingsModelPrivate;

DEFINE_ABSTRACT_OBJECT(SettingsModel)

const std::string SettingsModel::UiSection = "ui";
const std::string SettingsModel::AppSection = "app";
const std::string SettingsModel::CardDAVSection = "carddav_0";
std::shared_ptr<SettingsModel> SettingsModel::gSettingsModel;

// --- Life cycle

namespace {
// gSettingsModel is written in the SDK thread (create, thread end) and read from both threads
// (the GUI side copies it for save, undo and its wiring); readers take their own copy under
// this lock.
QMutex &settingsInstanceMutex() {
    static QMutex mutex;
    return mutex;
}
} // namespace

std::shared_ptr<SettingsModel> SettingsModel::create(const std::shared_ptr<tavrel::Core> &core) {
    if (auto existing = getInstance())
        return existing;
    // The constructor runs to its end, outside the lock, before the singleton is published.
    auto model = Utils::makeQObject_ptr<SettingsModel>(core);
    QMutexLocker lock(&settingsInstanceMutex());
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
    QMutexLocker lock(&settingsInstanceMutex());
    return gSettingsModel;
}

void SettingsModel::releaseInstance() {
    std::shared_ptr<SettingsModel> last;
    {
        QMutexLocker lock(&settingsInstanceMutex());
        last = std::move(gSettingsModel);
    }
    // The last reference may go here, outside the lock.
}

SettingsModel::SettingsModel(const std::shared_ptr<tavrel::Core> &core, QObject *parent)
    : QObject(parent), m_core(core) {
    checkThread(Q_FUNC_INFO);
    gFollowCore = core;
    static FollowPort followPort;
    m_audioDeviceFollow = new AudioDeviceFollow(followPort, this);
    // The sound devices' reload request rises only in a turn of the core (the sound server's
    // change wakes it): with a core owner the request is looked at after each turn, and the
    // idle thread sleeps. A bare core turns when its user says: its request is polled each second.
    if (const auto coreModel = CoreModel::getInstance()) {
        connect(coreModel.get(), &CoreModel::coreTurned, m_audioDeviceFollow, &AudioDeviceFollow::pollOsDevices);
    } else {
        m_followTimer = new QTimer(this);
        m_followTimer->setInterval(1000);
        connect(m_followTimer, &QTimer::timeout, m_audioDeviceFollow, &AudioDeviceFollow::pollOsDevices);
        m_followTimer->start();
    }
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
    // The core refuses instant messages while chat is off, and takes them once it is on;
    // meeting invitations pass without chat while meetings are on.
    connect(this, &SettingsModel::disableChatFeatureChanged, coreModel.get(), [](bool) {
        if (const auto coreModel = CoreModel::getInstance())
            coreModel->applyChatFeature();
    });
    connect(this, &SettingsModel::disableMeetingsFeatureChanged, coreModel.get(), [] {
        if (const auto coreModel = CoreModel::getInstance())
            coreModel->applyChatFeature();
    });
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

QStringList SettingsModel::lockedUiKeys() const {
    static const char *const lockable[] = {"hide_my_number",    "auto_start",        "privacy_mode",
                                           "call_history_retention_days", "logs_enabled", "full_logs_enabled",
                                           "send_crash_reports"};
    QStringList locked;
    for (const char *key : lockable)
        if (isReadOnly(UiSection, key))
            locked << QString::fromLatin1(key);
    return locked;
}

std::optional<int> SettingsModel::lockedUiValue(const std::string &key) const {
    if (!isReadOnly(UiSection, key))
        return std::nullopt;
    return m_config->getInt(UiSection, key + "/readonly", 0);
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

namespace {
// Puts the configuration's own entries back to a dump() taken before: every own section goes,
// then the dumped ones come back in their order, so that a later dump() reads the same. The
// factory layer is not touched.
void restoreOwnEntries(const std::shared_ptr<tavrel::Config> &config, const std::string &dumped) {
    const auto before = tavrel::Config::createFromString(dumped);
    for (const std::string &section : config->getSectionsNamesList())
        config->cleanSection(section);
    if (!before)
        return; // a dump always parses; nothing to bring back otherwise
    for (const std::string &section : before->getSectionsNamesList())
        for (const std::string &key : before->getKeysNamesList(section))
            config->setString(section, key, before->getString(section, key, std::string()));
}
} // namespace

bool SettingsModel::saveWhole(const std::function<bool()> &write) {
    checkThread(Q_FUNC_INFO);
    if (!m_config || m_heldBack)
        return false;
    // Checked before anything changes: a configuration that cannot be written is never touched.
    if (m_config->isReadonly()) {
        qWarning().noquote() << log().arg(QStringLiteral("settings not saved: the configuration is read-only"));
        announceConsentInForce();
        return false;
    }
    const std::string before = m_config->dump();
    m_heldBack.emplace();
    const bool accepted = write();
    std::vector<std::function<void()>> effects = std::move(*m_heldBack);
    m_heldBack.reset();
    bool ok = accepted;
    if (!accepted)
        qWarning().noquote() << log().arg(QStringLiteral("settings not saved: a value was refused"));
    else if (m_config->sync() != 0) {
        qWarning().noquote() << log().arg(QStringLiteral("settings not saved: the configuration could not be written"));
        ok = false;
    } else if (!PrivacyConfig::fileAgrees(m_config)) {
        // The file does not hold what was written: put the old file back as well.
        qWarning().noquote() << log().arg(QStringLiteral("settings not saved: the file does not read back as written"));
        restoreOwnEntries(m_config, before);
        if (m_config->sync() != 0)
            qWarning().noquote() << log().arg(QStringLiteral("the old settings could not be written back; the "
                                                             "file may differ until the next save"));
        announceConsentInForce();
        return false;
    }
    if (!ok) {
        restoreOwnEntries(m_config, before);
        announceConsentInForce();
        return false;
    }
    for (const auto &effect : effects)
        effect();
    return true;
}

void SettingsModel::afterWrite(std::function<void()> step) {
    if (m_heldBack)
        m_heldBack->push_back(std::move(step));
    else
        step();
}

void SettingsModel::announceConsentInForce() {
    // The mirror shows the consent in force again after a refused save: it decides what the
    // crash reporter may send, so it is never left looking stored.
    emit crashReporterEnabledChanged(getCrashReporterEnabled());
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
