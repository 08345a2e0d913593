// The settings mirror's setters: the edited ones mark it unsaved, the followed and member ones never do.
#include "SettingsCore.h"

#include "SettingsCorePrivate.h"
#include "tool/crash/SentryGate.h"
#include "tool/paths/Paths.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace SettingsCorePrivate;

namespace {

// Device and enum maps are the same choice when their ids are.
bool sameId(const QVariantMap &a, const QVariantMap &b) {
    // Only the "id" entry counts. Maps that share an id but differ in their other entries are
    // equal here, so a setter using this keeps the stored map and announces nothing. Two maps that
    // both lack an id are equal too, because QVariantMap::value() gives an invalid QVariant for
    // each.
    return a.value(u"id"_s) == b.value(u"id"_s);
}

} // namespace

// --- Edited setters

// Compare, store, announce, mark unsaved.
#define EDITED_SETTER(Setter, Type, member, changed)                                                               \
    void SettingsCore::Setter(Type value) {                                                                        \
        if (member == value)                                                                                       \
            return;                                                                                                \
        member = value;                                                                                            \
        markChanged(&SettingsCore::changed);                                                                       \
    }

// The same for a setting the administrator may lock: a locked one keeps the locked value.
#define LOCKABLE_SETTER(Setter, Type, member, changed, property)                                                   \
    void SettingsCore::Setter(Type value) {                                                                        \
        if (member == value || m_lockedSettings.contains(u"" property ""_s))                                       \
            return;                                                                                                \
        member = value;                                                                                            \
        markChanged(&SettingsCore::changed);                                                                       \
    }

// The last argument must be a string literal: the macro joins it into u"privacyMode"_s and looks
// that key up in m_lockedSettings. A misspelt key still compiles, but then the lock is not found.
// A locked setting is left alone silently, with no signal and no unsaved mark, and this also holds
// when the call comes from a model change wired in wireModelSignals().
LOCKABLE_SETTER(setPrivacyMode, bool, m_privacyMode, privacyModeChanged, "privacyMode")
LOCKABLE_SETTER(setHideMyNumberDefault, bool, m_hideMyNumberDefault, hideMyNumberDefaultChanged, "hideMyNumberDefault")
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
LOCKABLE_SETTER(setLogsEnabled, bool, m_logsEnabled, logsEnabledChanged, "logsEnabled")
LOCKABLE_SETTER(setFullLogsEnabled, bool, m_fullLogsEnabled, fullLogsEnabledChanged, "fullLogsEnabled")
LOCKABLE_SETTER(setCrashReporterEnabled, bool, m_crashReporterEnabled, crashReporterEnabledChanged, "crashReporterEnabled")
EDITED_SETTER(setHidEnabled, bool, m_hidEnabled, hidEnabledChanged)
EDITED_SETTER(setVfsEnabled, bool, m_vfsEnabled, vfsEnabledChanged)
EDITED_SETTER(setCallToneIndicationsEnabled, bool, m_callToneIndicationsEnabled, callToneIndicationsEnabledChanged)
EDITED_SETTER(setCallForwardToAddress, const QString &, m_callForwardToAddress, callForwardToAddressChanged)

#undef EDITED_SETTER

void SettingsCore::setCallHistoryRetentionDays(int days) {
    // A day count that PrivacyPolicy refuses is dropped, not moved to the nearest valid one, so
    // the earlier value stays in force.
    if (!PrivacyPolicy::validRetentionDays(days) || days == m_callHistoryRetentionDays ||
        m_lockedSettings.contains(u"callHistoryRetentionDays"_s))
        return;
    m_callHistoryRetentionDays = days;
    markChanged(&SettingsCore::callHistoryRetentionDaysChanged);
}

// Marks the mirror unsaved but emits nothing. A caller that needs autoStartChanged has to compare
// and emit it itself, as the autoStartChanged handler in wireModelSignals() does.
void SettingsCore::setAutoStart(bool value) {
    if (m_autoStart == value || m_lockedSettings.contains(u"autoStart"_s))
        return;
    m_autoStart = value;
    setIsSaved(false);
}

// Gives the folder in use, in clean form and ending in one slash, so a file name can be appended
// directly. A stored "/home/a/../b//" is cleaned to "/home/b" and returned as "/home/b/".
// cleanPath() leaves the root "/" as it is, which is why the slash is added only when it is
// missing.
QString SettingsCore::getDownloadFolder() const {
    const QString folder = m_downloadFolder.isEmpty() ? Paths::getDownloadDirPath() : m_downloadFolder;
    QString clean = QDir::cleanPath(folder);
    if (!clean.endsWith(u'/'))
        clean += u'/';
    return clean;
}

// Only the final slash is settled here; parts such as ".." are stored as given and resolved by
// getDownloadFolder(). With "/tmp/x/" stored, the input "/tmp/x" passes the first comparison,
// gains its slash and stops at the second, so the mirror is not marked unsaved for the same
// folder.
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

// SRTP is the one encryption this setter stores; a map with another id is logged and replaced. The
// replacement comes before the comparison, so a refused choice can end as "no change" when SRTP is
// already stored. The comparison takes in the whole map, not just the id as sameId() does, so a
// map with the same id but another text is stored and announced.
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

// The flag moves in one direction only, from false to true, and the argument is not read. The
// first call that finds it false sets it, announces it and marks the mirror unsaved; later calls
// return at once.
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
    // The true argument goes with the settings whose requests in wireRequests() raise
    // m_requestApplied: conference layout, camera, and the device and gain for capture and
    // playback. A setting that gains such a request needs the same treatment in its setter.
    markChanged(&SettingsCore::conferenceLayoutChanged, true);
}

// With force the id comparison is skipped. The handler of a failed device change needs that: the
// mirror may still hold the device in use, and without force no signal would go out to replace the
// refused choice on display.
void SettingsCore::setCaptureDevice(const QVariantMap &device, bool force) {
    if (!force && sameId(device, m_captureDevice))
        return;
    m_captureDevice = device;
    emit captureDeviceChanged(device);
    markUnsavedOrLowerFlag(true);
}

void SettingsCore::setPlaybackDevice(const QVariantMap &device, bool force) {
    if (!force && sameId(device, m_playbackDevice))
        return;
    m_playbackDevice = device;
    emit playbackDeviceChanged(device);
    markUnsavedOrLowerFlag(true);
}

// The ringer has no request that raises m_requestApplied, so a change here marks the mirror
// unsaved directly.
void SettingsCore::setRingerDevice(const QVariantMap &device) {
    if (sameId(device, m_ringerDevice))
        return;
    m_ringerDevice = device;
    emit ringerDeviceChanged(device);
    setIsSaved(false);
}

// This is the edited form of the gain setter. The model's own reports go to
// setCaptureGainFromModel() instead, which stores and announces but leaves the saved state alone.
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

// Wired to the model's captureGainChanged. Wiring setCaptureGain() there instead would run
// markUnsavedOrLowerFlag() for changes that the model reports itself.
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
    // Path, name and folder are all replaced before ringtoneChanged goes out, so a listener does
    // not read a new path with an old name.
    setRingtoneMembers(path);
    // A new choice is checked at the next save; the old refusal no longer applies.
    if (m_saveProblems.remove(u"ringtone"_s) > 0)
        emit saveProblemsChanged();
    markChanged(&SettingsCore::ringtoneChanged);
}

// Fills the three ringtone members together, without a signal or an unsaved mark; setRingtone()
// adds those. For an existing "/usr/share/sounds/ring.wav" the name becomes "ring.wav" and the
// folder "/usr/share/sounds".
void SettingsCore::setRingtoneMembers(const QString &path) {
    m_ringtonePath = path;
    const QFileInfo info(path);
    if (info.exists()) {
        m_ringtoneName = info.fileName();
        m_ringtoneFolder = info.absolutePath();
    } else {
        // For a file that does not exist, the text itself is split at its last slash. In
        // "/gone/ring.wav" that slash is at index 5, which gives the name "ring.wav" and the
        // folder "/gone". A text without a slash serves as both name and folder, so an empty path
        // leaves both empty.
        const qsizetype slash = path.lastIndexOf(u'/');
        m_ringtoneName = slash < 0 ? path : path.mid(slash + 1);
        m_ringtoneFolder = slash < 0 ? path : path.left(slash);
    }
}

// Changes the folder alone; path and name stay, and the next setRingtoneMembers() call overwrites
// it. The folder has no signal of its own here and shares ringtoneChanged.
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

// The list is not compared with the stored one, so an identical list is announced again. The
// playback and ringer lists behave the same way.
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

// Unlike the lists of maps above, an equal list is dropped here. Order counts: the same cameras in
// another order are a change.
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

void SettingsCore::setCrashReportingFailed(bool failed) {
    if (failed == m_crashReportingFailed)
        return;
    m_crashReportingFailed = failed;
    emit crashReportingFailedChanged();
}

void SettingsCore::setShowAccountDevices(bool show) {
    if (show == m_showAccountDevices)
        return;
    m_showAccountDevices = show;
    emit showAccountDevicesChanged(show);
}

// Takes the effective switch worked out in wireModelSignals(), where the default account also has
// a say, not the model's bare setting.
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

// Skips an equal count, whereas the model's shortcutCountChanged handler writes the member
// directly and announces each report. setShortcuts() differs from its handler in the same way.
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
