#include "ConferenceCore.h"

#include "model/core/CoreModel.h"
#include "model/core/IApplicationPort.h"
#include "model/tool/DialCompliance.h"
#include "model/tool/ToolModel.h"
#include "sdk/Call.h"
#include "sdk/CallParams.h"
#include "sdk/Core.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <algorithm>
#include <QPointer>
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
        core->m_me = ParticipantCore::create(conference->getMe(), true);
        core->m_participants = participantsOf(conference);
        core->m_conference = conference;
    }
    if (core->m_me)
        core->m_meGui = new ParticipantGui(core->m_me, core.data());
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

ConferenceCore::ConferenceCore() = default;
ConferenceCore::~ConferenceCore() = default;

QList<QSharedPointer<ParticipantCore>> ConferenceCore::participantsOf(const std::shared_ptr<tavrel::Conference> &conference) {
    QList<QSharedPointer<ParticipantCore>> list;
    if (!conference)
        return list;
    for (const auto &participant : conference->getParticipantList())
        if (auto core = ParticipantCore::create(participant))
            list << core;
    return list;
}

void ConferenceCore::setParticipants(const QList<QSharedPointer<ParticipantCore>> &participants) {
    m_participants = participants;
    emit participantsChanged();
}

void ConferenceCore::onConference(std::function<void(const std::shared_ptr<tavrel::Conference> &)> job, bool reread) {
    Thread::mustBeInMainThread(log().arg(u"onConference"_s));
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel) {
        qWarning().noquote() << log().arg(u"no SDK thread: the conference is not changed"_s);
        return;
    }
    // The weak pointer is read in the SDK thread only; the core is held weakly across both hops.
    QPointer<ConferenceCore> self(this);
    const auto weakConference = m_conference;
    QMetaObject::invokeMethod(coreModel.get(), [self, weakConference, job, reread]() {
        Thread::mustBeInTavrelThread(u"[ConferenceCore] job"_s);
        const auto conference = weakConference.lock();
        if (!conference)
            return;
        job(conference);
        if (!reread)
            return;
        const auto participants = participantsOf(conference);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, participants]() {
            if (self)
                self->setParticipants(participants);
        });
    });
}

void ConferenceCore::inviteAddresses(const QStringList &addresses) {
    for (const QString &address : addresses)
        emit participantInviteRequested(address);
    onConference([addresses](const std::shared_ptr<tavrel::Conference> &conference) {
        const auto core = conference->getCore();
        if (!core)
            return;
        // The self-update may block new calls; an address already on a call is not called twice.
        if (IApplicationPort *application = IApplicationPort::instance(); application && application->newCallsBlocked())
            return;
        std::list<std::shared_ptr<tavrel::Address>> toInvite;
        for (const QString &address : addresses) {
            auto sdkAddress = core->interpretUrl(Utils::appStringToCoreString(address), true);
            if (!sdkAddress)
                continue;
            bool onCall = false;
            for (const auto &call : core->getCalls())
                if (const auto remote = call->getRemoteAddress(); remote && remote->weakEqual(sdkAddress))
                    onCall = true;
            // The screens asked the gate already; the SDK side asks again, as for every call.
            if (onCall)
                continue;
            if (!DialCompliance::refusal(sdkAddress, core).isEmpty()) {
                qWarning().noquote() << u"[ConferenceCore] invitation refused by the pre-dial gate"_s;
                continue;
            }
            toInvite.push_back(sdkAddress);
        }
        if (!toInvite.empty())
            conference->inviteParticipants(toInvite, core->createCallParams(nullptr));
    }, false); // an invitee is listed once it joins
}

void ConferenceCore::removeParticipant(const QString &sipAddress) {
    emit participantRemovalRequested(sipAddress);
    onConference([sipAddress](const std::shared_ptr<tavrel::Conference> &conference) {
        for (const auto &participant : conference->getParticipantList()) {
            const auto address = participant->getAddress();
            if (address && Utils::coreStringToAppString(address->asStringUriOnly()) == sipAddress) {
                if (const auto call = participant->getCall())
                    conference->removeParticipant(call);
                return;
            }
        }
    });
}

void ConferenceCore::withdrawInvitation(const QString &address) {
    onConference([address](const std::shared_ptr<tavrel::Conference> &conference) {
        const auto core = conference->getCore();
        const auto sdkAddress = core ? core->interpretUrl(Utils::appStringToCoreString(address), true) : nullptr;
        if (!sdkAddress)
            return;
        const auto members = conference->getCalls();
        for (const auto &call : core->getCalls()) {
            const auto remote = call->getRemoteAddress();
            if (!remote || !remote->weakEqual(sdkAddress) || call->getConference() != conference)
                continue;
            if (std::find(members.begin(), members.end(), call) == members.end())
                call->terminate();
        }
    });
}

void ConferenceCore::refreshParticipants() {
    onConference([](const std::shared_ptr<tavrel::Conference> &) {});
}

void ConferenceCore::setParticipantAdminStatus(const QString &sipAddress, bool admin) {
    emit participantAdminStatusRequested(sipAddress, admin);
    // The local conferences of this engine have one administrator, the local user: the request
    // is carried nowhere and the rows keep the reported flags.
    qInfo().noquote() << log().arg(u"administrator change not carried by the conference"_s);
}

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
