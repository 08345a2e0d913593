// The settings mirror's save, undo, reset and reload between it and the model.
#include "SettingsCore.h"

#include "SettingsCorePrivate.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace SettingsCorePrivate;

namespace {
// Whether the file starts as a ring file the media engine plays: a RIFF/WAVE or a Matroska file.
bool ringFilePlayable(const QString &path) {
    // Only the head of the file is looked at, so a true answer speaks for the container, not for
    // the audio inside. A file that cannot be opened counts as not playable. The handle closes
    // when the function returns.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Twelve bytes cover a RIFF header: the tag in bytes 0 to 3, the length in 4 to 7, the form
    // type in 8 to 11. A shorter file gives a shorter array, not an error.
    const QByteArray head = file.read(12);
    // The length field between the two tags differs from file to file and is skipped. A RIFF file
    // of another form, such as an AVI, has the first tag but fails on the second.
    const bool wave = head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
    const bool matroska = head.startsWith(QByteArray::fromHex("1A45DFA3"));
    return wave || matroska;
}
} // namespace

// --- Save, undo, reset and reload

QStringList SettingsCore::lockedSettingsOf(const std::shared_ptr<SettingsModel> &model) {
    // The keys are the model's names for settings, the values the mirror's property names. The
    // table is built once, on the first call. A newly lockable key needs a row here, because
    // value() gives an empty string for a key it does not know.
    static const QHash<QString, QString> propertyOfKey{{u"hide_my_number"_s, u"hideMyNumberDefault"_s},
                                                       {u"auto_start"_s, u"autoStart"_s},
                                                       {u"privacy_mode"_s, u"privacyMode"_s},
                                                       {u"call_history_retention_days"_s, u"callHistoryRetentionDays"_s},
                                                       {u"logs_enabled"_s, u"logsEnabled"_s},
                                                       {u"full_logs_enabled"_s, u"fullLogsEnabled"_s},
                                                       {u"send_crash_reports"_s, u"crashReporterEnabled"_s}};
    QStringList properties;
    if (!model)
        return properties;
    for (const QString &key : model->lockedUiKeys())
        properties << propertyOfKey.value(key);
    return properties;
}

// Each problem is stored under the property's name with a text ready for display, and an empty map
// means that the save may go on. Nothing is changed here, so save() can compare the result with
// the previous one.
QVariantMap SettingsCore::findSaveProblems() const {
    QVariantMap problems;
    // The file is opened only when the choice is new. A stored ringtone whose file has since been
    // moved or deleted therefore does not block the saving of other settings, and an empty path,
    // meaning no file chosen, passes too.
    if (!m_ringtonePath.isEmpty() && m_ringtonePath != m_storedRingtonePath && !ringFilePlayable(m_ringtonePath))
        problems.insert(u"ringtone"_s, QCoreApplication::translate("SettingsCore", "Ringtone: %1 cannot be played. Choose a WAV or MKV file.")
                                           .arg(m_ringtoneName));
    // Only the four values offered in the message pass, with 0 standing for Off: 7 is accepted,
    // while 14 is reported although it lies between two valid ones.
    if (m_callHistoryRetentionDays != 0 && m_callHistoryRetentionDays != 1 && m_callHistoryRetentionDays != 7 &&
        m_callHistoryRetentionDays != 30)
        problems.insert(u"callHistoryRetentionDays"_s,
                        QCoreApplication::translate("SettingsCore", "Call history retention: choose Off, 1, 7 or 30 days."));
    return problems;
}

void SettingsCore::save() {
    Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    // Checked first: a save with an invalid value writes nothing at all.
    const QVariantMap problems = findSaveProblems();
    // The signal goes out only when the set of problems differs from the last one. A clean check
    // also passes through here, and so clears the problems which an earlier refused save left
    // behind.
    if (problems != m_saveProblems) {
        m_saveProblems = problems;
        emit saveProblemsChanged();
    }
    if (!problems.isEmpty()) {
        qWarning().noquote() << log().arg(u"save refused: %1 invalid"_s.arg(problems.keys().join(u", "_s)));
        QStringList texts;
        for (const QVariant &text : problems)
            texts << text.toString();
        // The refused values are still only in the mirror, so it has to go on counting as unsaved.
        setIsSaved(false);
        Utils::showInformationPopup(QCoreApplication::translate("", "Settings could not be saved"), texts.join(u'\n'), false);
        return;
    }
    // The path is noted now because the user may choose another ringtone before the job answers;
    // the answer must record the one that was written.
    const QString notedRingtone = m_ringtonePath;
    // The copy belongs to the job; a job dropped on the way frees it with the lambda.
    auto owner = std::shared_ptr<SettingsCore>(new SettingsCore(*this),
                                               [](SettingsCore *object) { object->deleteLater(); });
    // These two are noted for the same reason: the answer compares them with the values the mirror
    // holds by then.
    const bool notedPrivacyMode = m_privacyMode;
    const int notedRetention = m_callHistoryRetentionDays;
    // The lock is only tried, to learn whether the bridge can be used at the moment, and is
    // released at once, so it is not held while the job is queued. When it cannot be taken the
    // save ends here, without a popup.
    if (!SettingsModel::getInstance() || !m_bridge || !m_bridge->tryLock())
        return;
    m_bridge->unlock();
    // This comes after the last early return, so a save that was never queued does not leave the
    // mirror marked as saving.
    setSaving(true);
    auto bridge = m_bridge;
    // The job writes from owner, the copy made on the main thread, and not from this. Edits made
    // while it waits or runs neither race with it nor slip into a half-finished write.
    m_bridge->invokeToModel([this, owner, bridge, notedPrivacyMode, notedRetention, notedRingtone]() {
        Thread::mustBeInTavrelThread(log().arg(u"save job"_s));
        const auto model = SettingsModel::getInstance();
        // Every key goes out in one write, so that the save survives the program stopping and
        // a failure leaves the configuration as it was, never half-saved; the effects of the
        // new values follow only a stored save.
        const bool ok = model && model->saveWhole([&owner, &model] { return owner->writeIntoModel(model); });
        bridge->invokeToCore([this, ok, notedPrivacyMode, notedRetention, notedRingtone]() {
            // The stored path moves only with a successful write. After a failure the chosen
            // ringtone still differs from it, and the next save checks the file again.
            if (ok)
                m_storedRingtonePath = notedRingtone;
            // An edit made during the job keeps the mirror unsaved. If retention went out as 7 and
            // was set to 30 before the answer, the comparison of 30 with 7 fails and isSaved
            // becomes false, although the write itself succeeded.
            setIsSaved(ok && m_privacyMode == notedPrivacyMode && m_callHistoryRetentionDays == notedRetention);
            if (ok) {
                // The autostart entry follows the stored setting.
                emit autoStartChanged();
                // This tells of the write, not of the mirror's state: it is emitted after each
                // stored save, even when a later edit has just left isSaved false.
                emit saved();
            } else
                Utils::showInformationPopup(
                    QCoreApplication::translate("", "Settings could not be saved"),
                    QCoreApplication::translate("", "Check that the profile is writable and try saving again."),
                    false);
        });
    });
}

// This runs on the model's thread as the callback of saveWhole(), on the copy that save() made.
// Being const, it only hands values over. Its result is what saveWhole() gets to judge the write
// by.
bool SettingsCore::writeIntoModel(std::shared_ptr<SettingsModel> model) const {
    Thread::mustBeInTavrelThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    if (!model)
        return false;
    model->setVfsEnabled(m_vfsEnabled);
    // Three setters report whether their value was accepted: privacy mode, retention and, further
    // down, the crash reporter's consent. Their results are kept rather than returned at once, so
    // the remaining setters run in any case.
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
    // The mirror holds the layout as a map made for the interface, and only its id counts on the
    // way back: a map with id 2 becomes ConferenceLayout(2), then the model's own value. A map
    // without an id reads as 0, since toInt() on an invalid QVariant gives 0.
    model->setDefaultConferenceLayout(TavrelEnums::toTavrel(TavrelEnums::ConferenceLayout(idOf(m_conferenceLayout))));
    // This is the way back from encryptionMap(): id, interface enum, model enum. The two
    // conversions have to stay inverse to each other, or a save without edits would change the
    // setting.
    model->setDefaultMediaEncryption(TavrelEnums::toTavrel(TavrelEnums::MediaEncryption(idOf(m_mediaEncryption))));
    model->setMediaEncryptionMandatory(m_mediaEncryptionMandatory);
    model->setCreateEndToEndEncryptedMeetingsAndGroupCalls(m_createEndToEndEncryptedMeetingsAndGroupCalls);
    // The gains are written with the rest although sameStoredValues() leaves them out, so a save
    // also stores the levels that the copy held.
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
    // One refused value makes the whole result false, even when the other two were accepted. State
    // that is mirrored but not edited through a save, such as the device lists, the do-not-disturb
    // flag or the last dialed number, has no setter call above.
    return privacyOk && retentionOk && consentOk;
}

// The work crosses threads twice: a copy is made here, filled from the model on its thread, then
// applied here again by reset(). The visible mirror is thus changed only on the main thread.
void SettingsCore::undo() {
    Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    if (!SettingsModel::getInstance() || !m_bridge || !m_bridge->tryLock())
        return;
    m_bridge->unlock();
    // The copy starts with the mirror's present values, so a field that writeFromModel() does not
    // touch comes back unchanged. It is released through deleteLater() because the last reference
    // may go on the model's thread, while a QObject has to be destroyed on the thread it belongs
    // to.
    auto copy = std::shared_ptr<SettingsCore>(new SettingsCore(*this),
                                              [](SettingsCore *object) { object->deleteLater(); });
    auto bridge = m_bridge;
    m_bridge->invokeToModel([this, copy, bridge]() {
        copy->writeFromModel(SettingsModel::getInstance());
        bridge->invokeToCore([this, copy]() {
            reset(*copy);
            // reset() sets the chosen ringtone but not the stored one. Without this line the
            // restored path could look like a new choice to findSaveProblems() and be checked
            // again.
            m_storedRingtonePath = copy->m_ringtonePath;
            // The values that were refused have just been replaced by the stored ones, so their
            // messages no longer apply. The signal is spared when there were none.
            if (!m_saveProblems.isEmpty()) {
                m_saveProblems.clear();
                emit saveProblemsChanged();
            }
        });
    });
}

// This serves the case where an edit is taken back by hand: the mirror is compared with what the
// model holds and marked saved if nothing differs. A mirror already marked saved needs no trip to
// the model.
void SettingsCore::markSavedWhenUnchanged() {
    Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    if (m_isSaved || !SettingsModel::getInstance() || !m_bridge || !m_bridge->tryLock())
        return;
    m_bridge->unlock();
    auto stored = std::shared_ptr<SettingsCore>(new SettingsCore(*this),
                                                [](SettingsCore *object) { object->deleteLater(); });
    auto bridge = m_bridge;
    m_bridge->invokeToModel([this, stored, bridge]() {
        stored->writeFromModel(SettingsModel::getInstance());
        bridge->invokeToCore([this, stored]() {
            // The comparison uses the mirror as it is when the answer arrives, so an edit made
            // during the trip counts. A difference changes nothing here: the flag can only go from
            // unsaved to saved.
            if (sameStoredValues(*stored))
                setIsSaved(true);
        });
    });
}

// All rows are compared before the result is formed, so that the debug line can name each
// difference and not just the first. A setting without a row does not hold the mirror in the
// unsaved state, so a new one that is saved and undone needs its row here.
bool SettingsCore::sameStoredValues(const SettingsCore &o) const {
    // The gains are left out: they follow the devices at once, outside save and undo.
    const std::pair<const char *, bool> checks[] = {
        {"privacyMode", m_privacyMode == o.m_privacyMode},
        {"callHistoryRetentionDays", m_callHistoryRetentionDays == o.m_callHistoryRetentionDays},
        {"videoEnabled", m_videoEnabled == o.m_videoEnabled},
        {"echoCancellationEnabled", m_echoCancellationEnabled == o.m_echoCancellationEnabled},
        {"hidEnabled", m_hidEnabled == o.m_hidEnabled},
        {"noiseSuppressionEnabled", m_noiseSuppressionEnabled == o.m_noiseSuppressionEnabled},
        {"automaticallyRecordCallsEnabled", m_automaticallyRecordCallsEnabled == o.m_automaticallyRecordCallsEnabled},
        {"autoAnswerEnabled", m_autoAnswerEnabled == o.m_autoAnswerEnabled},
        {"confirmClickToCall", m_confirmClickToCall == o.m_confirmClickToCall},
        {"keepCallViewInBackground", m_keepCallViewInBackground == o.m_keepCallViewInBackground},
        {"hideMyNumberDefault", m_hideMyNumberDefault == o.m_hideMyNumberDefault},
        {"autoDownloadReceivedFiles", m_autoDownloadReceivedFiles == o.m_autoDownloadReceivedFiles},
        {"displayNotificationContent", m_displayNotificationContent == o.m_displayNotificationContent},
        {"ringerDevice", m_ringerDevice == o.m_ringerDevice},
        {"captureDevice", m_captureDevice == o.m_captureDevice},
        {"playbackDevice", m_playbackDevice == o.m_playbackDevice},
        {"ringtonePath", m_ringtonePath == o.m_ringtonePath},
        {"conferenceLayout", m_conferenceLayout == o.m_conferenceLayout},
        {"mediaEncryption", m_mediaEncryption == o.m_mediaEncryption},
        {"mediaEncryptionMandatory", m_mediaEncryptionMandatory == o.m_mediaEncryptionMandatory},
        {"createEndToEndEncryptedMeetingsAndGroupCalls", m_createEndToEndEncryptedMeetingsAndGroupCalls == o.m_createEndToEndEncryptedMeetingsAndGroupCalls},
        {"videoDevice", m_videoDevice == o.m_videoDevice},
        {"logsEnabled", m_logsEnabled == o.m_logsEnabled},
        {"fullLogsEnabled", m_fullLogsEnabled == o.m_fullLogsEnabled},
        {"crashReporterEnabled", m_crashReporterEnabled == o.m_crashReporterEnabled},
        {"showPastMeetings", m_showPastMeetings == o.m_showPastMeetings},
        {"hideFps", m_hideFps == o.m_hideFps},
        {"ipv6Enabled", m_ipv6Enabled == o.m_ipv6Enabled},
        {"autoFailover", m_autoFailover == o.m_autoFailover},
        {"autoStart", m_autoStart == o.m_autoStart},
        {"downloadFolder", m_downloadFolder == o.m_downloadFolder},
        {"callForwardToAddress", m_callForwardToAddress == o.m_callForwardToAddress},
    };
    QStringList differing;
    // The names serve the log only. If just videoEnabled and ipv6Enabled differ, the list reads
    // "videoEnabled, ipv6Enabled" and the function returns false; an empty list means equal.
    for (const auto &[name, same] : checks)
        if (!same)
            differing << QString::fromLatin1(name);
    if (!differing.isEmpty())
        qDebug().noquote() << log().arg(u"differs from the stored configuration: %1"_s.arg(differing.join(u", "_s)));
    return differing.isEmpty();
}

// Values go through the setters rather than being assigned, so the mirror takes them the way it
// takes an edit. The other object is only read, and undo() keeps it alive until this returns.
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
    // This one is assigned directly: it records the applied state beside the setting above and is
    // taken over as it stands in the copy.
    m_appliedKeepCallViewInBackground = other.m_appliedKeepCallViewInBackground;
    setAutoDownloadReceivedFiles(other.m_autoDownloadReceivedFiles);
    setDisplayNotificationContent(other.m_displayNotificationContent);
    setCaptureDevices(other.m_captureDevices);
    setPlaybackDevices(other.m_playbackDevices);
    setRingerDevices(other.m_ringerDevices);
    setCaptureDevice(other.m_captureDevice, false);
    setPlaybackDevice(other.m_playbackDevice);
    setRingerDevice(other.m_ringerDevice);
    // The lists of choices are replaced together with the chosen entries here, whereas
    // applyReload() takes over only the chosen layout and encryption.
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
    // In Qt the word emit expands to nothing, so this and the similar lines below are ordinary
    // calls of the named functions, made at once and in this order.
    emit setDisableChatFeature(other.m_disableChatFeature);
    emit setHideNotificationCounter(other.m_hideNotificationCounter);
    // The copy's value is taken as it is; the account rule has a part in this flag only in
    // applyReload().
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

// Unlike undo(), this starts on the model's thread, so it can read the model directly and needs
// just one hop, to the main thread, to apply the result.
void SettingsCore::reloadSettings() {
    Thread::mustBeInTavrelThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    auto model = SettingsModel::getInstance();
    if (!model || !m_bridge)
        return;
    // A fresh mirror reads the model exactly as construction does; it is only a carrier.
    auto fresh = std::shared_ptr<SettingsCore>(new SettingsCore(), [](SettingsCore *object) { object->deleteLater(); });
    // The rule is worked out now, while the model may be read, and travels by value beside the
    // fresh mirror. The lambda holds fresh too, so the reference given to applyReload() stays
    // valid for the whole call.
    const AccountRule rule = readAccountRule(model, model->getDefaultDomain());
    m_bridge->invokeToCore([this, fresh, rule]() { applyReload(*fresh, rule); });
}

// Each value set here replaces the mirror's own, including an edit not yet saved.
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
    // The active state is derived from the reloaded setting, whereas reset() copies the separate
    // active field.
    setAutoAnswerActive(fresh.m_autoAnswerEnabled);
    setConfirmClickToCall(fresh.m_confirmClickToCall);
    setKeepCallViewInBackground(fresh.m_keepCallViewInBackground);
    m_appliedKeepCallViewInBackground = fresh.m_appliedKeepCallViewInBackground;
    setRingtone(fresh.m_ringtonePath);
    // The reloaded path is by definition the stored one. Keeping both equal lets the next save
    // skip the file check until another ringtone is chosen.
    m_storedRingtonePath = fresh.m_ringtonePath;
    // The list has no setter, so the comparison is made here and listeners hear of it only when
    // the locks have changed.
    if (fresh.m_lockedSettings != m_lockedSettings) {
        m_lockedSettings = fresh.m_lockedSettings;
        emit lockedSettingsChanged();
    }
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
    // The address is assigned without a signal, as are the default domain and the two fonts below,
    // so what already shows them is not told by this function.
    m_logsEmail = fresh.m_logsEmail;
    setDndEnabled(fresh.m_dnd);
    // The meetings flag is set twice: first to the model's own value, then, after the domain and
    // the account devices, to the value the account rule arrived at. The second call decides what
    // remains, so the two must not change places.
    setDisableMeetingsFeature(rule.modelDisableMeetingsFeature);
    m_defaultDomain = fresh.m_defaultDomain;
    // The rule may hold no value for the account devices. The present state is then left alone
    // rather than being set to false.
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
    // The theme values are refreshed only on a reload: reset() does not restore them and
    // writeIntoModel() does not write them.
    emit setThemeMainColor(fresh.m_themeMainColor);
    emit setThemeAboutPictureUrl(fresh.m_themeAboutPictureUrl);
}
