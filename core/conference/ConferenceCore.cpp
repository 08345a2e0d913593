#include "ConferenceCore.h"

#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ConferenceCore)

QSharedPointer<ConferenceCore> ConferenceCore::create(const std::shared_ptr<tavrel::Conference> &conference) {
    Thread::mustBeInTavrelThread(u"ConferenceCore::create"_s);
    QSharedPointer<ConferenceCore> core(new ConferenceCore(), &QObject::deleteLater);
    QQmlEngine::setObjectOwnership(core.data(), QQmlEngine::CppOwnership);
    if (conference) {
        core->m_subject = Utils::coreStringToAppString(conference->getSubject());
        core->m_recording = conference->isRecording();
        core->m_me = ParticipantCore::create(conference->getMe());
    }
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

ConferenceCore::~ConferenceCore() = default;

void ConferenceCore::setSubject(const QString &subject) {
    if (m_subject == subject)
        return;
    m_subject = subject;
    emit subjectChanged();
}

void ConferenceCore::setRecording(bool recording) {
    if (m_recording == recording)
        return;
    m_recording = recording;
    emit isRecordingChanged();
}

void ConferenceCore::setUri(const QString &uri) {
    if (m_uri == uri)
        return;
    m_uri = uri;
    emit uriChanged();
}

QVariantList ConferenceCore::getParticipantDevices() const {
    QVariantList list;
    for (const auto &device : m_devices)
        list << QVariant::fromValue(device.data());
    return list;
}

void ConferenceCore::setParticipantDevices(const QList<QSharedPointer<QObject>> &devices) {
    const bool countChanged = devices.size() != m_devices.size();
    m_devices = devices;
    for (const auto &device : m_devices)
        QQmlEngine::setObjectOwnership(device.data(), QQmlEngine::CppOwnership);
    emit participantDevicesChanged();
    if (countChanged)
        emit participantDeviceCountChanged();
}

void ConferenceCore::setActiveSpeakerDevice(const QSharedPointer<QObject> &device) {
    if (m_activeSpeaker == device)
        return;
    m_activeSpeaker = device;
    if (device)
        QQmlEngine::setObjectOwnership(device.data(), QQmlEngine::CppOwnership);
    emit activeSpeakerDeviceChanged();
}

void ConferenceCore::setLocalScreenSharing(bool sharing) {
    if (m_localSharing == sharing)
        return;
    m_localSharing = sharing;
    emit isLocalScreenSharingChanged();
}

void ConferenceCore::setScreenSharingEnabled(bool sharing) {
    if (m_sharing == sharing)
        return;
    m_sharing = sharing;
    emit isScreenSharingEnabledChanged();
}
