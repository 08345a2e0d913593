// The settings model's audio: devices, gains, the microphone test and the follow port; SDK thread.
#include "SettingsModel.h"

#include "SettingsModelPrivate.h"
#include "SimpleCaptureGraph.h"
#include "model/media/AudioDeviceFollow.h"

#include <QDebug>
#include <QFileInfo>

using namespace SettingsModelPrivate;

namespace {

// A translated text, or the English one while no catalogue translates the key.
QString translated(const char *key, const QString &english) {
    const QString text = QObject::tr(key);
    // tr() hands back the key itself when it finds no translation, so a text equal to its key
    // means there is none. Without a catalogue, "unknown_audio_device_name" comes out as "Unknown
    // device name".
    return text == QLatin1String(key) ? english : text;
}

// The map has both keys even for a null device, so callers can read "id" and compare it without
// testing for a missing device first.
QVariantMap deviceVariant(const std::shared_ptr<tavrel::AudioDevice> &device) {
    QVariantMap map;
    if (!device) {
        // An empty id marks "no device". FollowPort::findDevice refuses it, so this placeholder
        // can never be picked as a real device.
        map[QStringLiteral("id")] = QString();
        map[QStringLiteral("display_name")] =
            translated("unknown_audio_device_name", QStringLiteral("Unknown device name"));
        return map;
    }
    map[QStringLiteral("id")] = fromStd(device->getId());
    // The driver name goes in front to tell apart devices of the same name: driver "ALSA" with
    // device "USB" shows as "ALSA: USB".
    map[QStringLiteral("display_name")] = fromStd(device->getDriverName()) + QStringLiteral(": ") +
                                          fromStd(device->getDeviceName());
    return map;
}

QVariantList deviceList(const std::shared_ptr<tavrel::Core> &core, tavrel::AudioDevice::Capabilities capability) {
    QVariantList list;
    if (!core)
        return list;
    // A device with both capabilities, such as a headset, appears in the capture list and in the
    // playback list under the same id.
    for (const auto &device : core->getExtendedAudioDevices())
        if (device && device->hasCapability(capability))
            list.append(deviceVariant(device));
    return list;
}

// Turns a null device into an empty id, so the follow port can report "no device" as a plain
// string.
QString deviceId(const std::shared_ptr<tavrel::AudioDevice> &device) {
    return device ? fromStd(device->getId()) : QString();
}

constexpr auto kRecord = tavrel::AudioDevice::Capabilities::CapabilityRecord;
constexpr auto kPlay = tavrel::AudioDevice::Capabilities::CapabilityPlay;

// Truncated toward zero: gains that agree to a thousandth count as unchanged.
bool gainDiffers(float oldGain, float newGain) {
    // The truncated steps are compared, not the distance between the gains. 0.5004 and 0.5009 both
    // become 500 and count as equal, while 0.502 becomes 502 and differs.
    return static_cast<int>(oldGain * 1000) != static_cast<int>(newGain * 1000);
}

} // namespace

// --- Audio devices

QVariantList SettingsModel::getCaptureDevices() const {
    checkThread(Q_FUNC_INFO);
    // The core is held weakly: lock() keeps it alive for the length of this call, and a core that
    // is gone gives an empty list.
    return deviceList(m_core.lock(), kRecord);
}
QVariantList SettingsModel::getPlaybackDevices() const {
    checkThread(Q_FUNC_INFO);
    return deviceList(m_core.lock(), kPlay);
}
QVariantList SettingsModel::getRingerDevices() const {
    checkThread(Q_FUNC_INFO);
    // A ringer is a playback device here, so the choices are those of getPlaybackDevices(). What
    // sets the chosen one apart is its "use for ringing" flag.
    return deviceList(m_core.lock(), kPlay);
}

QVariantMap SettingsModel::getCaptureDevice() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    if (!core)
        return deviceVariant(nullptr);
    // The device set explicitly wins over the core's default. If both are null, deviceVariant()
    // returns the placeholder with the empty id.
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
    // The first device flagged for ringing is returned. Unlike the capture and playback getters
    // there is no fallback to a default device, so with no flag set the result is the placeholder.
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
    // getCaptureDevice() falls back to the default device, so choosing the device already in use
    // by default also ends here, with nothing written. An empty id ends here too when there is no
    // capture device at all.
    if (id == getCaptureDevice().value(QStringLiteral("id")).toString()) {
        qWarning().noquote() << log().arg(QStringLiteral("Trying to set capture device that is the current one :"))
                             << id << "; return";
        return;
    }
    // The id is looked up afresh among devices that can record, because the map comes from the
    // caller: the id of an unplugged or playback-only device finds nothing.
    const auto found = FollowPort::findDevice(id, kRecord);
    const auto core = m_core.lock();
    if (!found || !core) {
        const QString error = translated("set_capture_device_error",
                                         QStringLiteral("Cannot set Capture device. The ID cannot be matched with an "
                                                        "existant device : %1"))
                                  .arg(id);
        qWarning().noquote() << error << device;
        // Neither core setter has run at this point, so the device in use is unchanged. The signal
        // carries the finished text, id included.
        emit setCaptureDeviceFailed(error);
        return;
    }
    qInfo().noquote() << log().arg(QStringLiteral("Set capture device")) << id;
    // Both are set because getCaptureDevice() reads the input device first and the default second:
    // either way it then answers with the new device.
    core->setDefaultInputAudioDevice(found);
    core->setInputAudioDevice(found);
    // A graph is given its device ids when it is built, so a running microphone test has to be
    // rebuilt to use the new device. This must follow the two setters, since createCaptureGraph()
    // reads the ids back through the getters. Without a graph it does nothing.
    resetCaptureGraph();
}

void SettingsModel::setPlaybackDevice(const QVariantMap &device) {
    checkThread(Q_FUNC_INFO);
    const QString id = device.value(QStringLiteral("id")).toString();
    qInfo().noquote() << log().arg(QStringLiteral("Trying to set playback device with id :")) << id;
    // As for the microphone, the comparison includes the default device, so choosing what already
    // plays writes nothing and leaves a running test undisturbed.
    if (id == getPlaybackDevice().value(QStringLiteral("id")).toString()) {
        qWarning().noquote() << log().arg(QStringLiteral("Trying to set playback device that is the current one :"))
                             << id << "; return";
        return;
    }
    // kPlay keeps a device that can only record from being accepted as an output, even if its id
    // exists.
    const auto found = FollowPort::findDevice(id, kPlay);
    const auto core = m_core.lock();
    if (!found || !core) {
        // Handled as a microphone is: the user is told, and the list goes back to the device in use.
        const QString error = translated("set_playback_device_error",
                                         QStringLiteral("Cannot set Playback device. The ID cannot be matched with an "
                                                        "existant device : %1"))
                                  .arg(id);
        qWarning().noquote() << error << device;
        emit setPlaybackDeviceFailed(error);
        return;
    }
    qInfo().noquote() << log().arg(QStringLiteral("Set playback device")) << id;
    // Default and current output are set together, matching the two steps in which
    // getPlaybackDevice() looks them up.
    core->setDefaultOutputAudioDevice(found);
    core->setOutputAudioDevice(found);
    // The test graph is built from the playback id as well as the capture id, so a change of
    // output also requires a new graph.
    resetCaptureGraph();
}

void SettingsModel::setRingerDevice(const QVariantMap &device) {
    checkThread(Q_FUNC_INFO);
    // The id is converted once, as the core's ids are std::string. Every device then has its flag
    // set to the result of the comparison, which clears the previous ringer: getRingerDevice()
    // returns the first flagged device and would otherwise still find the old one.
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
    // An empty path or one that does not exist is ignored without a signal, so the ringtone in use
    // stays.
    if (!core || path.isEmpty() || !QFileInfo::exists(path))
        return;
    core->setRing(toStd(path));
    // The path is captured by value, so the lambda owns its copy and does not depend on the
    // caller's reference.
    afterWrite([this, path] { emit ringtoneChanged(path); });
}

void SettingsModel::startEchoCancellerCalibration() {
    checkThread(Q_FUNC_INFO);
    if (const auto core = m_core.lock())
        core->startEchoCancellerCalibration();
}

// --- Gains and the microphone level

float SettingsModel::getCaptureGain() const {
    checkThread(Q_FUNC_INFO);
    // A running test graph takes precedence over a call. With neither there is no gain to read and
    // the result is 0.
    if (m_captureGraph && m_captureGraph->isRunning())
        return m_captureGraph->getCaptureGain();
    const auto core = m_core.lock();
    const auto call = core ? core->getCurrentCall() : nullptr;
    return call ? call->getMicrophoneVolumeGain() : 0.0f;
}
void SettingsModel::setCaptureGain(float gain) {
    checkThread(Q_FUNC_INFO);
    // The old gain must be read before the writes below: afterwards getCaptureGain() would read
    // the gain just set, and the change would go unnoticed.
    const float oldGain = getCaptureGain();
    if (m_captureGraph && m_captureGraph->isRunning())
        m_captureGraph->setCaptureGain(gain);
    // The graph and the current call are both written, not just the one the getter reads, so they
    // agree when one of them ends and the getter turns to the other.
    const auto core = m_core.lock();
    if (const auto call = core ? core->getCurrentCall() : nullptr)
        call->setMicrophoneVolumeGain(gain);
    if (gainDiffers(oldGain, gain))
        emit captureGainChanged(gain);
}

float SettingsModel::getPlaybackGain() const {
    checkThread(Q_FUNC_INFO);
    // Same precedence as the capture gain: the running graph first, then the current call,
    // otherwise 0.
    if (m_captureGraph && m_captureGraph->isRunning())
        return m_captureGraph->getPlaybackGain();
    const auto core = m_core.lock();
    const auto call = core ? core->getCurrentCall() : nullptr;
    return call ? call->getSpeakerVolumeGain() : 0.0f;
}
void SettingsModel::setPlaybackGain(float gain) {
    checkThread(Q_FUNC_INFO);
    // Read ahead of the writes for the same reason as in setCaptureGain(): the signal depends on
    // the gain before the change.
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
    // Tells "nothing to measure" from a reading of 0 dB. Without this flag the initial db of 0
    // would be scaled to 1.0, a full meter with no microphone in use.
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
    // Emitted on every call, whether or not the level moved. A reading of -5 dB arrives here as
    // (-5 + 20) / 20 = 0.75, and with neither a running graph nor a current call the value is 0.
    emit micVolumeChanged(volume);
    return volume;
}

bool SettingsModel::getIsInCall() const {
    checkThread(Q_FUNC_INFO);
    const auto core = m_core.lock();
    // Counts all of the core's calls, not just the current one, so this can be true while
    // getCurrentCall() returns null.
    return core && core->getCallsNb() != 0;
}

// --- The microphone test

void SettingsModel::startCaptureGraph() {
    checkThread(Q_FUNC_INFO);
    // During a call no graph is created, but the listener is still counted below. Each start can
    // therefore be paired with one stop, whether or not it created the graph.
    if (getIsInCall() || m_captureGraph) {
        qDebug().noquote() << log().arg(QStringLiteral("Adding capture graph reference [%1]")
                                            .arg(m_captureGraphListenerCount));
    } else {
        qDebug().noquote() << log().arg(QStringLiteral("Starting capture graph [%1]").arg(m_captureGraphListenerCount));
        createCaptureGraph();
    }
    // The count goes up after the log lines, so they show the number of listeners before this one:
    // the first start logs [0].
    ++m_captureGraphListenerCount;
}

void SettingsModel::stopCaptureGraph() {
    checkThread(Q_FUNC_INFO);
    // "before" holds the count ahead of the decrement, while the log lines show it afterwards.
    // With two listeners the first stop sees 2 and keeps the graph; the second sees 1 and deletes
    // it.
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
    // Drops all listeners at once, where stopCaptureGraph() gives up a single reference.
    m_captureGraphListenerCount = 0;
    deleteCaptureGraph();
}

void SettingsModel::deleteCaptureGraph() {
    checkThread(Q_FUNC_INFO);
    // There may be no graph although listeners were counted, for instance when they all started
    // during a call. The listener count is left to the callers.
    if (!m_captureGraph)
        return;
    // The order matters: a running graph is stopped, then destroyed, and only then released. Once
    // the pointer is null, startCaptureGraph() can create a new graph.
    if (m_captureGraph->isRunning())
        m_captureGraph->stop();
    m_captureGraph->destroy();
    m_captureGraph.reset();
}

void SettingsModel::resetCaptureGraph() {
    checkThread(Q_FUNC_INFO);
    // Only an existing graph is replaced, so changing a device never starts a microphone test by
    // itself. The listener count stays as it is, because the same listeners go on using the new
    // graph.
    if (!m_captureGraph)
        return;
    deleteCaptureGraph();
    createCaptureGraph();
}

void SettingsModel::createCaptureGraph() {
    checkThread(Q_FUNC_INFO);
    // The ids come from the getters, so they include the fallback to the default devices and are
    // empty when there is none. Callers make sure no graph is left: startCaptureGraph() checks for
    // one and resetCaptureGraph() deletes it first.
    const std::string captureId = getCaptureDevice().value(QStringLiteral("id")).toString().toUtf8().toStdString();
    const std::string playbackId = getPlaybackDevice().value(QStringLiteral("id")).toString().toUtf8().toStdString();
    m_captureGraph = std::make_unique<KavodelUtils::SimpleCaptureGraph>(m_core.lock(), captureId, playbackId);
    m_captureGraph->start();
    // Sent after start() so that listeners get the state that resulted, not the one that was asked
    // for.
    emit captureGraphRunningChanged(getCaptureGraphRunning());
}

bool SettingsModel::getCaptureGraphRunning() const {
    checkThread(Q_FUNC_INFO);
    // A test that was already running when a call came in is reported as not running, even if its
    // graph still exists.
    return m_captureGraph && m_captureGraph->isRunning() && !getIsInCall();
}

void SettingsModel::accessCallSettings() {
    checkThread(Q_FUNC_INFO);
    // Takes one reference on the graph, which closeCallSettings() gives back. The update comes
    // last so that the gains are read from the graph if it runs, and the device lists after the
    // rescan.
    startCaptureGraph();
    m_audioDeviceFollow->rescan();
    updateCallSettings();
}

void SettingsModel::updateCallSettings() {
    checkThread(Q_FUNC_INFO);
    // Sends the six device signals of FollowPort::publishDevices() and then the two gains. All are
    // sent unconditionally, so a newly opened view gets its values even if nothing changed.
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
    // Read after the reference is given back: while another listener keeps the graph running, this
    // still reports true.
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
    // An empty id is refused because a call without a log counts as having an empty id in the loop
    // below, and would match it.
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
    // The capability has to match as well as the id, so an id meant for the other direction finds
    // nothing.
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
    // Steps from the C++ core to its C handle, then to the factory and its sound card manager. If
    // one of them is missing the answer is false. This only reads the manager's request; acting on
    // it is left to reloadSoundDevices().
    KvdFactory *factory = core ? tavrel_core_get_kvd_factory(tavrel::toC(core.get())) : nullptr;
    KvdSndCardManager *manager = factory ? kvd_factory_get_snd_card_manager(factory) : nullptr;
    return manager && kvd_snd_card_manager_reload_requested(manager);
}

void SettingsModel::FollowPort::publishDevices() {
    // The signals belong to the model, so the port fetches the instance and does nothing when
    // there is none. The getters used here check the thread, which binds this method to the SDK
    // thread too.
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
    // This is the core's default, not necessarily the device in use, which getPlaybackDevice()
    // prefers.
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
        // The order is call id, output id, input id. A call without a log or without a device gets
        // an empty string in that place but is still listed.
        routes.append({log ? fromStd(log->getCallId()) : QString(), deviceId(call->getOutputAudioDevice()),
                       deviceId(call->getInputAudioDevice())});
    }
    return routes;
}

void SettingsModel::FollowPort::setCallOutputDevice(const QString &callId, const QString &deviceId) {
    // The call and the device are looked up by id again, as either may have gone since the ids
    // were read; if one is missing nothing happens. Only this call is rerouted: the core's own
    // devices stay as they are.
    const auto call = findCall(callId);
    const auto device = findDevice(deviceId, kPlay);
    if (call && device)
        call->setOutputAudioDevice(device);
}

void SettingsModel::FollowPort::setCallInputDevice(const QString &callId, const QString &deviceId) {
    const auto call = findCall(callId);
    // kRecord restricts the search to devices that can record, the counterpart of kPlay for the
    // output.
    const auto device = findDevice(deviceId, kRecord);
    if (call && device)
        call->setInputAudioDevice(device);
}
