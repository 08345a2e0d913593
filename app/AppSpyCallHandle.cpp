#include "AppSpyCallHandle.h"

#include "app/App.h"
#include "core/call/CallCore.h"
#include "model/core/CoreModel.h"
#include "model/supervisor/SpyCallRegistry.h"
#include "sdk/Call.h"
#include "sdk/CallParams.h"
#include "sdk/Core.h"

#include <QPointer>

AppSpyCallHandle::AppSpyCallHandle(QSharedPointer<CallCore> callCore, std::shared_ptr<tavrel::Call> call,
                                   QSharedPointer<SafeConnection<App, CoreModel>> appConnection, QObject *parent)
    : SpyCallHandle(parent), m_callCore(std::move(callCore)), m_sdkCall(std::move(call)),
      m_appConnection(std::move(appConnection)) {
    if (!m_callCore)
        return;
    connect(m_callCore.get(), &CallCore::stateChanged, this,
            [this](TavrelEnums::CallState state) { onStateChanged(int(state)); });
    connect(m_callCore.get(), &CallCore::isConferenceChanged, this, &SpyCallHandle::observedChanged);
    connect(m_callCore.get(), &CallCore::supervisorDtmfProcessed, this, &SpyCallHandle::dtmfProcessed);
    revalidate();
}

QString AppSpyCallHandle::callId() const {
    return m_callCore ? m_callCore->getCallId() : QString();
}

bool AppSpyCallHandle::streamsRunning() const {
    return m_callCore && m_callCore->getState() == TavrelEnums::CallState::StreamsRunning;
}

bool AppSpyCallHandle::conference() const {
    return m_callCore && m_callCore->isConference();
}

void AppSpyCallHandle::sendSupervisorDtmf(quint64 id, QChar digit) {
    if (m_callCore)
        emit m_callCore->lSendSupervisorDtmf(id, digit);
}

void AppSpyCallHandle::cancelSupervisorDtmf(quint64 id) {
    if (m_callCore)
        emit m_callCore->lCancelSupervisorDtmf(id);
}

void AppSpyCallHandle::applyTelephoneEventsNegotiated(bool negotiated) {
    if (m_callCore)
        emit m_callCore->lSetSupervisorTelephoneEventsNegotiated(negotiated);
}

bool AppSpyCallHandle::telephoneEventsUsable(const std::shared_ptr<tavrel::Call> &call) {
    if (!call)
        return false;
    const auto remote = call->getRemoteParams();
    if (!remote || !remote->audioEnabled())
        return false;
    const auto direction = remote->getAudioDirection();
    if (direction != tavrel::MediaDirection::RecvOnly && direction != tavrel::MediaDirection::SendRecv)
        return false;
    const auto current = call->getCurrentParams();
    return current && current->getUsedAudioPayloadType();
}

void AppSpyCallHandle::onStateChanged(int state) {
    const auto callState = TavrelEnums::CallState(state);
    if (callState == TavrelEnums::CallState::StreamsRunning)
        m_connected = true;
    if (callState == TavrelEnums::CallState::Error || callState == TavrelEnums::CallState::End ||
        callState == TavrelEnums::CallState::Released) {
        if (!m_endedEmitted) {
            m_endedEmitted = true;
            if (callState == TavrelEnums::CallState::Error && !m_connected)
                emit failed(m_callCore ? m_callCore->getLastErrorMessage() : QString());
            emit ended();
        }
        if (!m_forgotten) {
            m_forgotten = true;
            dropHistoryAndForget();
        }
        return;
    }
    revalidate();
}

void AppSpyCallHandle::revalidate() {
    if (!m_appConnection || !m_sdkCall)
        return;
    const QPointer<AppSpyCallHandle> self = this;
    const auto call = m_sdkCall;
    m_appConnection->invokeToModel([self, call] {
        const bool negotiated = telephoneEventsUsable(call);
        // Back to the handle's own thread; nothing once it is gone.
        QMetaObject::invokeMethod(
            qApp,
            [self, negotiated] {
                if (!self)
                    return;
                self->m_negotiated = negotiated;
                emit self->observedChanged();
            },
            Qt::QueuedConnection);
    });
}

void AppSpyCallHandle::dropHistoryAndForget() {
    if (!m_appConnection || !m_sdkCall)
        return;
    const auto call = m_sdkCall;
    m_appConnection->invokeToModel([call] {
        SpyCallRegistry::forget(call);
        const auto owner = CoreModel::getInstance();
        const auto core = owner ? owner->getCore() : nullptr;
        const auto log = call->getCallLog();
        if (core && log)
            core->removeCallLog(log);
    });
}
