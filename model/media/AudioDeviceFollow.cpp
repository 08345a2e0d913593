#include "AudioDeviceFollow.h"

#include <QSet>

namespace {

// Entries of current that are not empty and were not in previous, in current's order.
QStringList appeared(const QStringList &current, const QStringList &previous) {
    QStringList out;
    for (const QString &id : current)
        if (!id.isEmpty() && !previous.contains(id))
            out.append(id);
    return out;
}

// The device a call should move to, or empty for no move. `mayFollowAppeared` is false for an
// input when no output appeared in the same change.
QString target(const QString &current, const QString &remembered, const QString &defaultId, const QStringList &listed,
               const QStringList &newOnes, bool mayFollowAppeared) {
    const QString first = newOnes.isEmpty() ? QString() : newOnes.first();
    if (current.isEmpty())
        return mayFollowAppeared ? first : QString();
    if (!listed.contains(current)) {
        if (!first.isEmpty())
            return first;
        return listed.contains(defaultId) ? defaultId : QString();
    }
    const bool setOutside = current != defaultId && current != remembered;
    return !setOutside && mayFollowAppeared ? first : QString();
}

} // namespace

AudioDeviceFollow::AudioDeviceFollow(IAudioFollowPort &port, QObject *parent)
    : QObject(parent), m_port(port), m_knownOutputIds(port.outputDeviceIds()), m_knownInputIds(port.inputDeviceIds()) {
}

void AudioDeviceFollow::onAudioDevicesChanged() {
    if (m_handlingChange)
        return;
    m_handlingChange = true;
    const QStringList outputs = m_port.outputDeviceIds();
    const QStringList inputs = m_port.inputDeviceIds();
    m_port.publishDevices();
    reroute(outputs, inputs);
    m_knownOutputIds = outputs;
    m_knownInputIds = inputs;
    m_handlingChange = false;
}

void AudioDeviceFollow::reroute(const QStringList &outputs, const QStringList &inputs) {
    const QStringList appearedOutputs = appeared(outputs, m_knownOutputIds);
    const QStringList appearedInputs = appeared(inputs, m_knownInputIds);
    const QString defaultOutput = m_port.defaultOutputDeviceId();
    const QString defaultInput = m_port.defaultInputDeviceId();
    const QList<AudioCallRoute> calls = m_port.activeCalls();

    QSet<QString> live;
    for (const AudioCallRoute &call : calls) {
        if (call.callId.isEmpty())
            continue;
        live.insert(call.callId);
        Applied &applied = m_applied[call.callId];

        const QString output =
            target(call.outputDeviceId, applied.outputDeviceId, defaultOutput, outputs, appearedOutputs, true);
        if (!output.isEmpty() && output != call.outputDeviceId) {
            m_port.setCallOutputDevice(call.callId, output);
            applied.outputDeviceId = output;
        }
        const QString input = target(call.inputDeviceId, applied.inputDeviceId, defaultInput, inputs, appearedInputs,
                                     !appearedOutputs.isEmpty());
        if (!input.isEmpty() && input != call.inputDeviceId) {
            m_port.setCallInputDevice(call.callId, input);
            applied.inputDeviceId = input;
        }
    }
    for (auto it = m_applied.begin(); it != m_applied.end();)
        it = live.contains(it.key()) ? std::next(it) : m_applied.erase(it);
}

void AudioDeviceFollow::onDefaultDeviceChanged() {
    m_port.publishDevices();
}

void AudioDeviceFollow::rescan() {
    if (m_rescanning || m_handlingChange)
        return;
    m_rescanning = true;
    m_port.reloadSoundDevices();
    m_rescanning = false;
}

void AudioDeviceFollow::pollOsDevices() {
    if (m_port.osDevicesChanged())
        rescan();
}
