// The settings mirror's wiring across the settings bridge and to the core owner's events.
#include "SettingsCore.h"

#include "SettingsCorePrivate.h"
#include "model/core/CoreModel.h"
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;
using namespace SettingsCorePrivate;

// --- Wiring across the settings bridge

void SettingsCore::setSelf(QSharedPointer<SettingsCore> me) {
    // The settings model and the core model are used directly below, not through invokeToModel(),
    // so this has to run on the Tavrel thread.
    Thread::mustBeInTavrelThread(getClassName());
    // Without a settings model nothing is connected and m_bridge is left as it was; the mirror
    // then neither forwards requests nor follows changes.
    auto model = SettingsModel::getInstance();
    if (!model)
        return;
    // The bridge must be stored before the three wiring calls, because each of them copies
    // m_bridge and hands that copy to its handlers.
    m_bridge = Bridge::create(me, model);
    wireRequests(model.get());
    wireModelSignals();
    wireCoreModelEvents();
}

// Connects the requests that leave the mirror. A request handler does not store the new value; it
// sends a job to the model, and the mirror changes only when the model reports back. If the model
// does not confirm, the mirror keeps its old value.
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

    // For this row, setDisableChatFeature(true) on the mirror leads to setDisableChatFeature(true)
    // on the model. The model's disableChatFeatureChanged(true) then comes back,
    // m_disableChatFeature is compared and stored, and the mirror's own
    // disableChatFeatureChanged() goes out without an argument. All these names are pasted
    // together from the two spellings, so both classes must follow the pattern or the row does not
    // compile. Because the confirmation is stored directly, it does not touch the saved state.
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
        // The confirmation returns as lastDialedNumberChanged and is stored by
        // setLastDialedNumberFromModel(), which does not mark the mirror unsaved, so no flag is
        // raised here.
        bridge->invokeToModel([number]() { SettingsModel::getInstance()->setLastDialedNumber(number); });
    });
    bridge->connectFromCore(&SettingsCore::lSetConferenceLayout, [this, bridge](QVariantMap layout) {
        // The map is turned into the SDK's enum before the hop, so the job carries a plain value
        // and not the map.
        const auto sdkLayout = TavrelEnums::toTavrel(TavrelEnums::ConferenceLayout(idOf(layout)));
        bridge->invokeToModel([this, sdkLayout]() {
            // Raised for the same reason as in the audio requests below: the confirmation ends in
            // setConferenceLayout(), which would otherwise count it as an unsaved edit.
            m_requestApplied = true;
            SettingsModel::getInstance()->setDefaultConferenceLayout(sdkLayout);
        });
    });
    bridge->connectFromCore(&SettingsCore::lEnableDnd, [bridge](bool value) {
        // Needs no flag either, since the answer comes back through dndChanged to setDndEnabled(),
        // which leaves the saved state alone.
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
    // A device request can end in two ways. On success the model emits captureDeviceChanged, and
    // row 19 passes the device to setCaptureDevice() without force. On refusal it emits
    // setCaptureDeviceFailed, and row 20 puts the device in use back with force. The value is
    // captured by copy, since the job runs after the handler has returned.
    FLAGGED_REQUEST(lSetCaptureDevice, QVariantMap, setCaptureDevice)
    FLAGGED_REQUEST(lSetPlaybackDevice, QVariantMap, setPlaybackDevice)
    FLAGGED_REQUEST(lSetPlaybackGain, float, setPlaybackGain)
    FLAGGED_REQUEST(lSetCaptureGain, float, setCaptureGain)
    FLAGGED_REQUEST(lSetVideoDevice, QString, setVideoDevice)
#undef FLAGGED_REQUEST
}

// Connects what the model reports. The handlers here share one rule that new rows should keep: the
// model is read before invokeToCore(), on the model's side, and members of the mirror are touched
// only inside it. Only copied values cross between the two.
void SettingsCore::wireModelSignals() {
    auto bridge = m_bridge;
    // A model change reaches the named mirror setter on the GUI thread.
#define TO_SETTER(signal, Type, setter)                                                                            \
    bridge->connectFromModel(&SettingsModel::signal, [this, bridge](Type value) {                                  \
        bridge->invokeToCore([this, value]() { setter(value); });                                                  \
    });

    // The setter decides what a report does to the saved state. A value the mirror already holds
    // stops at the setter's comparison, so the echo of a value just written to the model has no
    // effect. A differing value that reaches an edited setter such as setAutoFailover() is stored,
    // announced and marks the mirror unsaved. The gains and the last dialed number therefore go to
    // their FromModel setters, which do not mark. Type must suit both the model's signal and the
    // mirror's setter.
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
        // No comparison is made, so a repeated report with the same value still reaches the
        // listeners.
        bridge->invokeToCore([this, running]() {
            m_captureGraphRunning = running;
            emit captureGraphRunningChanged(running);
        });
    });
    // Row 19.
    bridge->connectFromModel(&SettingsModel::captureDeviceChanged, [this, bridge](QVariantMap device) {
        // Without force, a report whose device id is already stored is ignored, even if other
        // entries of the map differ.
        bridge->invokeToCore([this, device]() { setCaptureDevice(device, false); });
    });
    // Row 20: show the device actually in effect, saved, and the model's error.
    bridge->connectFromModel(&SettingsModel::setCaptureDeviceFailed, [this, bridge](QString error) {
        auto model = SettingsModel::getInstance();
        if (!model)
            return;
        // The failure signal carries only an error text, so the device still in use has to be
        // asked from the model. That happens here, before the hop to the GUI thread.
        const QVariantMap device = model->getCaptureDevice();
        bridge->invokeToCore([this, device, error]() {
            // Raising the flag and forcing the setter belong together. Force carries the call past
            // the id comparison to markUnsavedOrLowerFlag(), which uses up the flag raised here.
            // Without force, a device with the stored id would return early, leaving the flag up
            // for some later, unrelated change.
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
    // As row 20, for the speaker: the device in use shows again, with the model's error.
    bridge->connectFromModel(&SettingsModel::setPlaybackDeviceFailed, [this, bridge](QString error) {
        auto model = SettingsModel::getInstance();
        if (!model)
            return;
        const QVariantMap device = model->getPlaybackDevice();
        bridge->invokeToCore([this, device, error]() {
            // The same pairing as for the microphone: the flag first, then the forced setter that
            // uses it up.
            m_requestApplied = true;
            setPlaybackDevice(device, true);
            QString title = tr("info_popup_error_title");
            if (title == u"info_popup_error_title"_s)
                title = u"Error"_s;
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
            // The old value must be read before setAutoStart() overwrites it; read afterwards, it
            // would equal the new one and a real change would go unannounced. With false stored
            // and true reported, noted stays false and autoStartChanged goes out; with true
            // already stored, nothing is emitted.
            const bool noted = m_autoStart;
            setAutoStart(value);
            if (noted != value)
                emit autoStartChanged();
        });
    });
    // Row 16.
    bridge->connectFromModel(&SettingsModel::autoAnswerEnabledChanged, [this, bridge](bool value) {
        // One report feeds two members. The enabled one is an edited setting and marks the mirror
        // unsaved when it differs; the active one is only followed and does not.
        bridge->invokeToCore([this, value]() {
            setAutoAnswerEnabled(value);
            setAutoAnswerActive(value);
        });
    });
    // Row 18.
    bridge->connectFromModel(&SettingsModel::keepCallViewInBackgroundChanged, [this, bridge](bool value) {
        bridge->invokeToCore([this, value]() {
            setKeepCallViewInBackground(value);
            // Keeps the value the model has in force apart from m_keepCallViewInBackground, which
            // an edit can change before it is saved. It is written after the setter, so a listener
            // called directly by keepCallViewInBackgroundChanged still sees the previous applied
            // value.
            m_appliedKeepCallViewInBackground = value;
        });
    });
    // Row 31: the effective switch, which also depends on the default account.
    bridge->connectFromModel(&SettingsModel::disableMeetingsFeatureChanged, [this, bridge]() {
        auto model = SettingsModel::getInstance();
        if (!model)
            return;
        // Each step of this chain may be null, and a null is handed down to the next: without a
        // core model, core or default account, params ends up null instead of being dereferenced.
        auto coreModel = CoreModel::getInstance();
        auto core = coreModel ? coreModel->getCore() : nullptr;
        auto account = core ? core->getDefaultAccount() : nullptr;
        const auto params = account ? account->getParams() : nullptr;
        // Meetings stay enabled only if the model's switch is off and the default account has a
        // conference factory address. With the switch off but no default account, !params is true
        // and the result is disabled. The test of params has to stand before the call on it, since
        // the short circuit is what protects that call.
        const bool disable =
            model->getDisableMeetingsFeature() || !params || !params->getAudioVideoConferenceFactoryAddress();
        bridge->invokeToCore([this, disable]() { setDisableMeetingsFeature(disable); });
    });
    // Row 33: the map is built on the GUI thread.
    bridge->connectFromModel(&SettingsModel::conferenceLayoutChanged, [this, bridge]() {
        auto model = SettingsModel::getInstance();
        if (!model)
            return;
        // Only the converted enum crosses to the GUI thread. setConferenceLayout() then compares
        // by id, so a report of the layout already shown changes nothing.
        const auto layout = TavrelEnums::fromTavrel(model->getDefaultConferenceLayout());
        bridge->invokeToCore([this, layout]() { setConferenceLayout(TavrelEnums::toVariant(layout)); });
    });
    // Row 34: the map is built in the SDK thread.
    bridge->connectFromModel(&SettingsModel::mediaEncryptionChanged, [this, bridge]() {
        auto model = SettingsModel::getInstance();
        if (!model)
            return;
        // setMediaEncryption() still has the last word on the GUI thread: a map that is not SRTP
        // is replaced there, so the mirror can differ from what the model reported.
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
        // The member is written directly because setShowPastMeetings() would mark the mirror
        // unsaved. The call tone handler below avoids its setter for the same reason.
        bridge->invokeToCore([this, value]() {
            m_showPastMeetings = value;
            emit showPastMeetingsChanged();
        });
    });
    bridge->connectFromModel(&SettingsModel::shortcutCountChanged, [this, bridge](int count) {
        // setShortcutCount() would not mark the mirror either, but it drops an equal count;
        // writing here keeps each report announced. The shortcut list is handled alike.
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

// These events come from the core model, not the settings model, so they use plain connect()
// instead of the bridge's connect calls. Qt::DirectConnection runs each handler in the thread that
// emits, where the SDK objects are read; an automatic connection would queue the handler to the
// mirror's thread whenever the two differ. Results then cross through invokeToCore() as plain
// values. With this as the context object, Qt drops the connections when the mirror is destroyed.
void SettingsCore::wireCoreModelEvents() {
    // Without a core model only these two events are missing; the requests and model signals
    // connected earlier by setSelf() keep working.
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
            // Past the check above just two states remain, so one bool describes the outcome. The
            // info text is converted to a QString before the hop and goes along in both cases.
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
            // The default account can be null here, and its params are tested as well; either case
            // leaves the domain empty.
            const auto params = account ? account->getParams() : nullptr;
            const QString domain = params ? Utils::coreStringToAppString(params->getDomain()) : QString();
            const auto model = SettingsModel::getInstance();
            // An account creator counts as present only if there is a settings model and its
            // creator URL is not empty. It is worked out here because the model belongs to this
            // side of the bridge.
            const bool creator = model && !model->getAccountCreatorUrl().isEmpty();
            bridge->invokeToCore([this, domain, creator]() {
                // An account of the default domain shows its devices if a creator exists; one of
                // another domain does not, creator or not. The match is exact, including upper and
                // lower case. m_defaultDomain is a member of the mirror, which is why the
                // comparison waits for this job. Switching between two accounts with the same
                // result emits nothing, since setShowAccountDevices() drops an equal value.
                setShowAccountDevices(domain == m_defaultDomain ? creator : false);
            });
        },
        Qt::DirectConnection);
}
