/*
 * Works as the GUI-thread end of a link to the voicemail service on the model thread. Commands are
 * posted through m_modelConnection, and the maps the service publishes come back through the sink
 * set in setSelf to apply, which replaces m_state as a whole. A drop waits in m_pendingDrops from
 * the click until answered reports a refusal or apply sees its end. Campaign commands and role
 * changes raise m_scopeGeneration, which makes a drop asked for earlier be refused. Text saves
 * pass through the composer and return as WAV bytes, and previews play through the same service.
 */
#include "VoicemailDropCore.h"

#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "model/call/CallModel.h"
#include "model/core/CoreModel.h"
#include "model/supervisor/SpyCallRegistry.h"
#include "model/voicemail/Service.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

namespace {
const QString kDropPreviewFailed = u"Preview could not be played."_s;
// The service's status of a drop that played to its end and ended its call.
const QString DroppedStatus = u"Voicemail dropped"_s;
}

QSharedPointer<VoicemailDropCore> VoicemailDropCore::create(Tts::Api *api) {
    // With deleteLater as the deleter, the last reference may be released on any thread and the
    // destructor still runs from the object's own event loop.
    QSharedPointer<VoicemailDropCore> drop(new VoicemailDropCore(api), &QObject::deleteLater);
    QJSEngine::setObjectOwnership(drop.data(), QJSEngine::CppOwnership);
    // Needs the finished shared pointer, so it cannot move into the constructor.
    drop->setSelf(drop);
    return drop;
}

VoicemailDropCore::VoicemailDropCore(Tts::Api *api, QObject *parent)
    : QObject(parent), m_tts(new TtsComposerCore(TtsComposerCore::Purpose::ForDropMessage, api, this, this)) {
    QJSEngine::setObjectOwnership(m_tts, QJSEngine::CppOwnership);
    connect(m_tts, &TtsComposerCore::wavReady, this, &VoicemailDropCore::textSynthesised);
}

VoicemailDropCore::~VoicemailDropCore() {
    stop(); // a recording in progress is not left running, nor a preview
    // Deleted by hand because the composer was handed this object as its preview player: bases are
    // destroyed in reverse order, so PreviewBridge is gone before ~QObject would delete any
    // children.
    delete m_tts;
    m_tts = nullptr;
}

// Without a CoreModel no connection is made: commands then do nothing, and m_state keeps no
// published map.
void VoicemailDropCore::setSelf(const QSharedPointer<VoicemailDropCore> &me) {
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return;
    m_modelConnection = SafeConnection<VoicemailDropCore, CoreModel>::create(me, coreModel);
    // The sink is kept by the service, so it captures the connection weakly; a strong pointer
    // there would keep the connection alive for as long as the sink is.
    const QWeakPointer<SafeConnection<VoicemailDropCore, CoreModel>> weak = m_modelConnection.toWeakRef();
    m_modelConnection->invokeToModel([this, weak] {
        const auto service = CoreModel::getInstance() ? CoreModel::getInstance()->getVoicemailService() : nullptr;
        if (!service)
            return;
        // Each map goes by value to the GUI thread, in publishing order; one whose other end is gone is dropped.
        service->setSink([this, weak](const QVariantMap &published) {
            if (const auto link = weak.lock())
                link->invokeToCore([this, published] { apply(published); });
        });
    });
}

// Commands that concern no slot pass 0.
void VoicemailDropCore::command(const QString &name, const QVariant &value, int slot) {
    if (name == u"campaign"_s)
        ++*m_scopeGeneration; // whether the service accepts the campaign or not
    if (!m_modelConnection)
        return;
    // Captures copies and not this, so the closure stays valid even if it runs after this object
    // is gone, as the destructor's stop may.
    m_modelConnection->invokeToModel([name, value, slot] {
        const auto coreModel = CoreModel::getInstance();
        if (const auto service = coreModel ? coreModel->getVoicemailService() : nullptr)
            service->command(name, value, slot);
    });
}

void VoicemailDropCore::campaign(const QString &id) {
    command(u"campaign"_s, id, 0);
}
void VoicemailDropCore::select(const QString &id) {
    command(u"select"_s, id, 0);
}
void VoicemailDropCore::upload(const QUrl &file, int slot) {
    command(u"import"_s, file, slot);
}
void VoicemailDropCore::remove(const QString &id) {
    command(u"delete"_s, id, 0);
}
void VoicemailDropCore::record(int slot) {
    command(u"record"_s, QVariant(), slot);
}
void VoicemailDropCore::stop() {
    command(u"stop"_s, QVariant(), 0);
    // Qualified because stop() overrides the bridge's method; an unqualified call would recurse
    // without end.
    Tts::PreviewBridge::stop();
}

bool VoicemailDropCore::saveTextToSlot(int slot) {
    Thread::mustBeInMainThread(u"[VoicemailDropCore] saveTextToSlot"_s);
    // Slots 0 and 6 are refused. Before the first published map m_state has no canManage, which
    // reads as false, so nothing can be saved yet either.
    if (!m_tts || slot < 1 || slot > 5 || !m_state.value(u"canManage"_s).toBool() ||
        m_state.value(u"recording"_s).toBool() || m_tts->busy())
        return false;
    // Slot and scope are stored before synthesize() is called, so textSynthesised finds them
    // however early the WAV arrives.
    m_textSaveSlot = slot;
    m_textSaveScopeKey = m_state.value(u"scopeKey"_s).toString();
    if (!m_tts->synthesize()) {
        m_textSaveSlot = 0; // the composer says why
        return false;
    }
    return true;
}

void VoicemailDropCore::textSynthesised(const QByteArray &wav) {
    if (m_textSaveSlot <= 0)
        return; // a WAV nobody is saving
    const int slot = m_textSaveSlot;
    const QString scopeKey = m_textSaveScopeKey;
    // Cleared before the import is posted, so one save imports one WAV; a further wavReady finds 0
    // and is ignored.
    m_textSaveSlot = 0;
    // The service refuses the bytes when the campaign changed since the save started.
    command(u"importBytes"_s, QVariantMap{{u"wav"_s, wav}, {u"scopeKey"_s, scopeKey}}, slot);
}

void VoicemailDropCore::enginePlay(const QByteArray &wav) {
    if (!m_modelConnection) {
        // Answered at once, since without a connection no reply would ever come from the model
        // thread.
        started(false, kDropPreviewFailed);
        return;
    }
    const QWeakPointer<SafeConnection<VoicemailDropCore, CoreModel>> weak = m_modelConnection.toWeakRef();
    m_modelConnection->invokeToModel([this, weak, wav] {
        const auto coreModel = CoreModel::getInstance();
        const auto service = coreModel ? coreModel->getVoicemailService() : nullptr;
        const bool ok = service && service->preview(wav);
        // Three outcomes: success carries no text, a failure the service explains carries its
        // text, and a missing service or an empty explanation ends in kDropPreviewFailed.
        const QString error = ok || !service ? QString() : service->previewError();
        if (const auto link = weak.lock())
            link->invokeToCore([this, ok, error] { started(ok, ok ? QString() : error.isEmpty() ? kDropPreviewFailed : error); });
    });
}

void VoicemailDropCore::engineStop() {
    if (!m_modelConnection)
        return;
    m_modelConnection->invokeToModel([] {
        const auto coreModel = CoreModel::getInstance();
        if (const auto service = coreModel ? coreModel->getVoicemailService() : nullptr)
            service->stopPreview();
    });
}

void VoicemailDropCore::setRole(const QString &lineKey, const QString &role, bool available) {
    Thread::mustBeInMainThread(u"[VoicemailDropCore] setRole"_s);
    ++*m_scopeGeneration;
    // Written straight into the mirrored state, so drop() and saveTextToSlot() refuse from this
    // moment, even when the role given is the one already set.
    m_state.insert(u"enabled"_s, false);
    m_state.insert(u"canManage"_s, false);
    emit changed();
    if (lineKey != m_lineKey || role != m_role || available != m_available) {
        m_lineKey = lineKey;
        m_role = role;
        m_available = available;
        emit roleChanged();
    }
    if (!m_modelConnection)
        return;
    // Sent even when nothing differs, because the lock set above is lifted only when apply
    // receives a new map.
    m_modelConnection->invokeToModel([lineKey, role, available] {
        const auto coreModel = CoreModel::getInstance();
        if (const auto service = coreModel ? coreModel->getVoicemailService() : nullptr)
            service->setRole(lineKey, role, available);
    });
}

void VoicemailDropCore::apply(const QVariantMap &published) {
    m_state = published;
    // A line provisioned with one campaign has nothing to choose: it is chosen for the agent,
    // once, as the agent would in the manage dialog. A choice the service refused is not asked
    // again until another campaign list comes.
    const QStringList campaigns = published.value(u"campaigns"_s).toStringList();
    // With campaigns ["A"] and no campaign set, "A" is chosen once; a further map with the same
    // list does nothing, while ["B"] is chosen anew. Once a campaign is set, the memory is
    // cleared, so losing it later leads to a new choice.
    if (campaigns.size() == 1 && published.value(u"campaign"_s).toString().isEmpty()) {
        if (m_campaignChosenFor != campaigns) {
            m_campaignChosenFor = campaigns;
            campaign(campaigns.first());
        }
    } else {
        m_campaignChosenFor.clear();
    }
    statePublished(published.value(u"previewing"_s).toBool(), published.value(u"previewError"_s).toString());
    const QVariantMap calls = published.value(u"calls"_s).toMap();
    // Collected here and announced after changed(), so a listener sees the new state and may start
    // another drop without altering m_pendingDrops during the loop.
    QStringList ended;
    for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
        const auto pending = m_pendingDrops.constFind(it.key());
        if (pending == m_pendingDrops.cend())
            continue; // not a drop made through this object
        const QVariantMap entry = it.value().toMap();
        const bool busy = entry.value(u"busy"_s).toBool();
        const QString status = entry.value(u"status"_s).toString();
        (*pending)->setVoicemailState(busy, status);
        // A drop that is idle but has loggingFailed set stays pending, so later maps still update
        // its call; its end is announced when a map comes without that flag.
        if (!busy && !entry.value(u"loggingFailed"_s).toBool()) {
            m_pendingDrops.erase(pending);
            // The status is also the outcome: dropEnded reports success only if it equals
            // DroppedStatus to the letter.
            ended << status;
        }
    }
    emit changed();
    // The call has usually gone by now (the drop ends it): its own status text goes with it, so
    // the end is said once more where the agent still looks.
    for (const QString &status : std::as_const(ended))
        emit dropEnded(status, status == DroppedStatus);
}

bool VoicemailDropCore::drop(QObject *call) {
    Thread::mustBeInMainThread(u"[VoicemailDropCore] drop"_s);
    auto *gui = qobject_cast<CallGui *>(call);
    const QSharedPointer<CallCore> core = gui ? gui->getSharedCore() : nullptr;
    if (!core || !appliesTo(call) || !m_state.value(u"enabled"_s).toBool() || m_state.value(u"recording"_s).toBool())
        return false;
    const QString selected = m_state.value(u"selected"_s).toString();
    const QString callRef = core->getCallReference();
    // The m_pendingDrops check stops a second drop into a call whose first one has not ended,
    // whatever its busy flag says.
    if (selected.isEmpty() || core->getVoicemailBusy() || !core->getVoicemailEligible() ||
        m_pendingDrops.contains(callRef))
        return false;
    core->setVoicemailState(true, tr("Preparing voicemail"));
    // Holds a shared pointer, so the CallCore outlives the call's removal from the screens until
    // its last status is written.
    m_pendingDrops.insert(callRef, core);
    const QString scopeKey = m_state.value(u"scopeKey"_s).toString();
    // The shared counter is copied into the closure, so the model thread can read it without
    // touching this object.
    const auto generation = m_scopeGeneration;
    // If the count is 4 at the click and a campaign command raises it to 5 before the service
    // checks, 5 differs from 4 and the drop is refused.
    const quint64 atClick = generation->load();
    if (!m_modelConnection)
        return true;
    const QWeakPointer<SafeConnection<VoicemailDropCore, CoreModel>> weak = m_modelConnection.toWeakRef();
    const auto model = core->getModel();
    m_modelConnection->invokeToModel([this, weak, model, callRef, scopeKey, selected, generation, atClick] {
        const auto coreModel = CoreModel::getInstance();
        const auto service = coreModel ? coreModel->getVoicemailService() : nullptr;
        const auto sdkCall = model ? model->getCall() : nullptr;
        bool accepted = false;
        if (service) {
            // A campaign or role change since the click, or a supervisor's listening call, refuses.
            accepted = service->request(sdkCall, callRef, scopeKey, selected, [sdkCall, generation, atClick] {
                return generation->load() == atClick && !SpyCallRegistry::isSpyCall(sdkCall);
            });
        }
        if (const auto link = weak.lock())
            link->invokeToCore([this, callRef, accepted] { answered(callRef, accepted); });
    });
    // True means the drop was asked for, not accepted; a refusal arrives later through answered
    // and dropEnded.
    return true;
}

void VoicemailDropCore::answered(const QString &callRef, bool accepted) {
    const auto pending = m_pendingDrops.constFind(callRef);
    // The entry is already gone when apply saw the drop end before this answer arrived.
    if (pending == m_pendingDrops.cend())
        return;
    const QSharedPointer<CallCore> core = *pending;
    if (accepted) {
        // The agent moves on while the message plays: the current call becomes the next free one.
        const auto calls = m_callList.toStrongRef();
        // Moves on only if the agent is still on this call; one who has already switched is left
        // alone. The entry stays pending, for apply to finish.
        if (calls && calls->getCurrentCallCore() == core)
            calls->setCurrentCallCore(calls->getNextCall());
        return;
    }
    const QString failed = tr("Voicemail failed. Check the selected message and call.");
    core->setVoicemailState(false, failed);
    // Erased before the signal, so a listener may retry the same call at once; drop() refuses a
    // reference still in the map.
    m_pendingDrops.erase(pending);
    emit dropEnded(failed, false);
}

bool VoicemailDropCore::offeredFor(QObject *call) const {
    auto *gui = qobject_cast<CallGui *>(call);
    const QSharedPointer<CallCore> core = gui ? gui->getSharedCore() : nullptr;
    if (!core || !appliesTo(call) || core->getDir() != TavrelEnums::CallDir::Outgoing)
        return false;
    using S = TavrelEnums::CallState;
    // States are listed one by one, so a state not named here gets no offer. Paused ones count,
    // since a held call is still connected.
    switch (core->getState()) {
    case S::OutgoingInit:
    case S::OutgoingProgress:
    case S::OutgoingRinging:
    case S::OutgoingEarlyMedia:
    case S::EarlyUpdating:
    case S::EarlyUpdatedByRemote:
    case S::Connected:
    case S::StreamsRunning:
    case S::Updating:
    case S::UpdatedByRemote:
    case S::Pausing:
    case S::Paused:
    case S::Resuming:
    case S::PausedByRemote:
        return true;
    default:
        return false;
    }
}

// Null or an object that is not a CallGui gives false. drop() uses this check and not offeredFor,
// so there direction and state are not tested directly; getVoicemailEligible and the service's
// answer decide.
bool VoicemailDropCore::appliesTo(QObject *call) const {
    auto *gui = qobject_cast<CallGui *>(call);
    const QSharedPointer<CallCore> core = gui ? gui->getSharedCore() : nullptr;
    return core && !core->isConference() && !core->isSupervision();
}
