// The core's audio devices, local players and recorders; members of Core beside Core.cpp, SDK
// thread.
#include "sdk/Core.h"

#include "sdk/Conference.h"
#include "sdk/Player.h"
#include "sdk/Recorder.h"
#include "sdk/SdkHooks.h"
#include "sdk/media/MediaFactory.h"

namespace tavrel {

// Turns the media layer's sound cards into AudioDevice objects and picks the ones that calls,
// local players and recorders use. deviceFor creates a device on first request and keeps it in
// m_devices under the card's id, so the same card gives the same object again. findDevice checks
// that an id names a known card with the wanted capability, and the getters and setters rely on
// it. The device in use is looked for in the current call, then in the core's own choice, then in
// the "sound" section of the configuration, and last among all cards.
std::shared_ptr<AudioDevice> Core::deviceFor(const std::shared_ptr<SoundCard> &card) const {
    auto &device = m_devices[card->id()];
    if (!device)
        device = AudioDevice::create(card);
    return device;
}

std::list<std::shared_ptr<AudioDevice>> Core::getExtendedAudioDevices() const {
    std::list<std::shared_ptr<AudioDevice>> out;
    for (const auto &card : m_media->cardManager().cards())
        out.push_back(deviceFor(card));
    return out;
}

// Null means either an unknown id or a card without the capability: the id of a card that can only
// play gives null when asked for recording.
std::shared_ptr<AudioDevice> Core::findDevice(const std::string &id, AudioDevice::Capabilities capability) const {
    const auto card = m_media->cardManager().card(id);
    if (!card)
        return nullptr;
    auto device = deviceFor(card);
    return device->hasCapability(capability) ? device : nullptr;
}

// When the configured card is not there, the first card with the capability stands in. The
// configured id is left as it is, so that card is chosen again once it is back. Null only when no
// card has the capability.
std::shared_ptr<AudioDevice> Core::defaultDevice(const char *key, AudioDevice::Capabilities capability) const {
    if (auto device = findDevice(m_config->getString("sound", key, ""), capability))
        return device;
    for (const auto &device : getExtendedAudioDevices())
        if (device->hasCapability(capability))
            return device;
    return nullptr;
}

std::shared_ptr<AudioDevice> Core::getDefaultInputAudioDevice() const {
    return defaultDevice("capture_dev_id", AudioDevice::Capabilities::CapabilityRecord);
}

std::shared_ptr<AudioDevice> Core::getDefaultOutputAudioDevice() const {
    return defaultDevice("playback_dev_id", AudioDevice::Capabilities::CapabilityPlay);
}

void Core::reportDeviceChanged(const std::shared_ptr<AudioDevice> &device) {
    report([device](const std::shared_ptr<Core> &self, CoreListener &l) { l.onAudioDeviceChanged(self, device); });
}

// Changes only the stored id. A device chosen with setInputAudioDevice, or held by the current
// call, still comes first in getInputAudioDevice.
void Core::setDefaultInputAudioDevice(const std::shared_ptr<AudioDevice> &device) {
    if (!device || !findDevice(device->getId(), AudioDevice::Capabilities::CapabilityRecord))
        return;
    m_config->setString("sound", "capture_dev_id", device->getId());
    reportDeviceChanged(device);
}

void Core::setDefaultOutputAudioDevice(const std::shared_ptr<AudioDevice> &device) {
    if (!device || !findDevice(device->getId(), AudioDevice::Capabilities::CapabilityPlay))
        return;
    m_config->setString("sound", "playback_dev_id", device->getId());
    reportDeviceChanged(device);
}

// getCurrentCall gives nothing for an ended, paused or pausing call, so the core's own choice
// applies then. m_input is checked against the cards on each call: if its card is gone the default
// answers, but the choice is kept and holds again when the card returns.
std::shared_ptr<AudioDevice> Core::getInputAudioDevice() const {
    if (const auto call = getCurrentCall(); call && call->getInputAudioDevice())
        return call->getInputAudioDevice();
    if (m_input && findDevice(m_input->getId(), AudioDevice::Capabilities::CapabilityRecord))
        return m_input;
    return getDefaultInputAudioDevice();
}

std::shared_ptr<AudioDevice> Core::getOutputAudioDevice() const {
    if (const auto call = getCurrentCall(); call && call->getOutputAudioDevice())
        return call->getOutputAudioDevice();
    if (m_output && findDevice(m_output->getId(), AudioDevice::Capabilities::CapabilityPlay))
        return m_output;
    return getDefaultOutputAudioDevice();
}

// The choice lives in memory only; the configuration keeps the default. A device that is unknown
// or cannot record is ignored without a report.
void Core::setInputAudioDevice(const std::shared_ptr<AudioDevice> &device) {
    if (!device || !findDevice(device->getId(), AudioDevice::Capabilities::CapabilityRecord))
        return;
    // Kept on the core as well as on the call, because callCreated gives each new call the device
    // that getInputAudioDevice returns.
    m_input = device;
    if (const auto call = getCurrentCall())
        call->setInputAudioDevice(device);
    // Our device in a conference hosted here is the mix's, which follows its member calls.
    if (m_conference)
        for (const auto &call : m_conference->getCalls())
            call->setInputAudioDevice(device);
    reportDeviceChanged(device);
}

// The playback side of setInputAudioDevice, with the same rules. Calls that are neither current
// nor in the conference keep the device they have.
void Core::setOutputAudioDevice(const std::shared_ptr<AudioDevice> &device) {
    if (!device || !findDevice(device->getId(), AudioDevice::Capabilities::CapabilityPlay))
        return;
    m_output = device;
    if (const auto call = getCurrentCall())
        call->setOutputAudioDevice(device);
    // Our device in a conference hosted here is the mix's, which follows its member calls.
    if (m_conference)
        for (const auto &call : m_conference->getCalls())
            call->setOutputAudioDevice(device);
    reportDeviceChanged(device);
}

// Gives an empty string when there is no capture device at all.
std::string Core::getCaptureDevice() const {
    const auto device = getInputAudioDevice();
    return device ? device->getId() : std::string();
}

std::string Core::getPlaybackDevice() const {
    const auto device = getOutputAudioDevice();
    return device ? device->getId() : std::string();
}

void Core::reloadKvdPlugins(const std::string &path) {
    (void)path; // the media engine loads no plug-ins
    if (auto *hooks = SdkHooks::installed())
        hooks->pluginsReloaded(*this);
}

void Core::reloadSoundDevices() {
    // Has to come first, since findDevice below judges the calls' devices by the refreshed card
    // list.
    m_media->cardManager().reload();
    // Calls whose device went away fall back to the defaults.
    for (const auto &call : m_calls) {
        // A call without a device of its own is left so. The replacement is the default and not
        // getInputAudioDevice(), which would ask the current call first, possibly the very call
        // whose device is gone.
        if (call->m_input && !findDevice(call->m_input->getId(), AudioDevice::Capabilities::CapabilityRecord))
            call->m_input = getDefaultInputAudioDevice();
        if (call->m_output && !findDevice(call->m_output->getId(), AudioDevice::Capabilities::CapabilityPlay))
            call->m_output = getDefaultOutputAudioDevice();
    }
    report([](const std::shared_ptr<Core> &self, CoreListener &l) { l.onAudioDevicesListUpdated(self); });
}

// An empty card id means the output device in use now; an id that is unknown or cannot play gives
// null. The other two parameters are ignored.
std::shared_ptr<Player> Core::createLocalPlayer(const std::string &soundCardId, const std::string &, void *) {
    std::string id = soundCardId;
    if (id.empty()) {
        const auto output = getOutputAudioDevice();
        id = output ? output->getId() : std::string();
    } else if (!findDevice(id, AudioDevice::Capabilities::CapabilityPlay)) {
        return nullptr;
    }
    return Player::createLocal(selfAs<Core>(), id);
}

int Core::playLocal(const std::string &audiofile) {
    std::string cardId;
    // Takes the first device marked for ringing that can play. If there is none, cardId stays
    // empty and createLocalPlayer falls back to the output device in use.
    for (const auto &device : getExtendedAudioDevices())
        if (device && device->getUseForRinging() && device->hasCapability(AudioDevice::Capabilities::CapabilityPlay)) {
            cardId = device->getId();
            break;
        }
    // The previous sound ends before the new one is opened, so at most one plays at a time, and a
    // failed start leaves none.
    if (m_localSound)
        m_localSound->close();
    m_localSound.reset();
    auto player = createLocalPlayer(cardId, "", nullptr);
    // The order matters: the player is started only after the file opened with result 0.
    if (!player || player->open(audiofile) != 0 || player->start() != 0)
        return -1;
    // Stored only once it is playing. This reference keeps the player alive after the return,
    // until tickCalls finds it no longer Playing and lets it go.
    m_localSound = std::move(player);
    return 0;
}

// Uses the card of the input device in use at this moment, which may be the current call's; null
// when nothing can record.
std::shared_ptr<Recorder> Core::createRecorder() {
    const auto input = getInputAudioDevice();
    if (!input)
        return nullptr;
    return Recorder::create(input->card(), m_clock);
}

// Null params are replaced by those of createRecorderParams(), and a recorder that could not be
// created is passed on as null.
std::shared_ptr<Recorder> Core::createRecorder(const std::shared_ptr<RecorderParams> &params) {
    auto recorder = createRecorder();
    if (recorder)
        recorder->setParams(params ? params : createRecorderParams());
    return recorder;
}

// m_players holds weak references: being registered does not keep a player alive. tickCalls drops
// the expired ones and ticks the rest.
void Core::registerPlayer(const std::shared_ptr<Player> &player) {
    m_players.push_back(player);
}

void Core::startEchoCancellerCalibration() {
    const int delay = getEchoCancellationCalibration();
    report([delay](const std::shared_ptr<Core> &self, CoreListener &l) { l.onEcCalibrationResult(self, 0, delay); });
}
} // namespace tavrel
