/*
 * Mirrors one SDK conference for the GUI. The constructor copies the state in the SDK thread,
 * setSelf links the model's signals, and create() then moves the core to the GUI thread. Each
 * later change is read in the model's handler, carried over as a job, and applied by a setter that
 * signals only on a real difference. Requests go the other way through the same link, as screen
 * sharing and invitations do.
 */
#include "ConferenceCore.h"

#include "core/conference/ParticipantDeviceGui.h"
#include "core/conference/ParticipantGui.h"
#include "model/conference/ConferenceModel.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Call.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Core.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>
#include <functional>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ConferenceCore)

QSharedPointer<ConferenceCore> ConferenceCore::create(const std::shared_ptr<tavrel::Conference> &conference) {
    // The last reference may be dropped in another thread; deleteLater leaves the destruction to
    // the event loop of the thread the core lives in, which the destructor checks.
    QSharedPointer<ConferenceCore> core(new ConferenceCore(conference), &QObject::deleteLater);
    core->setSelf(core);
    // Done last: a QObject can only be pushed to another thread from the one it lives in, and
    // everything before this belongs to the SDK thread.
    if (QThread *gui = Thread::getApplicationThread(); gui && core->thread() != gui)
        core->moveToThread(gui);
    return core;
}

// The start date is the moment this core is made, not a time read from the SDK.
ConferenceCore::ConferenceCore(const std::shared_ptr<tavrel::Conference> &conference)
    : m_startDate(QDateTime::currentDateTime()) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // A core for no conference makes no SDK call and has no model.
    if (!conference)
        return;
    // Tested only after the return above, so that a core for no conference can be made in the GUI
    // thread too.
    Thread::mustBeInTavrelThread(getClassName());
    m_model = ConferenceModel::create(conference);
    m_subject = Utils::coreStringToAppString(conference->getSubject());
    m_participantDeviceCount = int(conference->getParticipantDeviceList().size());
    bool fromSdk = false;
    // The source of the pick does not matter here; fromSdk is only there to satisfy the call.
    m_activeSpeakerDevice = pickActiveSpeaker(conference, true, &fromSdk);
    m_isLocalScreenSharing = m_model->isLocalScreenSharing();
    m_isScreenSharingEnabled = m_model->isScreenSharingEnabled();
    m_isRecording = conference->isRecording();
    m_hostedHere = !conference->isHostedByFocus();
    if (const auto params = conference->getCurrentParams())
        m_isChatEnabled = params->chatEnabled();
    const auto me = conference->getMe();
    // A conference without an address yet leaves the URI empty; the Created state can fill it in
    // later.
    if (const auto address = conference->getConferenceAddress())
        m_uri = Utils::coreStringToAppString(address->asStringUriOnly());
    if (me) {
        m_me = ParticipantCore::create(me);
        // The conference's own participant is the local user (see ParticipantList::rebuild).
        m_me->setIsMe(true);
    }
}

ConferenceCore::~ConferenceCore() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
    if (m_model)
        emit m_model->removeListener();
}

QSharedPointer<ParticipantDeviceCore>
ConferenceCore::pickActiveSpeaker(const std::shared_ptr<tavrel::Conference> &conference, bool lastOther,
                                  bool *fromSdk) const {
    *fromSdk = false;
    // A speaker the SDK reports wins over any guess, even when it is the only device.
    if (const auto speaker = conference->getActiveSpeakerParticipantDevice()) {
        *fromSdk = true;
        return ParticipantDeviceCore::create(speaker);
    }
    const auto devices = conference->getParticipantDeviceList();
    // With no device or a single one there is nobody to choose between, so no guess is made.
    if (devices.size() <= 1)
        return nullptr;
    // At construction the last device that is not ours is taken, afterwards the first one.
    QSharedPointer<ParticipantDeviceCore> pick;
    // With devices A, ours, B in this order, lastOther walks to the end and gives B, while without
    // it the walk stops at A. If all of them are ours, the pick stays null.
    for (const auto &device : devices) {
        const auto address = device->getAddress();
        // Either test is enough to rule a device out. One without an address can only be
        // recognised by the second.
        if ((address && ToolModel::isMe(address)) || ConferenceModel::isOwnDevice(conference, device))
            continue;
        pick = ParticipantDeviceCore::create(device);
        if (!lastOther)
            break;
    }
    return pick;
}

// Needs the shared pointer that owns this core, so it cannot be part of the constructor. Without a
// model there is nothing to link and m_connection stays empty, which inviteAddresses relies on.
void ConferenceCore::setSelf(QSharedPointer<ConferenceCore> me) {
    if (!m_model)
        return;
    m_connection = SafeConnection<ConferenceCore, ConferenceModel>::create(me, m_model);
    const QWeakPointer<SafeConnection<ConferenceCore, ConferenceModel>> weak = m_connection.toWeakRef();
    // The handlers hold the link weakly, so they do not prolong its life. Once it is gone the job
    // is dropped, and its captured this is not touched.
    auto toCore = [weak](std::function<void()> job) {
        if (const auto link = weak.toStrongRef())
            link->invokeToCore(std::move(job));
    };
    auto *model = m_model.get();
    const auto link = m_connection;
    link->connectFromModel(&ConferenceModel::activeSpeakerParticipantDevice,
                           [this, toCore](const std::shared_ptr<tavrel::Conference> &,
                                          const std::shared_ptr<tavrel::ParticipantDevice> &device) {
                               // The device core is made here, in the SDK thread, and only the
                               // finished object crosses to the GUI thread.
                               auto core = ParticipantDeviceCore::create(device);
                               toCore([this, core]() { setActiveSpeakerDevice(core); });
                           });
    // The device count is handed over first, then the speaker, and the state signal last, so that
    // whoever reacts to the state finds the other values already brought up to date.
    link->connectFromModel(&ConferenceModel::conferenceStateChanged,
                           [this, toCore, model](const std::shared_ptr<tavrel::Conference> &conference,
                                                 tavrel::Conference::State state) {
                               const int count = model->getParticipantDeviceCount();
                               toCore([this, count]() { setParticipantDeviceCount(count); });
                               // Only this state picks a speaker again; the others pass on just
                               // the count and the state.
                               if (state == tavrel::Conference::State::Created) {
                                   bool fromSdk = false;
                                   auto pick = pickActiveSpeaker(conference, false, &fromSdk);
                                   if (pick && fromSdk) {
                                       const auto address = conference->getConferenceAddress();
                                       const QString uri = address ? Utils::coreStringToAppString(address->asStringUriOnly())
                                                                   : QString();
                                       // Speaker and URI travel in one job. m_uri has no setter,
                                       // so its signal is emitted by hand, also when the URI is
                                       // the same as before.
                                       toCore([this, pick, uri]() {
                                           setActiveSpeakerDevice(pick);
                                           m_uri = uri;
                                           emit conferenceUriChanged();
                                       });
                                   } else if (pick) {
                                       toCore([this, pick]() { setActiveSpeakerDevice(pick); });
                                   }
                               }
                               toCore([this, state]() { emit conferenceStateChanged(state); });
                           });
    link->connectFromModel(&ConferenceModel::participantDeviceCountChanged,
                           [this, toCore](const std::shared_ptr<tavrel::Conference> &conference, int count) {
                               bool fromSdk = false;
                               // A null pick is not passed on: when the last other device leaves
                               // and the SDK names no speaker, the previous one stays set.
                               if (auto pick = pickActiveSpeaker(conference, false, &fromSdk))
                                   toCore([this, pick]() { setActiveSpeakerDevice(pick); });
                               toCore([this, count]() { setParticipantDeviceCount(count); });
                           });
    // The signal's own flag is ignored and the model asked again, so the GUI gets the model's
    // current answer.
    link->connectFromModel(&ConferenceModel::isLocalScreenSharingChanged, [this, toCore, model](bool) {
        const bool sharing = model->isLocalScreenSharing();
        toCore([this, sharing]() { setIsLocalScreenSharing(sharing); });
    });
    link->connectFromModel(&ConferenceModel::isScreenSharingEnabledChanged, [this, toCore, model](bool) {
        const bool sharing = model->isScreenSharingEnabled();
        toCore([this, sharing]() { setIsScreenSharingEnabled(sharing); });
    });
    // The one signal linked from the core to the model. No flag is set here: the sharing flags
    // change when the model reports back through the two handlers above.
    link->connectFromCore(&ConferenceCore::lToggleScreenSharing, [weak, model]() {
        if (const auto strong = weak.toStrongRef())
            strong->invokeToModel([model]() { model->toggleScreenSharing(); });
    });
    // This signal and the next two cross without their participant; listeners learn only that
    // something changed and have to read the participants again.
    link->connectFromModel(&ConferenceModel::participantAdminStatusChanged,
                           [this, toCore](const std::shared_ptr<const tavrel::Participant> &) {
                               toCore([this]() { emit participantAdminStatusChanged(); });
                           });
    link->connectFromModel(&ConferenceModel::participantAdded, [this, toCore](const std::shared_ptr<tavrel::Participant> &) {
        toCore([this]() { emit participantAdded(); });
    });
    link->connectFromModel(&ConferenceModel::participantRemoved,
                           [this, toCore](const std::shared_ptr<const tavrel::Participant> &) {
                               toCore([this]() { emit participantRemoved(); });
                           });
    link->connectFromModel(&ConferenceModel::participantDeviceAdded,
                           [this, toCore](const std::shared_ptr<tavrel::ParticipantDevice> &device) {
                               // The job holds its own shared pointer, so the SDK device stays
                               // alive until the GUI thread has emitted the signal.
                               toCore([this, device]() { emit participantDeviceAdded(device); });
                           });
    link->connectFromModel(&ConferenceModel::invitationFailed,
                           [this, toCore](const QString &address, const QString &reason) {
                               toCore([this, address, reason]() { emit invitationFailed(address, reason); });
                           });
    // A focus tells the subject in its notifications, after the core is made: the call
    // window's title follows it.
    link->connectFromModel(&ConferenceModel::subjectChanged, [this, toCore](const std::string &subject) {
        // Converted before the hop, because the string reference need not outlive this handler.
        const QString text = Utils::coreStringToAppString(subject);
        toCore([this, text]() { setSubject(text); });
    });
    link->connectFromModel(&ConferenceModel::availableMediaChanged, [this, toCore](bool chatEnabled) {
        toCore([this, chatEnabled]() { setIsChatEnabled(chatEnabled); });
    });
    link->connectFromModel(&ConferenceModel::participantDeviceRemoved,
                           [this, toCore](const std::shared_ptr<const tavrel::ParticipantDevice> &device) {
                               toCore([this, device]() { emit participantDeviceRemoved(device); });
                           });
}

// Runs in the GUI thread and returns at once; the work is done in the SDK thread and failures come
// back later as invitationFailed, one per address. A core for no conference ignores the request
// without a signal.
void ConferenceCore::inviteAddresses(const QStringList &addresses) {
    Thread::mustBeInMainThread(log().arg(u"void ConferenceCore::inviteAddresses(const QStringList &)"_s));
    if (!m_connection)
        return;
    const QWeakPointer<SafeConnection<ConferenceCore, ConferenceModel>> weak = m_connection.toWeakRef();
    // A strong reference, so the model outlives the queued job even if the core lets go of it
    // meanwhile.
    const std::shared_ptr<ConferenceModel> model = m_model;
    m_connection->invokeToModel([this, weak, model, addresses]() {
        const auto coreModel = CoreModel::getInstance();
        const auto core = coreModel ? coreModel->getCore() : nullptr;
        for (const QString &text : addresses) {
            const auto target = ToolModel::interpretUrl(text);
            bool onCall = false;
            // Without an SDK core no calls can be compared, and the address goes on to the model
            // as one that has no call.
            if (target && core)
                for (const auto &call : core->getCalls())
                    if (const auto remote = call->getRemoteAddress(); remote && remote->weakEqual(target))
                        onCall = true;
            // Someone who already has a call is passed over silently: neither invited nor reported
            // as failed.
            if (onCall)
                continue;
            // A refusal comes back as invitationFailed, from the model.
            if (target)
                model->addParticipant(target);
            else if (const auto link = weak.toStrongRef())
                link->invokeToCore([this, text]() { emit invitationFailed(text, u"Not found"_s); });
        }
    });
}

// The caller gets a new handle that shares the device core, so a later change of speaker does not
// alter a handle already given out.
ParticipantDeviceGui *ConferenceCore::getActiveSpeakerDeviceGui() const {
    return m_activeSpeakerDevice ? new ParticipantDeviceGui(m_activeSpeakerDevice) : nullptr;
}

// Unlike the active speaker this is never null, so QML can read through it without a test.
ParticipantGui *ConferenceCore::getMeGui() const {
    return new ParticipantGui(m_me ? m_me : QSharedPointer<ParticipantCore>(new ParticipantCore(nullptr), &QObject::deleteLater));
}

void ConferenceCore::setActiveSpeakerDevice(const QSharedPointer<ParticipantDeviceCore> &device) {
    if (!device && !m_activeSpeakerDevice)
        return;
    // Every pick makes a new core, so comparing pointers would report a change each time. Two
    // cores with the same unique address count as one device: the old core is kept and the new one
    // dropped.
    if (device && m_activeSpeakerDevice && device->getUniqueAddress() == m_activeSpeakerDevice->getUniqueAddress())
        return;
    m_activeSpeakerDevice = device;
    // The device by its place in nothing but this core: no address in the logs.
    qDebug().noquote() << log().arg(u"Changing active speaker device to %1"_s.arg(device ? u"a device"_s : u"None"_s));
    emit activeSpeakerDeviceChanged();
}

// Changes this core's copy and makes no call to the model, whether the text comes from the model's
// subjectChanged or from QML.
void ConferenceCore::setSubject(const QString &subject) {
    if (m_subject == subject)
        return;
    m_subject = subject;
    emit subjectChanged();
}

// No handler in setSelf feeds this flag: after the constructor has read it, it changes only
// through this setter, which does not itself start or stop a recording.
void ConferenceCore::setRecording(bool recording) {
    if (m_isRecording == recording)
        return;
    m_isRecording = recording;
    emit isRecordingChanged();
}

void ConferenceCore::setIsChatEnabled(bool enabled) {
    if (m_isChatEnabled == enabled)
        return;
    m_isChatEnabled = enabled;
    emit isChatEnabledChanged();
}

// Both the state handler and the device count handler end here. If each reports 3 in turn, the
// second is swallowed and the views are told once.
void ConferenceCore::setParticipantDeviceCount(int count) {
    if (m_participantDeviceCount == count)
        return;
    m_participantDeviceCount = count;
    emit participantDeviceCountChanged();
}

// Starts false and is not read from the SDK; whoever uses the core sets it.
void ConferenceCore::setIsReady(bool ready) {
    Thread::mustBeInMainThread(log().arg(u"void ConferenceCore::setIsReady(bool)"_s));
    if (m_isReady == ready)
        return;
    m_isReady = ready;
    emit isReadyChanged();
}

// Records what the model reported. Writing it does not start or stop sharing, which is asked for
// with lToggleScreenSharing.
void ConferenceCore::setIsLocalScreenSharing(bool sharing) {
    Thread::mustBeInMainThread(log().arg(u"void ConferenceCore::setIsLocalScreenSharing(bool)"_s));
    if (m_isLocalScreenSharing == sharing)
        return;
    m_isLocalScreenSharing = sharing;
    emit isLocalScreenSharingChanged();
}

// Kept apart from the local flag, with its own model signal, so either can change without the
// other.
void ConferenceCore::setIsScreenSharingEnabled(bool sharing) {
    Thread::mustBeInMainThread(log().arg(u"void ConferenceCore::setIsScreenSharingEnabled(bool)"_s));
    if (m_isScreenSharingEnabled == sharing)
        return;
    m_isScreenSharingEnabled = sharing;
    emit isScreenSharingEnabledChanged();
}
