// The settings model's call settings and the media policy on the core's live properties; SDK thread.
#include "SettingsModel.h"

#include "SettingsModelPrivate.h"
#include "tool/thread/Thread.h"

#include <QDebug>

using namespace SettingsModelPrivate;

namespace {

const std::string kEdgesSection = "edges";
// A std::string rather than a literal, so that appending "/readonly" with + gives the name of the
// lock entry.
const std::string kAutoFailover = "auto_failover";

} // namespace

// --- Calls

BOOL_ON_CHANGE(AutoAnswerEnabled, autoAnswerEnabledChanged, UiSection, "auto_answer", false)
BOOL_ON_CHANGE(ConfirmClickToCall, confirmClickToCallChanged, AppSection, "confirm_click_to_call", true)
BOOL_ON_CHANGE(KeepCallViewInBackground, keepCallViewInBackgroundChanged, UiSection,
               "keep_calls_window_in_background", false)
// Lockable: a locked value reads from its lock entry and is never written.
bool SettingsModel::getHideMyNumberDefault() const {
    checkThread(Q_FUNC_INFO);
    // The test asks whether a lock exists, not whether it is on: a lock holding 0 is a value
    // locked to false and must not fall through to the ordinary entry.
    if (const auto locked = lockedUiValue("hide_my_number"))
        return *locked != 0;
    return readBool(UiSection, "hide_my_number", false);
}
void SettingsModel::setHideMyNumberDefault(bool value) {
    checkThread(Q_FUNC_INFO);
    // A locked setting is left alone without a signal, since its value has not changed.
    if (isReadOnly(UiSection, "hide_my_number"))
        return;
    // The lock was ruled out above, so the getter reads the ordinary entry here: the value this
    // write would replace.
    writeBoolOnChange(UiSection, "hide_my_number", value, getHideMyNumberDefault(), &SettingsModel::hideMyNumberDefaultChanged);
}

bool SettingsModel::getAutomaticallyRecordCallsEnabled() const {
    checkThread(Q_FUNC_INFO);
    return readBool(UiSection, "automatically_record_calls", false);
}
void SettingsModel::setAutomaticallyRecordCallsEnabled(bool value) {
    checkThread(Q_FUNC_INFO);
    // Stored as the integer 1 or 0. There is no comparison with the old value, so the signal
    // follows every call, even one that repeats the setting.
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

// Works from the configuration it is given and touches no member of the model, so it can be used
// where only a configuration is at hand. The member overload passes m_config to it.
bool SettingsModel::dndEnabled(const std::shared_ptr<tavrel::Config> &config) {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    // A missing configuration or entry reads as off, and any value other than 0 as on.
    return config && config->getInt(UiSection, "do_not_disturb", 0) != 0;
}
bool SettingsModel::dndEnabled() const {
    checkThread(Q_FUNC_INFO);
    return dndEnabled(m_config);
}

void SettingsModel::enableDnd(bool enabled) {
    checkThread(Q_FUNC_INFO);
    // Tones and ringing get the opposite of "enabled", and both are changed before the state is
    // stored and announced. A listener of dndChanged that reads them back therefore finds the new
    // values.
    setCallToneIndicationsEnabled(!enabled);
    enableRinging(!enabled);
    if (m_config)
        m_config->setInt(UiSection, "do_not_disturb", enabled ? 1 : 0);
    emit dndChanged(enabled);
}

void SettingsModel::enableRinging(bool enabled) {
    checkThread(Q_FUNC_INFO);
    // The entry is worded the other way round: "disable_ringing" is 0 when ringing is enabled and
    // 1 when it is not.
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
    // No signal if the core already has this value. Calling enableDnd() twice with the same
    // argument thus announces the tones at most once, but dndChanged both times.
    if (!core || core->callToneIndicationsEnabled() == enabled)
        return;
    core->enableCallToneIndications(enabled);
    emit callToneIndicationsEnabledChanged(enabled);
}

bool SettingsModel::hideMyNumberDefault(const std::shared_ptr<tavrel::Config> &config) {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    // The null test comes first, so a missing configuration gives false, the same answer as a
    // missing entry.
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
    // Without a configuration the answer is true, in line with the default of 1 used below when
    // the entry is absent.
    if (!config)
        return true;
    const std::string lock = kAutoFailover + "/readonly";
    // The lock entry carries the value itself, and its mere presence is the lock: with
    // "auto_failover/readonly" at 0 and "auto_failover" at 1, the result is false.
    const std::string key = config->hasEntry(kEdgesSection, lock) ? lock : kAutoFailover;
    return config->getInt(kEdgesSection, key, 1) != 0;
}
void SettingsModel::setAutoFailover(bool value) {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    const auto config = core ? core->getConfig() : nullptr;
    // The lock is tested by its presence, whatever value it holds, and a locked switch returns
    // without a signal.
    if (!config || config->hasEntry(kEdgesSection, kAutoFailover + "/readonly"))
        return;
    // An absent entry reads as true, so switching failover on in a fresh configuration writes
    // nothing, while switching it off stores 0.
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
    // Both directions are switched off whatever was asked, so a request to turn video off takes
    // the same path, only without the warning.
    if (const auto core = m_core.lock()) {
        core->enableVideoCapture(false);
        core->enableVideoDisplay(false);
    }
    // Read back from the core instead of repeating the argument, so a control that was just
    // switched on learns the state in force.
    emit videoEnabledChanged(getVideoEnabled());
}

tavrel::MediaEncryption SettingsModel::getDefaultMediaEncryption() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    // Without a core the answer is SRTP, the one value the setter ever applies.
    return core ? core->getMediaEncryption() : tavrel::MediaEncryption::SRTP;
}
void SettingsModel::setDefaultMediaEncryption(tavrel::MediaEncryption encryption) {
    checkThread(Q_FUNC_INFO);
    // This only warns; it does not return. Asked for ZRTP, the method logs the refusal, sets SRTP
    // below and still emits the signal.
    if (encryption != tavrel::MediaEncryption::SRTP)
        qWarning().noquote() << log().arg(QStringLiteral("Refusing unsupported media encryption: using SRTP."));
    if (const auto core = m_core.lock())
        core->setMediaEncryption(tavrel::MediaEncryption::SRTP);
    // The signal carries no value, so listeners read the encryption in force through the getter
    // and not the one requested.
    emit mediaEncryptionChanged();
}

bool SettingsModel::getMediaEncryptionMandatory() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    // With no core the stricter answer is given: encryption counts as mandatory.
    return core ? core->isMediaEncryptionMandatory() : true;
}
void SettingsModel::setMediaEncryptionMandatory(bool mandatory) {
    checkThread(Q_FUNC_INFO);
    // The argument decides only about the warning. The core is set to true in either case, so
    // passing false cannot loosen a requirement already in place.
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

// This line yields getHidEnabled(), which asks core->hidEnabled() and returns false without a
// core, and setHidEnabled(), which calls core->enableHid(). The macro's third argument names the
// core's getter, the fourth its setter.
CORE_BOOL_ALWAYS(HidEnabled, hidEnabledChanged, hidEnabled, enableHid)
CORE_BOOL_ALWAYS(EchoCancellationEnabled, echoCancellationEnabledChanged, echoCancellationEnabled,
                 enableEchoCancellation)
CORE_BOOL_ALWAYS(NoiseSuppressionEnabled, noiseSuppressionEnabledChanged, noiseSuppressionEnabled,
                 enableNoiseSuppression)

int SettingsModel::getEchoCancellationCalibration() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    // A result of 0 can also mean that there is no core to ask.
    return core ? core->getEchoCancellationCalibration() : 0;
}

tavrel::Conference::Layout SettingsModel::getDefaultConferenceLayout() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    // Grid stands in while there is no core.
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
    // The comparison keeps a repeated value from being applied to the core again and from raising
    // a signal. Without a core nothing is announced either.
    if (!core || core->ipv6Enabled() == enabled)
        return;
    core->enableIpv6(enabled);
    emit ipv6EnabledChanged(enabled);
}

bool SettingsModel::getAutoDownloadReceivedFiles() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    // The setting is held as a size limit, with -1 for off. Any other number counts as on, so a
    // limit of 5000000 set elsewhere reads as true, as does 0.
    return core && core->getMaxSizeForAutoDownloadIncomingFiles() != -1;
}
void SettingsModel::setAutoDownloadReceivedFiles(bool enabled) {
    checkThread(Q_FUNC_INFO);
    // Writes the two values the getter tells apart, 0 for on and -1 for off. Switching on replaces
    // an existing limit such as 5000000 with 0.
    if (const auto core = m_core.lock())
        core->setMaxSizeForAutoDownloadIncomingFiles(enabled ? 0 : -1);
    emit autoDownloadReceivedFilesChanged(enabled);
}
